// Peers that break the protocol: a fake receiver against a real sender and a fake sender
// against a real receiver. Every broken connection is closed by the real side, which goes on
// serving its other peers and never delivers a broken frame.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <random>

#include "NDIlib.h"
#include "FakeSenderEndpoint.h"
#include "NdiTestSupport.h"
#include "Registry.h"
#include "Socket.h"
#include "Wire.h"

namespace ndi_layer
{
namespace
{

using namespace std::chrono_literals;
using ndi_test::CreateReceiver;
using ndi_test::CreateSender;
using Bytes = std::vector<uint8_t>;

// Appends the record's raw bytes as they lie in memory, padding included, so the bytes match this
// build's struct layout.
template <typename Record>
void Append(Bytes& bytes, const Record& record)
{
    const size_t end = bytes.size();
    bytes.resize(end + sizeof record);
    std::memcpy(bytes.data() + end, &record, sizeof record);
}

// The magic defaults to the valid one, so only callers building a bad header need to pass it.
Bytes Header(MessageType type, uint64_t bodyBytes, uint32_t magic = kWireMagic)
{
    Bytes bytes;
    Append(bytes, MessageHeader{magic, static_cast<uint32_t>(type), bodyBytes});
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Encoded(const EncodedMessage& message)
{
    // Copies the encoded message into a plain byte vector so it can be concatenated with other
    // parts.
    return Bytes(message->begin(), message->end());
}

// Reads until the peer closes; false when it stays open past the time-out, which only ends a
// hang.
bool PeerCloses(int fd, std::chrono::milliseconds timeout = 60s)
{
    // Each poll lasts at most 100 ms, so the loop rechecks the deadline about ten times a second.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char scratch[65536];
    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        // Whatever the peer sends is read and discarded; only end of stream (0) or an error counts
        // as closing.
        const ssize_t got = read(fd, scratch, sizeof scratch);
        if (got <= 0)
            return true;
    }
    return false;
}

// Captures with 100 ms waits, for up to 30 s, until a video frame of the given width arrives;
// frames of other widths are freed and skipped.
bool ReceivesFrameOfWidth(NDIlib_recv_instance_t receiver, int width)
{
    return ndi_test::WaitUntil(
        [&] {
            NDIlib_video_frame_v2_t frame;
            if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 100) != NDIlib_frame_type_video)
                return false;
            const bool match = frame.xres == width;
            NDIlib_recv_free_video_v2(receiver, &frame);
            return match;
        },
        30s);
}

void SendPicture(NDIlib_send_instance_t sender, int width)
{
    // width × 8 × 2 bytes, each 0x10; no FourCC is set on the frame.
    std::vector<uint8_t> picture(static_cast<size_t>(width) * 8 * 2, 0x10);
    NDIlib_video_frame_v2_t frame;
    frame.xres = width;
    frame.yres = 8;
    frame.p_data = picture.data();
    NDIlib_send_send_video_async_v2(sender, &frame);
}

// What a fake receiver may send to a sender.
std::vector<Bytes> BrokenReceiverMessages()
{
    // The first ten cases are written by hand: a wrong magic, unknown type 77, a short body, a
    // body of 0xFF bytes, tally before any greeting, two greetings, a tally body starting with 7,
    // video sent the wrong way, a metadata length near UINT64_MAX / 2, and metadata whose record
    // declares 400 bytes but carries 4.
    const Bytes hello = Encoded(EncodeHello(NDIlib_recv_bandwidth_highest));
    std::vector<Bytes> cases{
        Header(MessageType::Hello, sizeof(HelloBody), kWireMagic ^ 1),
        Header(static_cast<MessageType>(77), 0),
        Concat({Header(MessageType::Hello, sizeof(HelloBody)), {1, 2, 3}}),  // truncated
        Concat({Header(MessageType::Hello, sizeof(HelloBody)), Bytes(8, 0xFF)}),
        Encoded(EncodeTally(true, false)),  // before greeting
        Concat({hello, hello}),             // greeted twice
        Concat({hello, Header(MessageType::Tally, sizeof(TallyBody)), Bytes{7, 0, 0, 0, 0, 0, 0, 0}}),
        Concat({hello, Header(MessageType::Video, sizeof(VideoBody))}),  // wrong direction
        Concat({hello, Header(MessageType::Metadata, UINT64_MAX / 2)}),
        Concat({hello, Header(MessageType::Metadata, sizeof(MetadataBody) + 4),
                [] {
                    Bytes body;
                    Append(body, MetadataBody{0, 400, 0});  // says 400, body holds 4
                    return body;
                }(),
                Bytes(4, 'x')}),
    };
    // A fixed seed makes the 290 random cases identical on every run, so a failing case index can
    // be reproduced.
    std::mt19937 random(12345);
    while (cases.size() < 300)
    {
        Bytes noise(1 + random() % 64);
        for (auto& byte : noise)
            byte = static_cast<uint8_t>(random());
        // An even index puts the noise after a valid greeting, so parsing after the handshake is
        // exercised too; an odd index sends bare noise.
        cases.push_back(cases.size() % 2 ? noise : Concat({hello, noise}));
    }
    return cases;
}

