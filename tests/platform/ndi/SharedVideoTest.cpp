// Pictures in shared memory: bit-exact across processes as through the socket, buffers that
// come back or cost their holder its connection, pictures that outlive their sender, and
// senders and receivers that break the rules of the pool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "InboundStream.h"
#include "NDIlib.h"
#include "FakeSenderEndpoint.h"
#include "NdiTestSupport.h"
#include "Registry.h"
#include "Receiver.h"
#include "ReleaseArea.h"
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
        ASSERT_NE(source.WaitForLine("ready", 60s), "");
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
    ASSERT_NE(source.WaitForLine("ready", 60s), "");
    NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("doomed"));
    NDIlib_video_frame_v2_t held;
    ASSERT_TRUE(ndi_test::WaitUntil(
        [&] { return NDIlib_recv_capture_v3(receiver, &held, nullptr, nullptr, 100) == NDIlib_frame_type_video; }));
    ASSERT_GT(MappedPools(), 0u);
    const std::vector<uint8_t> copy(held.p_data, held.p_data + size_t(held.line_stride_in_bytes) * held.yres);

    source.Signal(SIGKILL);
    ASSERT_EQ(source.Wait(60s), -1);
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

constexpr uint32_t kBothFeatures = kFeatureSharedVideo | kFeatureReleaseArea;

// A receiver of our own making, at the socket: it greets asking for shared pictures (and, with
// kFeatureReleaseArea, a release area) and reads what comes, keeping the pool's descriptor and
// the area mapped.
class RawReceiver
{
public:
    explicit RawReceiver(const std::string& address, uint32_t features = kFeatureSharedVideo)
        : fd_(ConnectUnix(address)), in_(fd_)
    {
        const auto hello = EncodeHello(NDIlib_recv_bandwidth_highest, features);
        EXPECT_TRUE(WriteAll(fd_, hello->data(), hello->size()));
    }
    ~RawReceiver()
    {
        if (area_)
            munmap(area_, areaWords_ * sizeof(uint64_t));
        if (pool_ >= 0)
            close(pool_);
        CloseSocket(fd_);
    }

