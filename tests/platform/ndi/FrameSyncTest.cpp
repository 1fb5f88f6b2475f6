// The frame synchroniser: latest picture without waiting, exact audio chunk sizes with silence
// on underrun, and a bounded backlog.
#include <gtest/gtest.h>

#include <cstring>

#include "FrameSync.h"
#include "NDIlib.h"
#include "Receiver.h"
#include "NdiTestSupport.h"
#include "TestAudio.h"
#include "TestPattern.h"

namespace
{

using namespace std::chrono_literals;
using ndi_test::CreateReceiver;
using ndi_test::CreateSender;
using ndi_test::FullSourceName;
using ndi_test::ToolProcess;

// Pairs a receiver with its frame synchroniser. The synchroniser is destroyed first because it was
// created from that receiver.
struct Connection
{
    NDIlib_recv_instance_t receiver = nullptr;
    NDIlib_framesync_instance_t frameSync = nullptr;

    explicit Connection(const std::string& name)
    {
        receiver = CreateReceiver(name);
        frameSync = NDIlib_framesync_create(receiver);
    }
    ~Connection()
    {
        NDIlib_framesync_destroy(frameSync);
        NDIlib_recv_destroy(receiver);
    }
};

void SendNumbered(NDIlib_send_instance_t sender, uint32_t number)
{
    // 64 by 8 pixels at two bytes each is 1024 bytes, of which only the first four carry the
    // frame's number.
    std::vector<uint8_t> picture(64 * 8 * 2);
    std::memcpy(picture.data(), &number, sizeof number);
    NDIlib_video_frame_v2_t frame;
    frame.xres = 64;
    frame.yres = 8;
    frame.p_data = picture.data();
    NDIlib_send_send_video_async_v2(sender, &frame);
}

// Returns nothing while the synchroniser has no picture yet. The capture is freed even then, so
// every capture is matched by a free.
std::optional<uint32_t> LatestNumber(NDIlib_framesync_instance_t frameSync)
{
    NDIlib_video_frame_v2_t frame;
    NDIlib_framesync_capture_video(frameSync, &frame, NDIlib_frame_format_type_progressive);
    std::optional<uint32_t> number;
    if (frame.p_data)
    {
        uint32_t value;
        std::memcpy(&value, frame.p_data, sizeof value);
        number = value;
    }
    NDIlib_framesync_free_video(frameSync, &frame);
    return number;
}

void SendAudio(NDIlib_send_instance_t sender, int rate, int channels, int samples, float value)
{
    // Every sample holds the same value, so the checks do not depend on how channels are laid out.
    std::vector<float> data(size_t(channels) * size_t(samples), value);
    NDIlib_audio_frame_v2_t audio;
    audio.sample_rate = rate;
    audio.no_channels = channels;
    audio.no_samples = samples;
    audio.p_data = data.data();
    NDIlib_send_send_audio_v2(sender, &audio);
}

TEST(FrameSync, VideoIsEmptyFirstThenTheLatestPictureAsOftenAsAsked)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("sync");
    Connection connection(FullSourceName("sync"));
    ASSERT_TRUE(sender && connection.frameSync);
    // A second synchroniser on the same receiver is refused.
    EXPECT_EQ(NDIlib_framesync_create(connection.receiver), nullptr) << "one per receiver";

    NDIlib_video_frame_v2_t empty;
    NDIlib_framesync_capture_video(connection.frameSync, &empty, NDIlib_frame_format_type_progressive);
    EXPECT_EQ(empty.p_data, nullptr);
    EXPECT_EQ(empty.xres, 0);
    NDIlib_framesync_free_video(connection.frameSync, &empty);

    // Waits until the receiver is connected, so the numbered pictures are not sent to nobody.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 1; }));
    SendNumbered(sender, 1);
    SendNumbered(sender, 2);
    // Polls until picture 2 shows. Picture 1 may never be seen, since only the latest is kept.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return LatestNumber(connection.frameSync) == 2u; }));
    // Nothing new: the same picture again, and two captures may be held at once.
    NDIlib_video_frame_v2_t a, b;
    NDIlib_framesync_capture_video(connection.frameSync, &a, NDIlib_frame_format_type_progressive);
    NDIlib_framesync_capture_video(connection.frameSync, &b, NDIlib_frame_format_type_progressive);
    // With no new picture, both captures point at the same buffer.
    EXPECT_EQ(a.p_data, b.p_data);
    NDIlib_framesync_free_video(connection.frameSync, &a);
    // Capturing again works while b is still held.
    EXPECT_EQ(LatestNumber(connection.frameSync), 2u);
    NDIlib_framesync_free_video(connection.frameSync, &b);
    // Nor does the receiver's own capture get video while the synchroniser holds it.
    NDIlib_video_frame_v2_t queued;
    EXPECT_EQ(NDIlib_recv_capture_v3(connection.receiver, &queued, nullptr, nullptr, 0), NDIlib_frame_type_none);
    NDIlib_send_destroy(sender);
}