TEST(FakePeer, ASenderDropsBrokenReceiversAndServesTheOthers)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("sturdy");
    ASSERT_TRUE(sender);
    NDIlib_recv_instance_t good = CreateReceiver(ndi_test::FullSourceName("sturdy"));
    // The good receiver connects first, so a count of one at the end means every broken peer is
    // gone.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 1; }));

    const std::string address = NDIlib_send_get_source_name(sender)->p_url_address;
    int index = 0;
    for (const auto& bytes : BrokenReceiverMessages())
    {
        const int fd = ConnectUnix(address);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WriteAll(fd, bytes.data(), bytes.size()));
        // The half-close ends the stream, so a sender waiting for the rest of a short message sees
        // end of input instead of waiting.
        shutdown(fd, SHUT_WR);  // what was sent is all there is
        EXPECT_TRUE(PeerCloses(fd)) << "case " << index;
        CloseSocket(fd);
        // Every 50 cases the good receiver must get a picture of a new width, 64 + index (114
        // after case 50, 164 after 100), so an older frame cannot satisfy the check.
        if (++index % 50 == 0)
        {
            SendPicture(sender, 64 + index);
            ASSERT_TRUE(ReceivesFrameOfWidth(good, 64 + index)) << "after case " << index;
        }
    }
    // A zero time-out takes the count as it stands: only the good receiver may remain.
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 1; }));
    NDIlib_recv_destroy(good);
    NDIlib_send_destroy(sender);
}

