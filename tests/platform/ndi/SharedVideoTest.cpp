// Pictures in shared memory: bit-exact across processes as through the socket, buffers that
// come back or cost their holder its connection, pictures that outlive their sender, and
// senders and receivers that break the rules of the pool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "InboundStream.h"
#include "NDIlib.h"
#include "FakeSenderEndpoint.h"
#include "NdiTestSupport.h"
#include "Registry.h"
#include "SenderConnection.h"
#include "Socket.h"
#include "TestPattern.h"
#include "VideoPool.h"
#include "Wire.h"

namespace ndi_layer
{
namespace
{

using namespace std::chrono_literals;
using ndi_test::CreateReceiver;
using ndi_test::CreateSender;
using ndi_test::FullSourceName;
using ndi_test::ToolProcess;

// Shared memory files of pictures mapped into this process.
size_t MappedPools()
{
    std::ifstream maps("/proc/self/maps");
    size_t count = 0;
    for (std::string line; std::getline(maps, line);)
        count += line.find("memfd:ndi-video") != std::string::npos;
    return count;
}

// Switches shared memory off for the process and the tools it starts, while it lives.
class TransportMode
{
public:
    explicit TransportMode(bool shared)
    {
        if (!shared)
            setenv("NDI_LAYER_FAIL", "shm", 1);
    }
    ~TransportMode() { unsetenv("NDI_LAYER_FAIL"); }
};

// Captures until use accepts a picture; before each try, send (if given) runs.
bool CaptureVideo(NDIlib_recv_instance_t receiver, const std::function<bool(const NDIlib_video_frame_v2_t&)>& use,
                  const std::function<void()>& send = {})
{
    return ndi_test::WaitUntil(
        [&] {
            if (send)
                send();
            NDIlib_video_frame_v2_t frame;
            if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 100) != NDIlib_frame_type_video)
                return false;
            const bool done = use(frame);
            NDIlib_recv_free_video_v2(receiver, &frame);
            return done;
        },
        30s);
}

void SendPicture(NDIlib_send_instance_t sender, std::vector<uint8_t>& picture, int width, int height, uint8_t mark)
{
    picture[0] = mark;
    NDIlib_video_frame_v2_t frame;
    frame.xres = width;
    frame.yres = height;
    frame.p_data = picture.data();
    NDIlib_send_send_video_v2(sender, &frame);
}

TEST(SharedVideo, PicturesCrossProcessesBitExactInSharedMemoryOrThroughTheSocket)
{
    for (const bool shared : {true, false})
    {
        TransportMode mode(shared);
        ndi_test::ScopedRegistry registry;
        ToolProcess source("ndi-testsrc", {"-n", "pattern", "--width", "320", "--height", "180", "--fps", "60",
                                           "--pattern", "moving"});
        ASSERT_NE(source.WaitForLine("ready", 20s), "");
        NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("pattern"));
        ndi_pattern::PatternSettings pattern;
        pattern.width = 320;
        pattern.height = 180;
        pattern.kind = ndi_pattern::PatternKind::MovingBar;
        int good = 0, bad = 0;
        size_t poolsWhileHeld = 0;
        EXPECT_TRUE(CaptureVideo(receiver, [&](const NDIlib_video_frame_v2_t& frame) {
            const auto number =
                ndi_pattern::ReadFrameNumber(frame.p_data, frame.xres, frame.yres, frame.line_stride_in_bytes, false);
            const auto expected = ndi_pattern::MakePicture(pattern, number.value_or(0));
            const bool same = number && frame.xres == 320 && frame.yres == 180 &&
                              std::memcmp(frame.p_data, expected.data(), expected.size()) == 0;
            ++(same ? good : bad);
            poolsWhileHeld = std::max(poolsWhileHeld, MappedPools());
            return good == 20;
        })) << shared;
        EXPECT_EQ(bad, 0) << shared;
        EXPECT_EQ(poolsWhileHeld > 0, shared) << "the pictures lay in the sender's shared memory";
        NDIlib_recv_destroy(receiver);
    }
}

TEST(SharedVideo, APictureStaysValidAfterItsSenderIsKilled)
{
    ndi_test::ScopedRegistry registry;
    ToolProcess source("ndi-testsrc", {"-n", "doomed", "--width", "320", "--height", "180", "--pattern", "moving"});
    ASSERT_NE(source.WaitForLine("ready", 20s), "");
    NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("doomed"));
    NDIlib_video_frame_v2_t held;
    ASSERT_TRUE(ndi_test::WaitUntil(
        [&] { return NDIlib_recv_capture_v3(receiver, &held, nullptr, nullptr, 100) == NDIlib_frame_type_video; }));
    ASSERT_GT(MappedPools(), 0u);
    const std::vector<uint8_t> copy(held.p_data, held.p_data + size_t(held.line_stride_in_bytes) * held.yres);

    source.Signal(SIGKILL);
    ASSERT_EQ(source.Wait(20s), -1);
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_recv_get_no_connections(receiver) == 0; }));
    EXPECT_EQ(std::memcmp(held.p_data, copy.data(), copy.size()), 0) << "the picture is still there, unchanged";
    NDIlib_recv_free_video_v2(receiver, &held);

    // The receiver goes on: a new source of that name serves it.
    NDIlib_send_instance_t successor = CreateSender("doomed");
    std::vector<uint8_t> picture(64 * 8 * 2, 0x33);
    EXPECT_TRUE(CaptureVideo(
        receiver, [](const NDIlib_video_frame_v2_t& frame) { return frame.xres == 64; },
        [&] { SendPicture(successor, picture, 64, 8, 0x33); }));
    NDIlib_recv_destroy(receiver);
    NDIlib_send_destroy(successor);
}