    // The next shared picture; false when the connection ends first.
    bool NextPicture(SharedVideoBody& picture)
    {
        for (std::optional<MessageType> type; (type = NextVideo(picture));)
            if (*type == MessageType::SharedVideo)
                return true;
        return false;
    }
    // The type of the next picture, Video or SharedVideo (whose record then fills picture);
    // none when the connection ends first.
    std::optional<MessageType> NextVideo(SharedVideoBody& picture)
    {
        MessageHeader header;
        while (in_.ReadBody(header))
        {
            if (header.type == static_cast<uint32_t>(MessageType::ReleaseArea))
            {
                ReleaseAreaBody body;
                const int fd = in_.TakeDescriptor();
                if (!in_.ReadBody(body) || fd < 0)
                    return std::nullopt;
                areaWords_ = body.words;
                void* area = mmap(nullptr, areaWords_ * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                close(fd);
                EXPECT_NE(area, MAP_FAILED);
                area_ = area == MAP_FAILED ? nullptr : static_cast<uint64_t*>(area);
                continue;
            }
            if (header.type == static_cast<uint32_t>(MessageType::Pool))
            {
                if (pool_ >= 0)
                    close(pool_);
                PoolBody body;
                if (!in_.ReadBody(body))
                    return std::nullopt;
                pool_ = in_.TakeDescriptor();
                bufferBytes_ = body.bufferBytes;
                poolBytes_ = body.bufferBytes * body.bufferCount;
                continue;
            }
            if (header.type != static_cast<uint32_t>(MessageType::SharedVideo))
            {
                std::vector<char> skipped;
                if (!in_.ReadText(header.bodyBytes, skipped))
                    return std::nullopt;
                if (header.type == static_cast<uint32_t>(MessageType::Video))
                    return MessageType::Video;
                continue;
            }
            std::vector<char> metadata;
            if (in_.ReadBody(picture) && in_.ReadText(picture.video.metadataBytes, metadata))
                return MessageType::SharedVideo;
            return std::nullopt;
        }
        return std::nullopt;
    }
    // In the release area when there is one, else by message.
    void GiveBack(uint32_t poolId, uint32_t index)
    {
        if (area_)
        {
            AreaWord(poolId).fetch_and(~(uint64_t{1} << index));
            return;
        }
        const auto release = EncodeRelease(poolId, index);
        WriteAll(fd_, release->data(), release->size());
    }
    bool HasReleaseArea() const { return area_ != nullptr; }
    void SendTally(bool onProgram)
    {
        const auto tally = EncodeTally(onProgram, false);
        WriteAll(fd_, tally->data(), tally->size());
    }
    // Writes value over every word of the release area.
    void Scribble(uint64_t value)
    {
        for (uint32_t word = 0; word < areaWords_; ++word)
            AreaWord(word).store(value);
    }
    // Whether a message is there to read, or comes within the time.
    bool Readable(std::chrono::milliseconds within) const
    {
        pollfd readable{fd_, POLLIN, 0};
        return poll(&readable, 1, static_cast<int>(within.count())) == 1;
    }
    int Pool() const { return pool_; }
    // What the buffer of the newest pool holds now.
    std::vector<uint8_t> ReadBuffer(uint32_t index)
    {
        std::vector<uint8_t> bytes(bufferBytes_);
        EXPECT_EQ(pread(pool_, bytes.data(), bytes.size(), static_cast<off_t>(index * bufferBytes_)),
                  static_cast<ssize_t>(bytes.size()));
        return bytes;
    }
    size_t PoolBytes() const { return poolBytes_; }

private:
    std::atomic_ref<uint64_t> AreaWord(uint32_t poolId)
    {
        return std::atomic_ref<uint64_t>(area_[poolId % areaWords_]);
    }

    const int fd_;
    InboundStream in_;
    int pool_ = -1;
    size_t bufferBytes_ = 0;
    size_t poolBytes_ = 0;
    uint64_t* area_ = nullptr;
    uint32_t areaWords_ = 0;
};

// Fills the picture with one value before sending it.
void SendFilled(NDIlib_send_instance_t sender, std::vector<uint8_t>& picture, int width, int height, uint8_t value)
{
    std::fill(picture.begin(), picture.end(), value);
    SendPicture(sender, picture, width, height, value);
}

TEST(SharedVideo, AReceiverThatGivesEveryBufferBackIsServedOnWhicheverWayItGivesBack)
{
    for (const uint32_t features : {kBothFeatures, kFeatureSharedVideo})
    {
        ndi_test::ScopedRegistry registry;
        NDIlib_send_instance_t sender = CreateSender("giving");
        RawReceiver peer(NDIlib_send_get_source_name(sender)->p_url_address, features);
        ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 1; }));
        std::vector<uint8_t> picture(64 * 8 * 2);
        std::set<uint32_t> buffersUsed;
        int received = 0;
        for (int n = 0; n < 100; ++n)
        {
            SendFilled(sender, picture, 64, 8, static_cast<uint8_t>(n));
            SharedVideoBody body;
            if (!peer.NextPicture(body))
                break;
            ++received;
            buffersUsed.insert(body.bufferIndex);
            EXPECT_EQ(peer.ReadBuffer(body.bufferIndex), picture) << features;
            peer.GiveBack(body.poolId, body.bufferIndex);
            if (!peer.HasReleaseArea())
            {
                // A message is taken in by a thread of the sender: a tally sent after it shows
                // when it has been.
                peer.SendTally(n % 2 == 0);
                NDIlib_tally_t tally;
                ASSERT_TRUE(NDIlib_send_get_tally(sender, &tally, 20000)) << "the sender reads its receiver";
            }
        }
        EXPECT_EQ(received, 100) << features;
        EXPECT_EQ(peer.HasReleaseArea(), features == kBothFeatures);
        EXPECT_EQ(buffersUsed, std::set<uint32_t>{0}) << "each buffer came back before the next picture: " << features;
        EXPECT_EQ(NDIlib_send_get_no_connections(sender, 0), 1) << features;
        NDIlib_send_destroy(sender);
    }
}

// Sends the picture with its number as its timecode.
void SendNumbered(NDIlib_send_instance_t sender, std::vector<uint8_t>& picture, int width, int height, int64_t number)
{
    picture[0] = static_cast<uint8_t>(number);
    NDIlib_video_frame_v2_t frame;
    frame.xres = width;
    frame.yres = height;
    frame.p_data = picture.data();
    frame.timecode = number;
    NDIlib_send_send_video_v2(sender, &frame);
}