// A header that claims bodyBytes, then the body record and the payload as they really are.
template <typename Body>
Bytes Message(MessageType type, const Body& body, const Bytes& payload, uint64_t bodyBytes)
{
    // The header's length is given separately from the bytes that follow, so mismatches can be
    // built on purpose.
    Bytes bytes = Header(type, bodyBytes);
    Append(bytes, body);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

Bytes VideoMessage(const VideoBody& body, size_t payloadBytes, uint64_t bodyBytes)
{
    // Every pixel byte is 0x42.
    return Message(MessageType::Video, body, Bytes(payloadBytes, 0x42), bodyBytes);
}

Bytes AudioMessage(const AudioBody& body, size_t payloadBytes, uint64_t bodyBytes)
{
    return Message(MessageType::Audio, body, Bytes(payloadBytes, 0), bodyBytes);
}

struct BrokenSenderCase
{
    Bytes bytes;
    // Carries its own comment; the two message builders below give silent audio and 0x42 video
    // payloads.
    bool truncated;  // the fake sender hangs up itself after these bytes
};

std::vector<BrokenSenderCase> BrokenSenderMessages()
{
    // The good picture is 64 by 8 UYVY: 1024 pixel bytes, so the header counts sizeof(VideoBody) +
    // 1024.
    const VideoBody video{64, 8, NDIlib_FourCC_video_type_UYVY, 30, 1, 8.0f, 1, 0, 0, 0};
    const size_t pixels = 64 * 8 * 2;
    const uint64_t videoBody = sizeof(VideoBody) + pixels;
    const AudioBody audio{48000, 2, 100, 0, 0, 0};
    // The good audio message counts its record plus 800 payload bytes.
    const uint64_t audioBody = sizeof(AudioBody) + 800;
    std::vector<BrokenSenderCase> cases;
    // Copies the good record, applies one change and shifts the header's length by bodyDelta; the
    // full 1024-byte payload still follows.
    const auto videoWith = [&](auto change, int64_t bodyDelta = 0) {
        VideoBody body = video;
        change(body);
        cases.push_back({VideoMessage(body, pixels, videoBody + bodyDelta), false});
    };
    videoWith([](VideoBody& b) { b.xres = 0; });
    videoWith([](VideoBody& b) { b.yres = -8; });
    // A width of 65 no longer fits the 1024 pixel bytes the header counts.
    videoWith([](VideoBody& b) { b.xres = 65; });
    videoWith([](VideoBody& b) { b.xres = 1 << 30; });
    videoWith([](VideoBody& b) { b.fourCC = 0; });
    videoWith([](VideoBody& b) { b.metadataBytes = 1u << 31; });
    videoWith([](VideoBody& b) { b.frameFormatType = -1; });
    // The header claims one byte more than is sent, then one byte fewer.
    videoWith([](VideoBody&) {}, 1);
    videoWith([](VideoBody&) {}, -1);
    const auto audioWith = [&](auto change) {
        AudioBody body = audio;
        change(body);
        cases.push_back({AudioMessage(body, 800, audioBody), false});
    };
    audioWith([](AudioBody& b) { b.channels = 0; });
    audioWith([](AudioBody& b) { b.channels = 1000; });
    audioWith([](AudioBody& b) { b.samples = -100; });
    audioWith([](AudioBody& b) { b.sampleRate = 0; });
    audioWith([](AudioBody& b) { b.samples = 101; });
    // Hello and tally travel from receiver to sender, so a receiver getting them should hang up.
    cases.push_back({Encoded(EncodeHello(NDIlib_recv_bandwidth_highest)), false});  // wrong way
    cases.push_back({Encoded(EncodeTally(true, true)), false});
    cases.push_back({Header(MessageType::Video, UINT64_MAX), false});
    // Truncated: whole header, part of the body, then the fake sender hangs up. The largest
    // picture a header may announce is not allocated up front in full.
    const VideoBody huge{8192, 8192, NDIlib_FourCC_video_type_BGRA, 30, 1, 1.0f, 1, 0, 0, 0};
    // The header announces 8192 × 8192 × 4 = 268435456 pixel bytes, but only 1000 follow before
    // the hang-up.
    cases.push_back({VideoMessage(huge, 1000, sizeof(VideoBody) + size_t{8192} * 8192 * 4), true});
    // Only 512 of the 1024 pixel bytes are sent.
    cases.push_back({VideoMessage(video, pixels / 2, videoBody), true});
    cases.push_back({AudioMessage(audio, 10, audioBody), true});
    cases.push_back({Header(MessageType::Metadata, sizeof(MetadataBody) + 10), true});
    std::mt19937 random(777);
    // Random corruptions of a good video message fill the list up to 100 cases.
    while (cases.size() < 100)
    {
        Bytes message = VideoMessage(video, pixels, videoBody);
        // Flip a few bytes of the header and the fixed record, where every field is checked.
        for (int flips = 0; flips < 3; ++flips)
            message[random() % (sizeof(MessageHeader) + sizeof(VideoBody))] ^= static_cast<uint8_t>(1 + random() % 255);
        const bool truncated = random() % 2;
        if (truncated)
        {
            // Cut to a random length below the full size, possibly 0 bytes.
            message.resize(random() % message.size());
        }
        else
        {
            // Flips of unchecked fields (timecodes, rate) can leave a sound message: not a case.
            MessageHeader header;
            VideoBody body;
            std::memcpy(&header, message.data(), sizeof header);
            std::memcpy(&body, message.data() + sizeof header, sizeof body);
            // The library's own checks decide: a mutant they still accept would be delivered
            // rather than dropped, so it is skipped.
            if (IsValidHeader(header) && header.type == uint32_t(MessageType::Video) &&
                CheckVideo(body, header.bodyBytes))
                continue;
        }
        cases.push_back({message, truncated});
    }
    return cases;
}

TEST(FakePeer, AReceiverDropsABrokenSenderAndReconnects)
{
    ndi_test::ScopedRegistry registry;
    // A fake sender registered as "forged" with its socket in the registry folder; the receiver
    // finds it by that name.
    ndi_test::FakeSenderEndpoint forged(registry.Folder(), "forged", "forged.sock");
    ASSERT_TRUE(forged.Ready());
    NDIlib_recv_instance_t receiver = CreateReceiver(forged.FullName());

    int index = 0;
    int framesDelivered = 0;
    for (const auto& broken : BrokenSenderMessages())
    {
        // The receiver reconnects after each drop, so every case starts with a freshly greeted
        // connection.
        const int fd = forged.AcceptGreeted();
        WriteAll(fd, broken.bytes.data(), broken.bytes.size());
        // After a truncated case the fake hangs up first, so the receiver cannot be seen to close;
        // only the frame check applies.
        if (broken.truncated)
        {
            CloseSocket(fd);
        }
        else
        {
            EXPECT_TRUE(PeerCloses(fd)) << "case " << index;
            CloseSocket(fd);
        }
        NDIlib_video_frame_v2_t frame;
        // Drains with a zero time-out; every frame counted here came from a broken case.
        while (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 0) == NDIlib_frame_type_video)
        {
            ++framesDelivered;
            NDIlib_recv_free_video_v2(receiver, &frame);
        }
        ++index;
    }
    // A sound sender is served after all that.
    const int fd = forged.AcceptGreeted();
    std::vector<uint8_t> picture(96 * 8 * 2, 7);
    const VideoBody good{96, 8, NDIlib_FourCC_video_type_UYVY, 30, 1, 12.0f, 1, 0, 0, 0};
    // The 96-wide picture is encoded with the library's own encoder, with empty metadata.
    const auto message = EncodeVideo(good, PlaneLayout(good.fourCC, 96, 8, 0), picture.data(), "");
    ASSERT_TRUE(WriteAll(fd, message->data(), message->size()));
    // Frames come in the order their connections delivered them: whatever a broken message
    // became comes before the good picture, however late a busy machine let it arrive.
    EXPECT_TRUE(ndi_test::WaitUntil([&] {
        NDIlib_video_frame_v2_t frame;
        if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 100) != NDIlib_frame_type_video)
            return false;
        // Only a 96-wide frame ends the wait; any other frame delivered first counts against the
        // test.
        const bool good = frame.xres == 96;
        framesDelivered += good ? 0 : 1;
        NDIlib_recv_free_video_v2(receiver, &frame);
        return good;
    }));
    EXPECT_EQ(framesDelivered, 0) << "no broken message may become a frame";
    NDIlib_recv_destroy(receiver);
    CloseSocket(fd);
}

