#include "NdiReceiverCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <thread>

#include "LogLines.h"
#include "NdiReceiver.h"
#include "NdiTestSupport.h"
#include "PipelineTestSupport.h"

using multiviewer::AudioFrame;
using multiviewer::CNdiReceiver;
using multiviewer::VideoFrame;
using pipeline_test::CTestSource;
using pipeline_test::WaitUntil;

namespace
{

VideoFrame Capture(CNdiReceiver& receiver)
{
    VideoFrame frame;
    receiver.GetVideoFrame(frame, NDIlib_frame_format_type_progressive);
    return frame;
}

bool HasPicture(CNdiReceiver& receiver)
{
    return Capture(receiver).HasPicture();
}

// Index of the first log line that contains text; -1 when none does.
int LineIndex(const std::vector<std::string>& lines, const std::string& text)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

bool LevelsAre(const CNdiReceiver& receiver, const std::vector<float>& expected)
{
    const std::vector<float> levels = receiver.GetAudioLevels();
    if (levels.size() != expected.size())
        return false;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        if (std::fabs(levels[i] - expected[i]) > 1e-3f)
            return false;
    }
    return true;
}

// Pops every queued chunk, hands it to inspect and frees it.
template <class Inspect>
void DrainAudio(CNdiReceiver& receiver, Inspect inspect)
{
    receiver.GetAudioQueue().DrainEach([&](AudioFrame& chunk) {
        inspect(chunk);
        chunk.FreeSamples();
    });
}

}  // namespace

TEST(NdiReceiverCache, ReceiversOfOneKeyShareOneConnection)
{
    CLogLines log;
    CTestSource source("CACHE SHARED");
    const std::string name = source.FullName();
    {
        CNdiReceiver first(name, false, false, false);
        CNdiReceiver second(name, false, false, false);
        ASSERT_TRUE(WaitUntil([&] { return HasPicture(first) && HasPicture(second); }));
        EXPECT_EQ(source.Connections(), 1);

        const VideoFrame frame = Capture(first);
        EXPECT_EQ(frame.Width, CTestSource::kWidth);
        EXPECT_EQ(frame.Height, CTestSource::kHeight);
        EXPECT_EQ(frame.FrameRateN, 50);
        EXPECT_EQ(frame.FrameRateD, 1);
        EXPECT_GT(frame.CaptureTime, 0);
        // Sent as Cb Y0 Cr Y1 = 10 20 30 40 and handed out as it came.
        EXPECT_EQ(frame.Order, multiviewer::PixelOrder::CbYCr);
        const uint8_t expected[4] = {10, 20, 30, 40};
        for (int i = 0; i < CTestSource::kWidth * 2; ++i)
            ASSERT_EQ(frame.Pixels[i], expected[i % 4]) << "byte " << i;
        const VideoFrame format = first.GetLastFrameFormat();
        EXPECT_EQ(format.Width, CTestSource::kWidth);
        EXPECT_EQ(format.FrameRateN, 50);
    }
    const std::vector<std::string> lines = log.Lines();
    const int created = LineIndex(lines, "creating new ndi receiver: " + name + "0");
    const int reused = LineIndex(lines, "using cached ndi receiver: " + name + "0");
    ASSERT_GE(created, 0);
    EXPECT_GT(reused, created);
    EXPECT_EQ(log.LinesWith("creating new ndi receiver: " + name).size(), 1u);
    EXPECT_EQ(log.LinesWith("removing ndi receiver: " + name + "0").size(), 2u);
    EXPECT_EQ(log.LinesWith("destroying no longer used ndi receiver: " + name + "0").size(), 1u);
    // The teardown destroys the connection's network receiver.
    EXPECT_TRUE(WaitUntil([&] { return source.Connections() == 0; }));
    // Its threads still log until they end; the log capture must outlive them.
    multiviewer::CNdiReceiverCache::Instance()->WaitForTeardowns();
}