TEST(SharedVideo, AReceiverThatGivesNothingBackIsDroppedOnceItHasHeldItsShareForLong)
{
    for (const uint32_t features : {kBothFeatures, kFeatureSharedVideo})
    {
        ndi_test::ScopedRegistry registry;
        NDIlib_send_instance_t sender = CreateSender("hoarded");
        NDIlib_recv_instance_t fair = CreateReceiver(FullSourceName("hoarded"));
        RawReceiver hoarder(NDIlib_send_get_source_name(sender)->p_url_address, features);
        ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 2; }));

        std::atomic<size_t> kept{0};
        std::atomic<bool> dropped{false};
        std::thread hoarding([&] {
            for (SharedVideoBody body; hoarder.NextPicture(body);)
                ++kept;
            dropped = true;
        });
        // The fair receiver takes and lets go every picture, and is served on from the one pool
        // while the hoarder holds its share, until the hoarder is dropped.
        std::vector<uint8_t> picture(320 * 180 * 2, 0x10);
        const auto firstSent = std::chrono::steady_clock::now();
        EXPECT_TRUE(CaptureVideo(
            fair, [&](const NDIlib_video_frame_v2_t&) { return dropped.load(); },
            [&] { SendPicture(sender, picture, 320, 180, 0x10); }))
            << features;
        const auto heldFor = std::chrono::steady_clock::now() - firstSent;
        hoarding.join();
        EXPECT_EQ(kept, SenderConnection::kMaxHeldBuffers) << "sent no more than its share: " << features;
        EXPECT_GE(heldFor, SenderConnection::kMaxHoldTime) << "dropped only once it had held them for long";
        EXPECT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 1; }));
        EXPECT_LE(MappedPools(), 2u) << "the sender's pool and the receiver's view of it";
        NDIlib_recv_destroy(fair);
        NDIlib_send_destroy(sender);
    }
}

// A receiver that stops reading for a moment, as a process that gets no processor does, and then
// takes and gives back everything at once: whether it stopped for 150, 300 or 600 ms of pictures
// at 60 frames a second, it keeps its connection, the newest picture of its stop waited for it,
// and every picture after the stop reaches it.
TEST(SharedVideo, AReceiverThatStopsForAMomentKeepsItsConnectionAndThePicturesAfter)
{
    using Frames = std::chrono::duration<int64_t, std::ratio<1, 60>>;
    for (const int stopped : {9, 18, 36})
    {
        for (const uint32_t features : {kBothFeatures, kFeatureSharedVideo})
        {
            SCOPED_TRACE(::testing::Message() << stopped << " pictures, features " << features);
            ndi_test::ScopedRegistry registry;
            NDIlib_send_instance_t sender = CreateSender("stalled");
            RawReceiver peer(NDIlib_send_get_source_name(sender)->p_url_address, features);
            ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 1; }));
            std::vector<uint8_t> picture(320 * 180 * 2, 0x10);
            int64_t sent = 0;
            const auto start = std::chrono::steady_clock::now();
            const auto sendOnTime = [&] {
                ++sent;
                std::this_thread::sleep_until(start + std::chrono::ceil<std::chrono::nanoseconds>(Frames(sent)));
                SendNumbered(sender, picture, 320, 180, sent);
            };
            // Takes pictures, giving each back at once, until it has the last one sent; false
            // when the connection ends first.
            const auto catchUp = [&] {
                for (SharedVideoBody body; peer.NextPicture(body);)
                {
                    peer.GiveBack(body.poolId, body.bufferIndex);
                    if (body.video.timecode == sent)
                        return true;
                }
                return false;
            };
            sendOnTime();
            ASSERT_TRUE(catchUp());
            for (int n = 0; n < stopped; ++n)
                sendOnTime();
            ASSERT_TRUE(catchUp()) << "the newest picture of the stop";
            for (int n = 0; n < 30; ++n)
            {
                sendOnTime();
                SharedVideoBody body;
                ASSERT_TRUE(peer.NextPicture(body)) << "dropped after the stop";
                EXPECT_EQ(body.video.timecode, sent);
                peer.GiveBack(body.poolId, body.bufferIndex);
            }
            EXPECT_EQ(NDIlib_send_get_no_connections(sender, 0), 1);
            NDIlib_send_destroy(sender);
        }
    }
}