// A receiver of our own making, at the socket: it greets asking for shared pictures and reads
// what comes, keeping the pool's descriptor.
class RawReceiver
{
public:
    explicit RawReceiver(const std::string& address) : fd_(ConnectUnix(address)), in_(fd_)
    {
        const auto hello = EncodeHello(NDIlib_recv_bandwidth_highest, kFeatureSharedVideo);
        EXPECT_TRUE(WriteAll(fd_, hello->data(), hello->size()));
    }
    ~RawReceiver()
    {
        if (pool_ >= 0)
            close(pool_);
        CloseSocket(fd_);
    }

    // The next shared picture; false when the connection ends first.
    bool NextPicture(SharedVideoBody& picture)
    {
        MessageHeader header;
        while (in_.ReadBody(header))
        {
            if (header.type == static_cast<uint32_t>(MessageType::Pool))
            {
                PoolBody body;
                if (!in_.ReadBody(body))
                    return false;
                pool_ = in_.TakeDescriptor();
                poolBytes_ = body.bufferBytes * body.bufferCount;
                continue;
            }
            if (header.type != static_cast<uint32_t>(MessageType::SharedVideo))
            {
                std::vector<char> skipped;
                if (!in_.ReadText(header.bodyBytes, skipped))
                    return false;
                continue;
            }
            std::vector<char> metadata;
            return in_.ReadBody(picture) && in_.ReadText(picture.video.metadataBytes, metadata);
        }
        return false;
    }
    void GiveBack(uint32_t poolId, uint32_t index)
    {
        const auto release = EncodeRelease(poolId, index);
        WriteAll(fd_, release->data(), release->size());
    }
    int Pool() const { return pool_; }
    size_t PoolBytes() const { return poolBytes_; }

private:
    const int fd_;
    InboundStream in_;
    int pool_ = -1;
    size_t poolBytes_ = 0;
};

TEST(SharedVideo, AReceiverThatGivesNothingBackIsDroppedAndTheSenderStaysBounded)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("hoarded");
    NDIlib_recv_instance_t fair = CreateReceiver(FullSourceName("hoarded"));
    RawReceiver hoarder(NDIlib_send_get_source_name(sender)->p_url_address);
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 2; }));

    std::vector<uint8_t> picture(320 * 180 * 2, 0x10);
    std::atomic<bool> stop{false};
    std::thread sending([&] {
        for (uint8_t mark = 0; !stop; ++mark)
            SendPicture(sender, picture, 320, 180, mark);
    });
    size_t kept = 0;
    for (SharedVideoBody body; hoarder.NextPicture(body);)
        ++kept;
    EXPECT_EQ(kept, SenderConnection::kMaxHeldBuffers) << "dropped once it holds too many";
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 1; }));
    // The fair receiver is served on, from the one pool, whose buffers come back.
    int captured = 0;
    EXPECT_TRUE(CaptureVideo(fair, [&](const NDIlib_video_frame_v2_t&) { return ++captured == 50; }));
    EXPECT_LE(MappedPools(), 2u) << "the sender's pool and the receiver's view of it";
    stop = true;
    sending.join();
    NDIlib_recv_destroy(fair);
    NDIlib_send_destroy(sender);
}

TEST(SharedVideo, AReceiverCanNeitherChangeThePoolNorGiveBackWhatItDoesNotHold)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("guarded");
    std::vector<uint8_t> picture(64 * 8 * 2, 0x20);
    {
        RawReceiver peer(NDIlib_send_get_source_name(sender)->p_url_address);
        ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 1; }));
        SendPicture(sender, picture, 64, 8, 1);
        SharedVideoBody body;
        ASSERT_TRUE(peer.NextPicture(body));
        ASSERT_GE(peer.Pool(), 0);
        // The descriptor it was given only reads, and the file is sealed.
        EXPECT_NE(ftruncate(peer.Pool(), 0), 0);
        EXPECT_EQ(fcntl(peer.Pool(), F_ADD_SEALS, 0) == 0 ? 0 : errno, EPERM);
        EXPECT_EQ(mmap(nullptr, peer.PoolBytes(), PROT_READ | PROT_WRITE, MAP_SHARED, peer.Pool(), 0), MAP_FAILED);
        const uint8_t byte = 0;
        EXPECT_NE(pwrite(peer.Pool(), &byte, 1, 0), 1);
        // Giving back a buffer it was never sent costs it its connection.
        peer.GiveBack(body.poolId, (body.bufferIndex + 1) % VideoPool::kBuffers);
        EXPECT_FALSE(peer.NextPicture(body));
    }
    // Whatever it tried, pictures reach a fair receiver as sent.
    NDIlib_recv_instance_t fair = CreateReceiver(FullSourceName("guarded"));
    EXPECT_TRUE(CaptureVideo(
        fair,
        [&](const NDIlib_video_frame_v2_t& frame) {
            return std::memcmp(frame.p_data, picture.data(), picture.size()) == 0;
        },
        [&] { SendPicture(sender, picture, 64, 8, 2); }));
    NDIlib_recv_destroy(fair);
    NDIlib_send_destroy(sender);
}