TEST(NdiReceiverCache, CapturesOfAnUnchangedPictureShareIt)
{
    CTestSource source("CACHE STILL");
    CNdiReceiver first(source.FullName(), false, false, false);
    CNdiReceiver second(source.FullName(), false, false, false);
    ASSERT_TRUE(WaitUntil([&] { return HasPicture(first); }));
    const uint32_t last = source.PauseVideo();
    // Once the last picture sent has arrived, every capture hands out the same bytes.
    ASSERT_TRUE(WaitUntil([&] {
        const VideoFrame frame = Capture(first);
        return frame.HasPicture() && CTestSource::PictureNumber(frame.Pixels.get(), frame.LineStride) == last;
    }));
    const VideoFrame fromFirst = Capture(first);
    const VideoFrame fromSecond = Capture(second);
    EXPECT_EQ(fromFirst.Pixels.get(), fromSecond.Pixels.get());
    EXPECT_EQ(fromFirst.Timestamp, fromSecond.Timestamp);
    EXPECT_GT(fromSecond.CaptureTime, 0);
    // A new picture gets a buffer of its own.
    source.ResumeVideo();
    EXPECT_TRUE(WaitUntil([&] { return Capture(second).Pixels != fromFirst.Pixels; }));
}

TEST(NdiReceiverCache, QualityAndAudioOnlyChoicesGetConnectionsOfTheirOwn)
{
    CLogLines log;
    CTestSource source("CACHE KEYS");
    const std::string name = source.FullName();
    {
        CNdiReceiver full(name, false, false, false);
        CNdiReceiver low(name, true, false, false);
        CNdiReceiver audioOnly(name, false, false, true);
        ASSERT_TRUE(WaitUntil([&] { return HasPicture(full) && HasPicture(low); }));
        EXPECT_TRUE(WaitUntil([&] { return source.Connections() == 3; }));
        EXPECT_FALSE(HasPicture(audioOnly));
        EXPECT_EQ(log.LinesWith("creating new ndi receiver: " + name + "0").size(), 2u);
        EXPECT_EQ(log.LinesWith("creating new ndi receiver: " + name + "1").size(), 1u);
        EXPECT_TRUE(log.LinesWith("using cached ndi receiver: " + name).empty());
    }
    // The connections' threads still log until their teardowns end; the log capture outlives them.
    multiviewer::CNdiReceiverCache::Instance()->WaitForTeardowns();
}

TEST(NdiReceiverCache, TallyMetadataReachesEveryReceiverOfTheConnection)
{
    CTestSource source("CACHE TALLY");
    CNdiReceiver first(source.FullName(), false, false, false);
    CNdiReceiver second(source.FullName(), false, false, false);
    struct Step
    {
        const char* metadata;
        bool program;
        bool preview;
    };
    const Step steps[] = {
        {R"(<ndi_tally on_program="true" on_preview="false"/>)", true, false},
        {R"(<ndi_tally on_program="False" on_preview="True"/>)", false, true},
        {R"(<ndi_tally on_program="TRUE"/>)", true, false},
        {R"(<ndi_tally/>)", false, false},
    };
    for (const Step& step : steps)
    {
        // Sent until it has arrived, since the connection may still be coming up.
        EXPECT_TRUE(WaitUntil([&] {
            source.SendMetadata(step.metadata);
            return first.IsOnProgram() == step.program && first.IsOnPreview() == step.preview &&
                   second.IsOnProgram() == step.program && second.IsOnPreview() == step.preview;
        })) << step.metadata;
    }
    // Metadata that is not about tally leaves the flags alone.
    source.SendMetadata(R"(<ndi_capabilities on_program="true"/>)");
    source.SendMetadata(R"(<ndi_tally on_program="true"/>)");
    EXPECT_TRUE(WaitUntil([&] { return first.IsOnProgram(); }));
}