TEST(SharedVideo, ReceiversThatKeepPicturesBackAreDroppedAndAFairReceiverKeepsItsPictures)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("hoarded by many");
    const std::string address = NDIlib_send_get_source_name(sender)->p_url_address;
    // The fair receiver holds its two newest pictures, as a frame synchroniser may.
    NDIlib_recv_instance_t fair = CreateReceiver(FullSourceName("hoarded by many"));
    std::deque<NDIlib_video_frame_v2_t> held;
    // As many hoarders as the pool has buffers, each keeping one picture for ever and giving
    // back all others, in its release area or by message; one that is dropped comes back. The
    // k-th keeps its k-th picture at first, so that they keep different ones.
    constexpr int kHoarders = static_cast<int>(VideoPool::kBuffers);
    std::atomic<bool> hoarding{true};
    // Each hoarder is counted once, however often it is dropped, so that one that is dropped
    // again and again cannot stand in for one the sender never drops.
    std::array<std::atomic<bool>, kHoarders> dropped{};
    std::atomic<int> hoardersDone{0};
    std::vector<std::thread> hoarders;
    for (int k = 0; k < kHoarders; ++k)
        hoarders.emplace_back([&, k] {
            for (int keep = k; hoarding; keep = 0)
            {
                RawReceiver hoarder(address, k % 2 ? kBothFeatures : kFeatureSharedVideo);
                SharedVideoBody body;
                for (int n = 0; hoarder.NextPicture(body); ++n)
                    if (n != keep)
                        hoarder.GiveBack(body.poolId, body.bufferIndex);
                if (hoarding)
                    dropped[k] = true;
            }
            ++hoardersDone;
        });
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == kHoarders + 1; }));

    std::vector<uint8_t> picture(320 * 180 * 2, 0x10);
    // Sends the picture marked n and waits for the fair receiver to take it, so that it loses
    // one only when it is dropped; false when it never comes.
    const auto sendAndTake = [&](int n) {
        SendPicture(sender, picture, 320, 180, static_cast<uint8_t>(n));
        return ndi_test::WaitUntil(
            [&] {
                NDIlib_video_frame_v2_t frame;
                if (NDIlib_recv_capture_v3(fair, &frame, nullptr, nullptr, 100) != NDIlib_frame_type_video)
                    return false;
                held.push_back(frame);
                if (held.size() > 2)
                {
                    NDIlib_recv_free_video_v2(fair, &held.front());
                    held.pop_front();
                }
                return frame.p_data[0] == static_cast<uint8_t>(n);
            },
            3s);
    };
    constexpr int kPictures = 240;
    int sent = 0, lost = 0;
    const auto sendNext = [&] { lost += sendAndTake(sent++) ? 0 : 1; };
    while (sent < kPictures && lost <= kPictures / 20)
        sendNext();
    // A hoarder's thread sees its drop only when it next runs, which a busy machine may hold
    // back: pictures go on, the fair receiver taking them, until every hoarder has been dropped.
    const auto droppedHoarders = [&] {
        return std::count_if(dropped.begin(), dropped.end(), [](const std::atomic<bool>& d) { return d.load(); });
    };
    EXPECT_TRUE(ndi_test::WaitUntil([&] {
        sendNext();
        return droppedHoarders() == kHoarders;
    })) << droppedHoarders() << " of " << kHoarders << " hoarders dropped: every one that keeps a picture back is";
    EXPECT_LE(lost, sent / 20) << "the fair receiver lost more than one picture in twenty";
    for (const auto& frame : held)
        NDIlib_recv_free_video_v2(fair, &frame);
    NDIlib_recv_destroy(fair);
    // Pictures go on until every hoarder has been dropped a last time.
    hoarding = false;
    EXPECT_TRUE(ndi_test::WaitUntil([&] {
        SendPicture(sender, picture, 320, 180, 0);
        return hoardersDone == kHoarders;
    }));
    NDIlib_send_destroy(sender);
    for (auto& hoarder : hoarders)
        hoarder.join();
}