// A shared memory file as a sender makes it, unless the case says otherwise.
int MakePoolFile(size_t bytes, bool sealed)
{
    const int fd = memfd_create("ndi-video", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(bytes)), 0);
    if (sealed)
    {
        EXPECT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL), 0);
    }
    return fd;
}

TEST(SharedVideo, AReceiverRefusesPoolsAndPicturesThatBreakTheRules)
{
    ndi_test::ScopedRegistry registry;
    ndi_test::FakeSenderEndpoint forged(registry.Folder(), "forged pool", "forged.sock");
    ASSERT_TRUE(forged.Ready());

    constexpr int kWidth = 64, kHeight = 8;
    constexpr size_t kPicture = kWidth * kHeight * 2;
    const VideoBody video{kWidth, kHeight, NDIlib_FourCC_video_type_UYVY, 30, 1, 8.0f, 1, 0, 0, 0};
    const PoolBody pool{7, 4, kPicture};
    const int soundPool = MakePoolFile(kPicture * 4, true);
    struct Step
    {
        EncodedMessage message;
        int descriptor;  // sent with the message and closed here; -1 for none
    };
    const auto picture = [&](uint32_t poolId, uint32_t index, int yres) {
        VideoBody body = video;
        body.yres = yres;
        return Step{EncodeSharedVideo(SharedVideoBody{body, poolId, index}, nullptr), -1};
    };
    const auto poolWith = [&](PoolBody body, int fd) { return Step{EncodePool(body), fd}; };
    PoolBody fivePool = pool;
    fivePool.bufferCount = 5;
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool delivered;  // sound: its picture arrives
        bool fallsBack;  // the receiver gives up shared memory with this sender
    };
    const Case cases[] = {
        {"a sound pool and picture", {poolWith(pool, dup(soundPool)), picture(7, 3, kHeight)}, true, false},
        {"a picture of a pool never announced", {picture(8, 0, kHeight)}, false, false},
        {"a buffer index past the pool", {poolWith(pool, dup(soundPool)), picture(7, 4, kHeight)}, false, false},
        {"a picture larger than its buffer",
         {poolWith(pool, dup(soundPool)), picture(7, 0, kHeight * 2)},
         false,
         false},
        {"a pool without its descriptor", {poolWith(pool, -1)}, false, false},
        {"a descriptor with a message that carries none",
         {Step{EncodeMetadata(0, "x", 1), dup(soundPool)}},
         false,
         false},
        {"a pool of more buffers than its file holds", {poolWith(fivePool, dup(soundPool))}, false, true},
        {"a pool whose file may shrink under the reader",
         {poolWith(pool, MakePoolFile(kPicture * 4, false))},
         false,
         true},
    };
    for (const auto& c : cases)
    {
        NDIlib_recv_instance_t receiver = CreateReceiver(forged.FullName());
        uint32_t features = 0;
        const int fd = forged.AcceptGreeted(&features);
        EXPECT_EQ(features, kFeatureSharedVideo) << c.what;
        for (const auto& step : c.steps)
        {
            WriteAllWithin(fd, step.message->data(), step.message->size(), 5s, step.descriptor);
            if (step.descriptor >= 0)
                close(step.descriptor);
        }
        if (c.delivered)
        {
            EXPECT_TRUE(CaptureVideo(receiver, [&](const NDIlib_video_frame_v2_t& frame) {
                return frame.xres == kWidth && frame.p_data[0] == 0;
            })) << c.what;
            ShutdownSocket(fd);
        }
        // A broken sender is hung up on (what the receiver sends until then is read away).
        char scratch[256];
        while (read(fd, scratch, sizeof scratch) > 0)
        {}
        CloseSocket(fd);
        NDIlib_video_frame_v2_t frame;
        while (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 0) == NDIlib_frame_type_video)
        {
            EXPECT_TRUE(c.delivered) << c.what << ": a broken picture was delivered";
            NDIlib_recv_free_video_v2(receiver, &frame);
        }
        // It connects again, asking for pictures through the socket after a pool it could not use.
        const int again = forged.AcceptGreeted(&features);
        EXPECT_EQ(features, c.fallsBack ? 0u : kFeatureSharedVideo) << c.what;
        NDIlib_recv_destroy(receiver);
        CloseSocket(again);
    }
    close(soundPool);
}

}  // namespace
}  // namespace ndi_layer