TEST(NdiReceiverCache, AudioIsMeteredForAllAndQueuedForThoseWhoWantIt)
{
    CTestSource source("CACHE AUDIO");
    CNdiReceiver listening(source.FullName(), false, true, false);
    CNdiReceiver metering(source.FullName(), false, false, false);

    source.SetAudio(48000, {1.0f, 0.1f});
    EXPECT_TRUE(WaitUntil([&] { return LevelsAre(listening, {0.75f, 0.5f}); }));
    EXPECT_TRUE(WaitUntil([&] { return LevelsAre(metering, {0.75f, 0.5f}); }));
    bool empty = false;
    metering.GetAudioQueue().TryPop(empty).FreeSamples();
    EXPECT_TRUE(empty);

    // Levels are set a moment before the chunk is queued.
    int chunks48k = 0;
    EXPECT_TRUE(WaitUntil([&] {
        DrainAudio(listening, [&](const AudioFrame& chunk) {
            ASSERT_EQ(chunk.SampleRate, 48000);
            EXPECT_EQ(chunk.SamplesPerChannel, 1600);
            EXPECT_EQ(chunk.Channels, 2);
            ++chunks48k;
        });
        return chunks48k > 0;
    }));

    // After a switch to 44.1 kHz at most one chunk still has the old size.
    source.SetAudio(44100, {0.0f, 0.0f});
    int chunks44k = 0, oldSize44k = 0;
    EXPECT_TRUE(WaitUntil([&] {
        DrainAudio(listening, [&](const AudioFrame& chunk) {
            if (chunk.SampleRate != 44100)
                return;
            ++chunks44k;
            if (chunk.SamplesPerChannel != 1470)
                ++oldSize44k;
        });
        return chunks44k >= 5;
    }));
    EXPECT_LE(oldSize44k, 1);
    // Silence meters as nothing.
    EXPECT_TRUE(WaitUntil([&] { return LevelsAre(metering, {0.0f, 0.0f}); }));
}

TEST(NdiReceiverCache, ReceiversLeavingWhileTheirConnectionComesUp)
{
    CLogLines log;
    // A source that is not on the network: its connection is still polling when it goes.
    {
        CNdiReceiver nowhere("HOST (CACHE NOWHERE)", false, false, false);
    }

    // A real source, left at varying moments of its connection coming up; each new receiver
    // finds the old connection gone or going and gets a new one.
    CTestSource source("CACHE LEAVING");
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round)
    {
        CNdiReceiver receiver(source.FullName(), false, true, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 15));
    }
    EXPECT_EQ(log.LinesWith("creating new ndi receiver: " + source.FullName() + "0").size(),
              static_cast<size_t>(kRounds));
    EXPECT_EQ(log.LinesWith("destroying no longer used ndi receiver: " + source.FullName()).size(),
              static_cast<size_t>(kRounds));
    // Every network receiver that a connection made is destroyed by its teardown.
    EXPECT_TRUE(WaitUntil([&] { return source.Connections() == 0; }));
    // The teardowns' threads may still log; they end before the log capture goes.
    multiviewer::CNdiReceiverCache::Instance()->WaitForTeardowns();
}

TEST(NdiReceiverCache, ShutdownDoesNotWaitOutSilentAudioOnlySources)
{
    // Sources that never send audio: every audio-only capture of their connections waits in vain.
    constexpr int kSources = 12;
    std::vector<NDIlib_send_instance_t> sources;
    std::vector<std::unique_ptr<CNdiReceiver>> receivers;
    // A cache of the test's own, so that its shutdown can be watched; the receivers also join
    // the process's cache, as every receiver does.
    auto cache = std::make_unique<multiviewer::CNdiReceiverCache>();
    for (int i = 0; i < kSources; ++i)
    {
        const std::string name = "CACHE SILENT " + std::to_string(i);
        sources.push_back(ndi_test::CreateSender(name.c_str()));
        ASSERT_TRUE(sources.back());
        receivers.push_back(std::make_unique<CNdiReceiver>(ndi_test::FullSourceName(name), false, true, true));
        cache->RegisterNdiReceiver(receivers.back().get());
    }
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(sources.begin(), sources.end(), [](NDIlib_send_instance_t source) {
            return NDIlib_send_get_no_connections(source, 0) == 2;
        });
    }));

    // Waiting out a whole audio capture per connection, one after the other, would take
    // seconds per source.
    auto shutdown = std::async(std::launch::async, [&] { cache.reset(); });
    EXPECT_EQ(shutdown.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    shutdown.wait();
    EXPECT_TRUE(WaitUntil([&] {
        return std::all_of(sources.begin(), sources.end(), [](NDIlib_send_instance_t source) {
            return NDIlib_send_get_no_connections(source, 0) == 1;
        });
    })) << "the process's own connections go on";
    receivers.clear();
    multiviewer::CNdiReceiverCache::Instance()->WaitForTeardowns();
    for (NDIlib_send_instance_t source : sources)
        NDIlib_send_destroy(source);
}
