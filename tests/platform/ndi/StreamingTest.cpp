// Frames, tally and reconnection between senders and receivers, in this process and across
// processes.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "NDIlib.h"
#include "NdiTestSupport.h"
#include "Registry.h"
#include "Socket.h"
#include "TallyScript.h"
#include "TestAudio.h"
#include "TestPattern.h"
#include "Wire.h"

namespace
{

using namespace std::chrono_literals;
using ndi_test::CreateReceiver;
using ndi_test::CreateSender;
using ndi_test::FullSourceName;
using ndi_test::ToolProcess;

// A UYVY picture whose first four bytes hold its number.
void SendNumbered(NDIlib_send_instance_t sender, std::vector<uint8_t>& picture, int width, int height, uint32_t number)
{
    // Only the first four bytes change between calls, so the rest of the reused buffer keeps
    // whatever the caller filled it with; NumberOf reads the same bytes back in the same byte
    // order.
    std::memcpy(picture.data(), &number, sizeof number);
    NDIlib_video_frame_v2_t frame;
    frame.xres = width;
    frame.yres = height;
    frame.p_data = picture.data();
    // The frame points into the caller's buffer rather than owning a copy, so the caller keeps
    // `picture` alive for as long as the sender may use it.
    NDIlib_send_send_video_async_v2(sender, &frame);
}

// Captures video until one frame passes the check or the time-out passes.
bool CaptureVideoUntil(NDIlib_recv_instance_t receiver,
                       const std::function<bool(const NDIlib_video_frame_v2_t&)>& accept,
                       std::chrono::seconds timeout = 30s)
{
    // WaitUntil polls this lambda until it returns true or the time-out passes. Each poll waits up
    // to 100 ms for one frame, and audio and metadata pointers are null, so only video is taken.
    return ndi_test::WaitUntil(
        [&] {
            NDIlib_video_frame_v2_t frame;
            if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 100) != NDIlib_frame_type_video)
                return false;
            // The frame is freed right after the check, so `accept` must copy out anything it
            // needs rather than keep pointers into the frame.
            const bool accepted = accept(frame);
            NDIlib_recv_free_video_v2(receiver, &frame);
            return accepted;
        },
        timeout);
}

// Reads back the number SendNumbered stored in the first four bytes of the picture.
uint32_t NumberOf(const NDIlib_video_frame_v2_t& frame)
{
    uint32_t number;
    std::memcpy(&number, frame.p_data, sizeof number);
    return number;
}