TEST(SharedVideo, WhatAReceiverWritesInItsReleaseAreaGivesBackNothingButWhatItHolds)
{
    std::mt19937_64 random(28);
    enum class Served
    {
        Share,  // exactly its share of buffers, and nothing more
        All,    // every picture
        Either,
    };
    struct Case
    {
        const char* what;
        std::function<uint64_t(int picture)> pattern;  // written over the whole area after each picture
        Served served;                                 // how far the scribbler is served
    };
    const Case cases[] = {
        {"every bit set: it holds all it was sent, and is sent no more", [](int) { return ~uint64_t{0}; },
         Served::Share},
        {"every bit clear: it gives back all it was sent", [](int) { return uint64_t{0}; }, Served::All},
        {"by turns", [](int n) { return n % 2 ? ~uint64_t{0} : 0; }, Served::Either},
        {"garbage", [&](int) { return random(); }, Served::Either},
    };
    const int share = static_cast<int>(SenderConnection::kMaxHeldBuffers);
    for (const auto& c : cases)
    {
        ndi_test::ScopedRegistry registry;
        NDIlib_send_instance_t sender = CreateSender("scribbled");
        const char* address = NDIlib_send_get_source_name(sender)->p_url_address;
        RawReceiver keeper(address, kBothFeatures), scribbler(address, kBothFeatures);
        ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 2; }));
        std::vector<uint8_t> picture(64 * 8 * 2);
        // The scribbler takes the picture just sent, when it is due one, and writes its pattern
        // over the area. One that is sent no more would wait for ever: it takes what is there
        // then, and the rest once the sender is gone.
        int scribblerPictures = 0;
        const auto scribble = [&] {
            const bool due = c.served == Served::All || (c.served == Served::Share && scribblerPictures < share);
            SharedVideoBody body;
            if ((due || scribbler.Readable(std::chrono::milliseconds(0))) && scribbler.NextPicture(body))
                scribbler.Scribble(c.pattern(++scribblerPictures));
        };
        // The keeper holds on to one picture for as many newer ones as it may, then to the
        // newest, and gives back every other.
        constexpr int kKeepFor = static_cast<int>(SenderConnection::kMaxHoldPictures);
        SendFilled(sender, picture, 64, 8, 0xA0);
        SharedVideoBody kept, body;
        ASSERT_TRUE(keeper.NextPicture(kept));
        ASSERT_TRUE(keeper.HasReleaseArea());
        auto keptPixels = keeper.ReadBuffer(kept.bufferIndex);
        scribble();
        for (int n = 1; n <= 60; ++n)
        {
            SendFilled(sender, picture, 64, 8, static_cast<uint8_t>(n));
            ASSERT_TRUE(keeper.NextPicture(body)) << c.what;
            EXPECT_NE(body.bufferIndex, kept.bufferIndex) << c.what << ": a held buffer was written again";
            if (n % kKeepFor == 0)
            {
                EXPECT_EQ(keeper.ReadBuffer(kept.bufferIndex), keptPixels) << c.what;
                keeper.GiveBack(kept.poolId, kept.bufferIndex);
                kept = body;
                keptPixels = keeper.ReadBuffer(kept.bufferIndex);
            }
            else
            {
                keeper.GiveBack(body.poolId, body.bufferIndex);
            }
            scribble();
        }
        EXPECT_EQ(keeper.ReadBuffer(kept.bufferIndex), keptPixels) << c.what;
        NDIlib_send_destroy(sender);
        for (SharedVideoBody rest; scribbler.NextPicture(rest);)
            ++scribblerPictures;
        if (c.served != Served::Either)
        {
            EXPECT_EQ(scribblerPictures, c.served == Served::Share ? share : 61) << c.what;
        }
    }
}