// A message whose header keeps within the limit of its type but whose fixed record declares
// more than the header allows, up to what its length field can hold. The declared bytes never
// follow and the peer keeps its end open: a side that allocated for the record before checking
// it would spend that memory and wait for those bytes, instead of hanging up at once.
struct LyingLength
{
    // Printed with the failure to name the lie.
    const char* what;
    Bytes bytes;
};

// The largest value a 32-bit length field can hold.
constexpr uint32_t kLargestLength = UINT32_MAX;

std::vector<LyingLength> LiesToAReceiver()
{
    // None of these messages carries a payload: each is only a header and perhaps a record, with
    // the lying peer then sending nothing more.
    const VideoBody video{64, 8, NDIlib_FourCC_video_type_UYVY, 30, 1, 8.0f, 1, 0, 0, 0};
    const size_t pixels = 64 * 8 * 2;
    VideoBody videoLying = video;
    videoLying.metadataBytes = kLargestLength;
    const AudioBody audio{48000, 2, 100, 0, 0, 0};
    AudioBody audioLying = audio;
    audioLying.metadataBytes = kLargestLength;
    AudioBody audioHuge = audio;
    // Within the channel and sample limits, yet far more audio than the 800 bytes the header
    // allows.
    audioHuge.channels = kMaxAudioChannels;
    audioHuge.samples = kMaxAudioSamples;
    // The shared-picture record embeds the video record that declares UINT32_MAX bytes of
    // metadata.
    const SharedVideoBody shared{videoLying, 1, 0};
    return {
        {"a shared picture of 72 bytes declaring the largest metadata",
         Message(MessageType::SharedVideo, shared, {}, sizeof shared)},
        {"a shared picture declaring the largest metadata, its header at the limit",
         Message(MessageType::SharedVideo, shared, {}, sizeof shared + kMaxMetadataBytes)},
        {"a picture declaring the largest metadata", Message(MessageType::Video, videoLying, {}, sizeof video + pixels)},
        {"a picture declaring pixels past its body", Message(MessageType::Video, video, {}, sizeof video + 16)},
        {"audio declaring the largest metadata", Message(MessageType::Audio, audioLying, {}, sizeof audio + 800)},
        {"audio declaring more samples than its body", Message(MessageType::Audio, audioHuge, {}, sizeof audio + 800)},
        {"metadata declaring the largest text",
         Message(MessageType::Metadata, MetadataBody{0, kLargestLength, 0}, {}, sizeof(MetadataBody) + 10)},
        {"a pool of a body longer than its record", Message(MessageType::Pool, PoolBody{1, 4, 1024}, {}, 1024)},
        {"a release area of a body longer than its record",
         Message(MessageType::ReleaseArea, ReleaseAreaBody{4, 0}, {}, 1024)},
        {"a picture whose header declares the largest body", Header(MessageType::Video, UINT64_MAX)},
        {"audio whose header declares the largest body", Header(MessageType::Audio, UINT64_MAX)},
        {"metadata whose header declares the largest body", Header(MessageType::Metadata, UINT64_MAX)},
        {"a shared picture whose header declares the largest body", Header(MessageType::SharedVideo, UINT64_MAX)},
    };
}