// An `ndi-testsrc` process streams a moving-bar picture with alpha, three-channel audio and tally
// metadata; this process rebuilds each frame from the same settings and compares it byte for byte.
TEST(Streaming, VideoAudioAndMetadataCrossProcessesBitExact)
{
    ndi_test::ScopedRegistry registry;
    ToolProcess source("ndi-testsrc", {"-n", "pattern", "--width", "320", "--height", "180", "--fps", "30", "--pattern",
                                       "moving", "--alpha", "--audio", "--sample-rate", "44100", "--levels", "-20,-6,0",
                                       "--tally", "0=program"});
    // WaitForLine gives an empty string on time-out, so the test stops here unless the tool
    // printed "ready" first.
    ASSERT_NE(source.WaitForLine("ready", 20s), "");
    NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("pattern"));
    ASSERT_TRUE(receiver);

    // These settings must match the tool's command-line arguments above, or every comparison
    // fails.
    ndi_pattern::PatternSettings pattern;
    pattern.width = 320;
    pattern.height = 180;
    pattern.kind = ndi_pattern::PatternKind::MovingBar;
    pattern.alpha = true;
    // Three levels give three channels, which is why the audio check below expects `no_channels ==
    // 3`.
    const ndi_pattern::AudioSettings sound{44100, {-20.0, -6.0, 0.0}};
    // The expected text for tally `0=program`: on program, not on preview.
    const std::string tallyText = ndi_pattern::TallyMetadata(true, false);

    // Three threads capture one kind of frame each, at the same time.
    std::atomic<int> goodVideo{0}, badVideo{0}, goodAudio{0}, badAudio{0}, goodMetadata{0}, badMetadata{0};
    // One shared deadline means each thread stops after 60 s even if its frames never come, and
    // the counts below then show which kind fell short.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    const auto running = [&] { return std::chrono::steady_clock::now() < deadline; };
    std::thread video([&] {
        while (goodVideo < 10 && running())
        {
            NDIlib_video_frame_v2_t frame;
            if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 100) != NDIlib_frame_type_video)
                continue;
            const auto number =
                ndi_pattern::ReadFrameNumber(frame.p_data, frame.xres, frame.yres, frame.line_stride_in_bytes, false);
            const auto expected = ndi_pattern::MakePicture(pattern, number.value_or(0));
            // A stride of 640 is 320 pixels × 2 bytes of UYVY. The memcmp covers `expected.size()`
            // bytes, so it also covers any alpha data MakePicture appends.
            const bool same = number && frame.FourCC == NDIlib_FourCC_video_type_UYVA && frame.xres == 320 &&
                              frame.yres == 180 && frame.line_stride_in_bytes == 640 && frame.frame_rate_N == 30 &&
                              frame.frame_rate_D == 1 &&
                              std::memcmp(frame.p_data, expected.data(), expected.size()) == 0;
            ++(same ? goodVideo : badVideo);
            NDIlib_recv_free_video_v2(receiver, &frame);
        }
    });
    std::thread audio([&] {
        while (goodAudio < 10 && running())
        {
            NDIlib_audio_frame_v3_t frame;
            if (NDIlib_recv_capture_v3(receiver, nullptr, &frame, nullptr, 100) != NDIlib_frame_type_audio)
                continue;
            // The chunk's position in the signal is carried in the frame's metadata, and the
            // expected samples are rebuilt from that position.
            const auto position = ndi_pattern::ReadAudioPosition(frame.p_metadata);
            const auto expected = ndi_pattern::MakeAudioChunk(sound, position.value_or(0), frame.no_samples);
            // Samples are 4-byte floats, one plane per channel. For example, 480 samples need a
            // stride of 1920 bytes, and `expected.size() * 4` bytes are compared.
            const bool same = position && frame.sample_rate == 44100 && frame.no_channels == 3 &&
                              frame.channel_stride_in_bytes == frame.no_samples * 4 &&
                              std::memcmp(frame.p_data, expected.data(), expected.size() * 4) == 0;
            ++(same ? goodAudio : badAudio);
            NDIlib_recv_free_audio_v3(receiver, &frame);
        }
    });
    std::thread metadata([&] {
        while (goodMetadata < 1 && running())
        {
            NDIlib_metadata_frame_t frame;
            if (NDIlib_recv_capture_v3(receiver, nullptr, nullptr, &frame, 100) != NDIlib_frame_type_metadata)
                continue;
            // `p_data == tallyText` compares the text, because std::string compares by content
            // with a char pointer.
            const bool same = frame.length == int(tallyText.size()) && frame.p_data == tallyText;
            ++(same ? goodMetadata : badMetadata);
            NDIlib_recv_free_metadata(receiver, &frame);
        }
    });
    // All three threads use `receiver`, so they are joined before it is destroyed.
    video.join();
    audio.join();
    metadata.join();
    NDIlib_recv_destroy(receiver);
    EXPECT_EQ(goodVideo, 10);
    EXPECT_EQ(badVideo, 0);
    EXPECT_EQ(goodAudio, 10);
    EXPECT_EQ(badAudio, 0);
    EXPECT_EQ(goodMetadata, 1);
    EXPECT_EQ(badMetadata, 0);
}