TEST(SharedVideo, AReceiverThatHoldsABufferOfALongRetiredPoolIsDropped)
{
    // Pools share the words of a release area in turn: one whose word comes round again while
    // the receiver still holds a buffer of its predecessor there could be taken back too early.
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("retired");
    RawReceiver peer(NDIlib_send_get_source_name(sender)->p_url_address, kBothFeatures);
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 1; }));
    std::vector<uint8_t> picture(size_t{64 + 2 * ReleaseArea::kWords} * 8 * 2);
    SendPicture(sender, picture, 64, 8, 0);
    SharedVideoBody kept, body;
    ASSERT_TRUE(peer.NextPicture(kept));
    // Every new size makes a new pool.
    uint32_t laterPools = 0;
    for (uint32_t k = 1; k <= ReleaseArea::kWords; ++k)
    {
        SendPicture(sender, picture, static_cast<int>(64 + 2 * k), 8, static_cast<uint8_t>(k));
        if (!peer.NextPicture(body))
            break;
        ++laterPools;
        peer.GiveBack(body.poolId, body.bufferIndex);
    }
    // Held for long, the picture costs it the connection after kMaxHoldPictures newer ones. A
    // machine that sends these few pictures sooner drops it at the first pool whose word is the
    // same, before any picture of that pool reaches it.
    EXPECT_GE(laterPools, SenderConnection::kMaxHoldPictures) << "served while it held the picture";
    EXPECT_LT(laterPools, ReleaseArea::kWords) << "dropped before its pool's word came round";
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 0; }));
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
        // Nor does the file take writes through a descriptor opened afresh for writing.
        const int reopened = open(("/proc/self/fd/" + std::to_string(peer.Pool())).c_str(), O_RDWR | O_CLOEXEC);
        if (reopened >= 0)
        {
            EXPECT_NE(pwrite(reopened, &byte, 1, 0), 1) << "written through /proc";
            EXPECT_EQ(mmap(nullptr, peer.PoolBytes(), PROT_READ | PROT_WRITE, MAP_SHARED, reopened, 0), MAP_FAILED)
                << "mapped writable through /proc";
            close(reopened);
        }
        EXPECT_EQ(peer.ReadBuffer(body.bufferIndex), picture) << "the picture is as sent";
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

TEST(SharedVideo, ASenderWithoutSharedMemoryTriesAgainAtTheNextSizeAndAfterAWhile)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("retrying");
    RawReceiver peer(NDIlib_send_get_source_name(sender)->p_url_address, kBothFeatures);
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 1; }));
    std::vector<uint8_t> picture(66 * 8 * 2);
    // How a picture of this width reaches the receiver, which gives back what it gets.
    const auto sentAs = [&](int width) {
        SendPicture(sender, picture, width, 8, 1);
        SharedVideoBody body;
        const auto type = peer.NextVideo(body);
        if (type == MessageType::SharedVideo)
            peer.GiveBack(body.poolId, body.bufferIndex);
        return type;
    };
    {
        TransportMode noSharedMemory(false);
        EXPECT_EQ(sentAs(64), MessageType::Video) << "through the socket while shared memory cannot be had";
    }
    EXPECT_EQ(sentAs(66), MessageType::SharedVideo) << "tried again at once for the next size";
    {
        TransportMode noSharedMemory(false);
        EXPECT_EQ(sentAs(64), MessageType::Video);
    }
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return sentAs(64) == MessageType::SharedVideo; }))
        << "tried again after a while at the same size";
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

// A sender of the test's making: it sends pools, release areas and pictures of 64 x 8 as
// steps, each message with the descriptor the step gives.
class ForgedSender : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64, kHeight = 8;
    static constexpr size_t kPicture = kWidth * kHeight * 2;
    struct Step
    {
        EncodedMessage message;
        int descriptor;  // sent with the message and closed here; -1 for none
    };

    ~ForgedSender() override { close(soundPool_); }

    Step Picture(uint32_t poolId, uint32_t index, int yres = kHeight) const
    {
        VideoBody body{kWidth, yres, NDIlib_FourCC_video_type_UYVY, 30, 1, 8.0f, 1, 0, 0, 0};
        return Step{EncodeSharedVideo(SharedVideoBody{body, poolId, index}, nullptr), -1};
    }
    static Step PoolWith(PoolBody body, int fd) { return Step{EncodePool(body), fd}; }
    // Pool 7 of four buffers in a sound file.
    Step SoundPool() const { return PoolWith(kPool, dup(soundPool_)); }
    static Step AreaWith(uint32_t words, int fd) { return Step{EncodeReleaseArea(words), fd}; }
    static void Send(int fd, const std::vector<Step>& steps)
    {
        for (const auto& step : steps)
        {
            WriteAllWithin(fd, step.message->data(), step.message->size(), 5s, step.descriptor);
            if (step.descriptor >= 0)
                close(step.descriptor);
        }
    }

    static constexpr PoolBody kPool{7, 4, kPicture};
    ndi_test::ScopedRegistry registry_;
    ndi_test::FakeSenderEndpoint forged_{registry_.Folder(), "forged pool", "forged.sock"};
    const int soundPool_ = MakePoolFile(kPicture * 4, true);
};