std::vector<LyingLength> LiesToASender()
{
    // Lies a sender can meet after the greeting: metadata lengths, and release or tally records
    // inside a 1024-byte body.
    return {
        {"metadata declaring the largest text",
         Message(MessageType::Metadata, MetadataBody{0, kLargestLength, 0}, {}, sizeof(MetadataBody) + 10)},
        {"metadata whose header declares the largest body", Header(MessageType::Metadata, UINT64_MAX)},
        {"a give-back of a body longer than its record", Message(MessageType::Release, ReleaseBody{1, 0}, {}, 1024)},
        {"tally of a body longer than its record", Message(MessageType::Tally, TallyBody{1, 0, {}}, {}, 1024)},
    };
}

TEST(FakePeer, EveryDeclaredLengthIsCheckedBeforeAnythingIsAllocatedForIt)
{
    ndi_test::ScopedRegistry registry;
    ndi_test::FakeSenderEndpoint forged(registry.Folder(), "liar", "liar.sock");
    ASSERT_TRUE(forged.Ready());
    NDIlib_recv_instance_t receiver = CreateReceiver(forged.FullName());
    for (const auto& lie : LiesToAReceiver())
    {
        const int fd = forged.AcceptGreeted();
        ASSERT_TRUE(WriteAll(fd, lie.bytes.data(), lie.bytes.size())) << lie.what;
        // The liar keeps its end open and sends nothing more, so only the real side hanging up
        // ends this wait before 60 s.
        EXPECT_TRUE(PeerCloses(fd)) << "a receiver waits for what " << lie.what << " declares";
        CloseSocket(fd);
    }
    NDIlib_recv_destroy(receiver);

    NDIlib_send_instance_t sender = CreateSender("lied to");
    const std::string address = NDIlib_send_get_source_name(sender)->p_url_address;
    const Bytes hello = Encoded(EncodeHello(NDIlib_recv_bandwidth_highest));
    for (const auto& lie : LiesToASender())
    {
        const int fd = ConnectUnix(address);
        ASSERT_GE(fd, 0);
        // The greeting goes first so the sender treats the lie as a message on an accepted
        // connection.
        ASSERT_TRUE(WriteAll(fd, hello.data(), hello.size()));
        ASSERT_TRUE(WriteAll(fd, lie.bytes.data(), lie.bytes.size())) << lie.what;
        EXPECT_TRUE(PeerCloses(fd)) << "a sender waits for what " << lie.what << " declares";
        CloseSocket(fd);
    }
    NDIlib_send_destroy(sender);
}

}  // namespace
}  // namespace ndi_layer