TEST(Streaming, TallyGoesBackToTheSender)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("studio");
    ASSERT_TRUE(sender);
    // A sink in another process says "program and preview", then leaves after one metadata frame.
    ToolProcess sink("ndi-sink",
                     {"-s", FullSourceName("studio"), "--set-tally", "both", "--metadata", "1", "--timeout", "60"});
    NDIlib_tally_t tally;
    ASSERT_TRUE(ndi_test::WaitUntil([&] {
        // Each call waits up to 100 ms for a tally change before the condition is tested.
        NDIlib_send_get_tally(sender, &tally, 100);
        return tally.on_program && tally.on_preview;
    }));
    // Only the sink is connected at this point.
    EXPECT_EQ(NDIlib_send_get_no_connections(sender, 0), 1);

    // An in-process receiver on preview only keeps preview on once the sink has gone.
    NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("studio"));
    // Field order is on_program, then on_preview.
    const NDIlib_tally_t previewOnly{false, true};
    NDIlib_recv_set_tally(receiver, &previewOnly);
    // Two connections mean the receiver is attached before the sink is told to leave, so its
    // preview tally is already in place when the sink's program tally goes away.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 2; }));
    // The sink was started with `--metadata 1`, so this single frame makes it exit. The array is
    // not const because `p_data` is a non-const char pointer.
    char text[] = "<bye/>";
    NDIlib_metadata_frame_t bye;
    bye.p_data = text;
    NDIlib_send_send_metadata(sender, &bye);
    EXPECT_EQ(sink.Wait(60s), 0) << sink.Output();
    // With the sink gone only the receiver's tally remains, so program must clear while preview
    // stays on.
    EXPECT_TRUE(ndi_test::WaitUntil([&] {
        NDIlib_send_get_tally(sender, &tally, 100);
        return !tally.on_program && tally.on_preview;
    }));
    NDIlib_recv_destroy(receiver);
    NDIlib_send_destroy(sender);
}

TEST(Streaming, AStalledReceiverDoesNotSlowTheOthers)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("busy");
    ASSERT_TRUE(sender);
    // A peer that greets and then never reads a byte.
    const int stalled = ndi_layer::ConnectUnix(NDIlib_send_get_source_name(sender)->p_url_address);
    ASSERT_GE(stalled, 0);
    // The hello asks for the highest bandwidth, so the sender counts this peer as one that takes
    // video.
    const auto hello = ndi_layer::EncodeHello(NDIlib_recv_bandwidth_highest);
    ASSERT_TRUE(ndi_layer::WriteAll(stalled, hello->data(), hello->size()));
    NDIlib_recv_instance_t reader = CreateReceiver(FullSourceName("busy"));
    // Two connections: the stalled peer and the reader.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 2; }));

    constexpr int kWidth = 1920, kHeight = 1080;
    // The stalled peer's socket buffer is full after the first picture of 4 MB; each further
    // picture would wait on it if sending could. More pictures only cost time in sanitizer builds.
    constexpr uint32_t kFrames = 30;
    // The reader takes pictures as a composing thread would, and the sender sends each once the
    // reader has the one before: as fast as the reader reads, never at the pace of the stalled
    // peer. A reader whose thread a busy machine held back for seconds while the sender ran ahead
    // would be dropped for keeping pictures back, which is another rule than the one shown here.
    std::atomic<uint32_t> newest{0};
    std::atomic<bool> reading{true};
    std::thread capturing([&] {
        // Capture runs in 1-second rounds until the sender is done. `newest` only ever rises, so
        // an older number arriving late cannot lower it.
        while (reading)
            CaptureVideoUntil(
                reader, [&](const auto& frame) { return (newest = std::max(newest.load(), NumberOf(frame))) == kFrames; },
                1s);
    });
    // 1920 × 1080 × 2 = 4,147,200 bytes of UYVY filled with 0x80.
    std::vector<uint8_t> picture(kWidth * kHeight * 2, 0x80);
    // Sending runs on its own thread so that `wait_for` can bound the whole run, even if a send
    // blocks.
    auto sending = std::async(std::launch::async, [&] {
        for (uint32_t number = 1; number <= kFrames; ++number)
        {
            SendNumbered(sender, picture, kWidth, kHeight, number);
            // Gives up with false if the reader has not reached this number within 30 s.
            if (!ndi_test::WaitUntil([&] { return newest >= number; }, 30s))
                return false;
        }
        return true;
    });
    EXPECT_EQ(sending.wait_for(120s), std::future_status::ready) << "sending must not wait for the stalled receiver";
    EXPECT_TRUE(sending.get()) << "the reading receiver keeps up to the newest frame; it got to " << newest.load();
    // Stops the capture loop only after sending has finished, so no frame the sender waits on goes
    // unread.
    reading = false;
    capturing.join();
    NDIlib_recv_destroy(reader);
    NDIlib_send_destroy(sender);
    // The stalled socket is closed last, after the sender that was writing to it is gone.
    ndi_layer::CloseSocket(stalled);
}