TEST_F(ForgedSender, AReceiverRefusesPoolsAreasAndPicturesThatBreakTheRules)
{
    ASSERT_TRUE(forged_.Ready());
    PoolBody fivePool = kPool;
    fivePool.bufferCount = 5;
    const auto soundArea = [] { return AreaWith(4, MakePoolFile(4 * sizeof(uint64_t), true)); };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool delivered;          // sound: its picture arrives
        uint32_t featuresAfter;  // what the receiver asks this sender for when it connects again
    };
    const Case cases[] = {
        {"a sound pool and picture", {SoundPool(), Picture(7, 3)}, true, kBothFeatures},
        {"a sound release area, pool and picture", {soundArea(), SoundPool(), Picture(7, 3)}, true, kBothFeatures},
        {"a picture of a pool never announced", {Picture(8, 0)}, false, kBothFeatures},
        {"a buffer index past the pool", {SoundPool(), Picture(7, 4)}, false, kBothFeatures},
        {"a picture larger than its buffer", {SoundPool(), Picture(7, 0, kHeight * 2)}, false, kBothFeatures},
        {"a pool without its descriptor", {PoolWith(kPool, -1)}, false, kBothFeatures},
        {"a descriptor with a message that carries none",
         {Step{EncodeMetadata(0, "x", 1), dup(soundPool_)}},
         false,
         kBothFeatures},
        {"a second release area", {soundArea(), soundArea()}, false, kBothFeatures},
        {"a pool of more buffers than its file holds", {PoolWith(fivePool, dup(soundPool_))}, false, 0},
        {"a pool whose file may shrink under the reader",
         {PoolWith(kPool, MakePoolFile(kPicture * 4, false))},
         false,
         0},
        {"a release area whose file may shrink",
         {AreaWith(4, MakePoolFile(4 * sizeof(uint64_t), false))},
         false,
         kFeatureSharedVideo},
        {"a release area of more words than its file holds",
         {AreaWith(8, MakePoolFile(4 * sizeof(uint64_t), true))},
         false,
         kFeatureSharedVideo},
    };
    for (const auto& c : cases)
    {
        NDIlib_recv_instance_t receiver = CreateReceiver(forged_.FullName());
        uint32_t features = 0;
        const int fd = forged_.AcceptGreeted(&features);
        EXPECT_EQ(features, kBothFeatures) << c.what;
        Send(fd, c.steps);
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
        const int again = forged_.AcceptGreeted(&features);
        EXPECT_EQ(features, c.featuresAfter) << c.what;
        NDIlib_recv_destroy(receiver);
        CloseSocket(again);
    }
}

TEST_F(ForgedSender, AReceiverGivesBackInTheReleaseAreaTheBufferOfEachPictureItLetsGo)
{
    ASSERT_TRUE(forged_.Ready());
    const int areaFile = MakePoolFile(4 * sizeof(uint64_t), true);
    auto* words =
        static_cast<uint64_t*>(mmap(nullptr, 4 * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, areaFile, 0));
    ASSERT_NE(words, MAP_FAILED);
    std::atomic_ref<uint64_t> poolWord(words[kPool.poolId % 4]);
    // Buffers 3 and 1 are the receiver's, as a sender marks them before it names them.
    poolWord.store(0b1010);
    NDIlib_recv_instance_t receiver = CreateReceiver(forged_.FullName());
    const int fd = forged_.AcceptGreeted();
    Send(fd, {AreaWith(4, areaFile), SoundPool(), Picture(7, 3), Picture(7, 1)});
    NDIlib_video_frame_v2_t first, second;
    ASSERT_TRUE(ndi_test::WaitUntil(
        [&] { return NDIlib_recv_capture_v3(receiver, &first, nullptr, nullptr, 100) == NDIlib_frame_type_video; }));
    ASSERT_TRUE(ndi_test::WaitUntil(
        [&] { return NDIlib_recv_capture_v3(receiver, &second, nullptr, nullptr, 100) == NDIlib_frame_type_video; }));
    EXPECT_EQ(poolWord.load(), 0b1010u) << "held while captured";
    NDIlib_recv_free_video_v2(receiver, &first);
    EXPECT_EQ(poolWord.load(), 0b0010u) << "only the first picture's buffer is given back";
    NDIlib_recv_free_video_v2(receiver, &second);
    EXPECT_EQ(poolWord.load(), 0u);
    NDIlib_recv_destroy(receiver);
    // Nothing went back by message: after its greeting the receiver sent only its tally.
    InboundStream in(fd);
    std::vector<uint32_t> sent;
    std::vector<char> body;
    for (MessageHeader header; in.ReadBody(header) && in.ReadText(header.bodyBytes, body);)
        sent.push_back(header.type);
    EXPECT_EQ(sent, std::vector<uint32_t>{static_cast<uint32_t>(MessageType::Tally)});
    CloseSocket(fd);
    munmap(words, 4 * sizeof(uint64_t));
}