TEST(FrameSync, AudioChunksHaveTheAskedSizeAtTheSourcesRate)
{
    ndi_test::ScopedRegistry registry;
    struct Case
    {
        const char* rate;
        int sampleRate, chunk;
    };
    // Each chunk is one thirtieth of a second: 48000 / 30 = 1600 and 44100 / 30 = 1470.
    for (const Case& c : {Case{"48000", 48000, 1600}, Case{"44100", 44100, 1470}})
    {
        const std::string name = std::string("tone") + c.rate;
        // Made before its source exists, the synchroniser can have had no audio yet.
        Connection connection(FullSourceName(name));
        NDIlib_audio_frame_v3_t audio;
        NDIlib_framesync_capture_audio_v2(connection.frameSync, &audio, 0, 0, c.chunk);
        EXPECT_EQ(audio.sample_rate, 0) << "nothing before the first audio";
        EXPECT_EQ(audio.no_channels, 0);
        EXPECT_EQ(audio.p_data, nullptr);
        NDIlib_framesync_free_audio_v2(connection.frameSync, &audio);
        // Three channels at -6, -20 and -40 dB. The checks below look at the first and the last.
        ToolProcess source("ndi-testsrc", {"-n", name, "--width", "64", "--height", "8", "--fps", "30", "--audio",
                                           "--sample-rate", c.rate, "--levels", "-6,-20,-40"});
        ASSERT_NE(source.WaitForLine("ready", 60s), "");

        int fullChunks = 0;
        ASSERT_TRUE(ndi_test::WaitUntil([&] {
            NDIlib_framesync_capture_audio_v2(connection.frameSync, &audio, 0, 0, c.chunk);
            bool full = false;
            // A sample rate of zero means no audio has arrived yet. Such captures are freed but
            // not counted.
            if (audio.sample_rate != 0)
            {
                EXPECT_EQ(audio.sample_rate, c.sampleRate);
                EXPECT_EQ(audio.no_channels, 3);
                EXPECT_EQ(audio.no_samples, c.chunk);
                // Channels are planar with a stride of one chunk, so channel 2 starts at 2 *
                // chunk.
                const auto* samples = reinterpret_cast<const float*>(audio.p_data);
                // A chunk without underrun carries each channel's sine at its level.
                full = std::abs(ndi_pattern::PeakDb(samples, c.chunk) + 6) < 0.1 &&
                       std::abs(ndi_pattern::PeakDb(samples + 2 * c.chunk, c.chunk) + 40) < 0.1;
            }
            NDIlib_framesync_free_audio_v2(connection.frameSync, &audio);
            fullChunks += full ? 1 : 0;
            // About one 30 fps frame per poll, so the source keeps pace with what is taken.
            std::this_thread::sleep_for(33ms);
            // Three clean chunks show the sizes and levels hold over time, not just once.
            return fullChunks >= 3;
        }));
    }
}

TEST(FrameSync, UnderrunIsPaddedWithSilence)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("drip");
    Connection connection(FullSourceName("drip"));
    ASSERT_TRUE(sender && connection.frameSync);
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 1; }));

    // 100 samples is far less than the 1600-sample chunk requested below.
    SendAudio(sender, 48000, 2, 100, 0.5f);
    NDIlib_audio_frame_v3_t audio;
    ASSERT_TRUE(ndi_test::WaitUntil([&] {
        NDIlib_framesync_capture_audio_v2(connection.frameSync, &audio, 0, 0, 1600);
        const bool arrived = audio.sample_rate != 0;
        // Only an empty capture is freed here. The one that arrived stays held for the checks
        // below and is freed afterwards.
        if (!arrived)
            NDIlib_framesync_free_audio_v2(connection.frameSync, &audio);
        return arrived;
    }));
    ASSERT_EQ(audio.no_samples, 1600);
    const auto* samples = reinterpret_cast<const float*>(audio.p_data);
    for (int channel = 0; channel < 2; ++channel)
    {
        // Each channel's plane is 1600 samples long, the size requested.
        const float* data = samples + channel * 1600;
        // The 100 sent samples come first, and the other 1500 are silence: 100 + 1500 = 1600.
        EXPECT_EQ(std::count(data, data + 100, 0.5f), 100) << channel;
        EXPECT_EQ(std::count(data + 100, data + 1600, 0.0f), 1500) << channel;
    }
    NDIlib_framesync_free_audio_v2(connection.frameSync, &audio);

    NDIlib_send_destroy(sender);
}

TEST(FrameSync, AudioNobodyCapturesIsKeptOnlyUpToTheBacklogBound)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_recv_create_v3_t settings;
    // The named source does not exist, so the only audio the synchroniser gets is what this test
    // feeds it directly.
    settings.source_to_connect_to.p_ndi_name = "HOST (nowhere)";
    auto receiver = ndi_layer::Receiver::Create(settings);
    auto frameSync = ndi_layer::FrameSync::Create(*receiver);
    ASSERT_TRUE(frameSync);
    // Ten seconds of stereo in 1600-sample chunks, each chunk holding its own index.
    for (int chunk = 0; chunk < 300; ++chunk)
    {
        ndi_layer::ReceivedAudio audio;
        audio.samples.assign(2 * 1600, float(chunk));
        audio.frame.sample_rate = 48000;
        audio.frame.no_channels = 2;
        audio.frame.no_samples = 1600;
        audio.frame.p_data = reinterpret_cast<uint8_t*>(audio.samples.data());
        frameSync->OnAudio(audio);
    }
    NDIlib_audio_frame_v3_t all;
    // Asking for zero samples here yields the whole backlog, as the expectation on its size
    // checks.
    frameSync->CaptureAudio(all, 0, 0);
    // The bound in samples is the backlog limit in seconds times the feed's 48000 Hz rate.
    const int bound = int(ndi_layer::FrameSync::kMaxBacklogSeconds * 48000);
    EXPECT_EQ(all.no_samples, bound);
    const auto* samples = reinterpret_cast<const float*>(all.p_data);
    EXPECT_EQ(samples[bound - 1], 299.0f) << "the newest audio is kept";
    // Only the newest bound / 1600 chunks remain. For example, a bound of 96000 samples keeps 60
    // chunks, so the oldest left is chunk 240.
    EXPECT_EQ(samples[0], float(300 - bound / 1600)) << "the oldest goes first";
    frameSync->FreeAudio(all);
}

}  // namespace