TEST(Streaming, AReceiverReconnectsByNameWhenItsSourceComesBack)
{
    ndi_test::ScopedRegistry registry;
    // 64 × 8 pixels × 2 bytes of UYVY is 1024 bytes.
    std::vector<uint8_t> picture(64 * 8 * 2);
    NDIlib_send_instance_t sender = CreateSender("phoenix");
    NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("phoenix"));
    ASSERT_TRUE(sender && receiver);
    // Waiting for the connection first keeps frame 1 from being sent while nobody is connected.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 1; }));
    SendNumbered(sender, picture, 64, 8, 1);
    EXPECT_TRUE(CaptureVideoUntil(receiver, [](const auto& frame) { return NumberOf(frame) == 1; }));

    NDIlib_send_destroy(sender);
    // The same receiver handle is kept; it sees zero connections once the sender is destroyed.
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_recv_get_no_connections(receiver) == 0; }));
    sender = CreateSender("phoenix");
    ASSERT_TRUE(sender);
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 1; }));
    SendNumbered(sender, picture, 64, 8, 2);
    // Frame 2 can only come from the new sender, so getting it shows the receiver found the source
    // again by name.
    EXPECT_TRUE(CaptureVideoUntil(receiver, [](const auto& frame) { return NumberOf(frame) == 2; }));
    NDIlib_recv_destroy(receiver);
    NDIlib_send_destroy(sender);
}

TEST(Streaming, BandwidthDecidesWhichKindsOfFrameCross)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("mixed");
    ASSERT_TRUE(sender);
    struct Case
    {
        NDIlib_recv_bandwidth_e bandwidth;
        bool video, audio;
    };
    // Each row lists the bandwidth and whether video and audio are expected to reach that
    // receiver.
    const Case cases[] = {{NDIlib_recv_bandwidth_highest, true, true},
                          {NDIlib_recv_bandwidth_audio_only, false, true},
                          {NDIlib_recv_bandwidth_metadata_only, false, false}};
    std::vector<NDIlib_recv_instance_t> receivers;
    for (const auto& c : cases)
        receivers.push_back(CreateReceiver(FullSourceName("mixed"), c.bandwidth));
    // All three must be connected before sending, or early frames could miss a receiver.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 3; }));

    std::vector<uint8_t> picture(64 * 8 * 2);
    // Two channels of 480 samples make 960 floats.
    std::vector<float> samples(2 * 480, 0.25f);
    NDIlib_audio_frame_v2_t audio;
    audio.no_samples = 480;
    audio.p_data = samples.data();
    char text[] = "<last/>";
    NDIlib_metadata_frame_t metadata;
    metadata.p_data = text;
    for (uint32_t number = 0; number < 5; ++number)
    {
        SendNumbered(sender, picture, 64, 8, number);
        NDIlib_send_send_audio_v2(sender, &audio);
    }
    // Frames of one connection arrive in order; once this metadata is in, everything sent before
    // it has been delivered or dropped.
    NDIlib_send_send_metadata(sender, &metadata);
    for (size_t i = 0; i < receivers.size(); ++i)
    {
        int videoFrames = 0, audioFrames = 0;
        bool last = false;
        // The result is not checked here, because `last` is tested right after.
        ndi_test::WaitUntil([&] {
            NDIlib_video_frame_v2_t v;
            NDIlib_audio_frame_v3_t a;
            NDIlib_metadata_frame_t m;
            switch (NDIlib_recv_capture_v3(receivers[i], &v, &a, &m, 100))
            {
            case NDIlib_frame_type_video:
                ++videoFrames;
                NDIlib_recv_free_video_v2(receivers[i], &v);
                break;
            case NDIlib_frame_type_audio:
                ++audioFrames;
                NDIlib_recv_free_audio_v3(receivers[i], &a);
                break;
            case NDIlib_frame_type_metadata:
                // Any other metadata text sets `last` back to false.
                last = std::string(m.p_data) == text;
                NDIlib_recv_free_metadata(receivers[i], &m);
                break;
            default:
                break;
            }
            return last;
        });
        EXPECT_TRUE(last) << i;
        // Video is only required to be present or absent, while all 5 audio frames must arrive
        // where audio is allowed.
        EXPECT_EQ(videoFrames > 0, cases[i].video) << i;
        EXPECT_EQ(audioFrames, cases[i].audio ? 5 : 0) << i;
        NDIlib_recv_destroy(receivers[i]);
    }
    NDIlib_send_destroy(sender);
}

}  // namespace