// The time the calling thread spends blocked: neither running nor waiting for a processor. A
// busy machine lengthens how long a call takes, but not how long it waits on something.
class BlockedTime
{
public:
    BlockedTime() : start_(std::chrono::steady_clock::now()), scheduled_(Scheduled()) {}
    std::chrono::nanoseconds Elapsed() const
    {
        const auto wall = std::chrono::steady_clock::now() - start_;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(wall) - (Scheduled() - scheduled_);
    }

private:
    // Running plus waiting on a run queue, since the thread started.
    static std::chrono::nanoseconds Scheduled()
    {
        std::ifstream stat("/proc/thread-self/schedstat");
        int64_t running = 0, queued = 0;
        stat >> running >> queued;
        return std::chrono::nanoseconds(running + queued);
    }
    const std::chrono::steady_clock::time_point start_;
    const std::chrono::nanoseconds scheduled_;
};

TEST_F(ForgedSender, FreeingAPictureNeverWaitsForASenderThatStopsReading)
{
    ASSERT_TRUE(forged_.Ready());
    ToolProcess source("ndi-testsrc", {"-n", "paced", "--width", "64", "--height", "36", "--fps", "60"});
    ASSERT_NE(source.WaitForLine("ready", 60s), "");
    NDIlib_recv_instance_t paced = CreateReceiver(FullSourceName("paced"));
    // The forged sender gives no release area, so buffers go back by message, and it never
    // reads them: its socket fills.
    NDIlib_recv_instance_t unread = CreateReceiver(forged_.FullName());
    const int fd = forged_.AcceptGreeted();
    Send(fd, {SoundPool()});
    std::atomic<int> freed{0};
    std::atomic<bool> forging{true};
    // It names a buffer whenever the receiver's queue has room, so that every picture is let
    // go by the composing thread below, until the receiver hangs up.
    std::thread forger([&] {
        const auto picture = Picture(kPool.poolId, 0);
        for (int sent = 0; forging; ++sent)
        {
            while (forging && sent - freed >= static_cast<int>(Receiver::kMaxQueuedVideo))
                std::this_thread::sleep_for(100us);
            if (!WriteAllWithin(fd, picture.message->data(), picture.message->size(), 20s))
                break;
        }
        forging = false;
    });
    // The composing thread takes the newest pictures of both and lets them go.
    std::chrono::nanoseconds longestFree{0};
    int pacedPictures = 0;
    const auto capture = [&](NDIlib_recv_instance_t receiver, uint32_t timeoutMs) {
        NDIlib_video_frame_v2_t frame;
        if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, timeoutMs) != NDIlib_frame_type_video)
            return false;
        const BlockedTime freeing;
        NDIlib_recv_free_video_v2(receiver, &frame);
        longestFree = std::max(longestFree, freeing.Elapsed());
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((forging || pacedPictures < 10) && std::chrono::steady_clock::now() < deadline)
    {
        pacedPictures += capture(paced, 0) ? 1 : 0;
        freed += capture(unread, 5) ? 1 : 0;
    }
    EXPECT_FALSE(forging) << "the receiver hangs up on a sender whose socket its give-backs filled";
    forging = false;
    forger.join();
    EXPECT_GE(pacedPictures, 10);
    // A free that waits for a sender that does not read waits until the stall limit drops it.
    // Anything well short of that is a lock held for a moment by one of the receiver's threads,
    // which on a busy machine can be descheduled while it holds it: that wait is not the sender's.
    EXPECT_LT(longestFree, Receiver::kWriteStallLimit / 2) << "a free waited for the sender that does not read, "
                                 << std::chrono::duration_cast<std::chrono::milliseconds>(longestFree).count()
                                 << " ms, after " << freed << " pictures";
    NDIlib_recv_destroy(unread);
    NDIlib_recv_destroy(paced);
    CloseSocket(fd);
}

}  // namespace
}  // namespace ndi_layer
