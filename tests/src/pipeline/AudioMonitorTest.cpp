// The audio monitor: the stereo mix, outputs per source and sample rate, the speaker-click rules
// and the thread's life, with outputs and receivers the test controls.

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

#include "AudioMonitor.h"
#include "AudioMonitorTestSupport.h"
#include "PipelineTestSupport.h"
#include "StereoMix.h"

namespace multiviewer
{
namespace
{

using audio_monitor_test::CHandFedReceivers;
using audio_monitor_test::COutputLog;
using audio_monitor_test::MonitorThreads;
using audio_monitor_test::PlanarChunk;
using pipeline_test::WaitUntil;

// Every bit of a 32-bit route mask is set; bit n of a side's mask routes channel n to that side.
constexpr uint32_t kAllChannels = 0xffffffffu;

// Copies the interleaved left and right floats: two for each sample frame.
std::vector<float> Interleaved(const AudioFrame& stereo)
{
    return {stereo.Samples, stereo.Samples + 2 * static_cast<size_t>(stereo.SamplesPerChannel)};
}

void ExpectSamples(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // An ASSERT inside this helper leaves only the helper, so the calling test goes on after a
    // size mismatch.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "value " << i;
}

// Each side is the sum of its routed channels divided by ten, not clipped. For example, forty
// channels at 1.0 with every left bit set give 32 / 10 = 3.2, and the 16 right bits of 0xffff give
// 1.6.
TEST(StereoMix, RoutesChannelsBySideDividedByTenUnclipped)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> channels;
        AudioRoute route;
        std::vector<float> expected;  // left, right, left, right...
    };
    std::vector<std::vector<float>> eight;
    for (int c = 0; c < 8; ++c)
        eight.push_back({float(c + 1), -float(c + 1)});
    const std::vector<std::vector<float>> forty(40, {1.0f, 1.0f});
    const Case cases[] = {
        {"mono leaves the right side silent", {{1.0f, -0.5f}}, {}, {0.1f, 0.0f, -0.05f, 0.0f}},
        {"8 channels play channel 0 left and 1 right", eight, {}, {0.1f, 0.2f, -0.1f, -0.2f}},
        {"two channels at full scale on one side", {{1.0f, 1.0f}, {1.0f, 1.0f}}, {3, 0}, {0.2f, 0.0f, 0.2f, 0.0f}},
        {"channels from 32 on are ignored, sums unclipped", forty, {kAllChannels, 0xffff}, {3.2f, 1.6f, 3.2f, 1.6f}},
        {"a channel routed nowhere is silent", {{1.0f, 1.0f}, {0.5f, 0.5f}}, {0, 1}, {0.0f, 0.1f, 0.0f, 0.1f}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        AudioFrame chunk = PlanarChunk(test.channels, 44100);
        // The stereo frame owns samples separate from the chunk, so both are freed.
        AudioFrame stereo = MixToStereo(chunk, test.route);
        EXPECT_EQ(stereo.Channels, 2);
        EXPECT_EQ(stereo.SampleRate, 44100);
        EXPECT_EQ(stereo.SamplesPerChannel, 2);
        EXPECT_EQ(stereo.SampleFormat, AudioFrame::kInterleavedFloatFormat);
        ExpectSamples(Interleaved(stereo), test.expected);
        stereo.FreeSamples();
        chunk.FreeSamples();
    }
}

TEST(StereoMix, AChunkWithoutChannelsOrSamplesMixesToSilence)
{
    // No channels but three samples per channel: the mix is 3 frames of two zeros, 6 values in
    // all.
    AudioFrame noChannels = PlanarChunk({}, 48000, 3);
    AudioFrame stereo = MixToStereo(noChannels, {kAllChannels, kAllChannels});
    ExpectSamples(Interleaved(stereo), std::vector<float>(6, 0.0f));
    stereo.FreeSamples();
    noChannels.FreeSamples();

    AudioFrame noSamples;
    noSamples.Channels = 2;
    noSamples.SamplesPerChannel = 4;
    // The frame's samples are null while it claims 2 channels and 4 samples; the mix must give 8
    // zeros without reading any input.
    stereo = MixToStereo(noSamples, {});
    ExpectSamples(Interleaved(stereo), std::vector<float>(8, 0.0f));
    stereo.FreeSamples();
}

class AudioMonitorTest : public ::testing::Test
{
protected:
    // Waits until the outputs have been given count blocks in all.
    std::vector<COutputLog::Block> WaitForBlocks(size_t count)
    {
        // EXPECT rather than ASSERT, so a timeout still returns the blocks logged so far.
        EXPECT_TRUE(WaitUntil([&] { return m_outputs.Blocks().size() >= count; }));
        return m_outputs.Blocks();
    }

    void Feed(const std::string& name, const AudioFrame& chunk)
    {
        // Pushes onto the newest receiver made for that source name.
        ASSERT_TRUE(m_receivers.Latest(name).GetAudioQueue().TryPush(chunk));
    }

    COutputLog m_outputs;
    CHandFedReceivers m_receivers;
    // Declared after the outputs and receivers, so the monitor is destroyed first, while the
    // objects its factories make for still exist.
    CAudioMonitor m_monitor{m_outputs.Factory(), m_receivers.Factory()};
};

TEST_F(AudioMonitorTest, EachSourcePlaysOnAnOutputOfItsOwnByItsRoute)
{
    m_monitor.Start();
    m_monitor.Monitor(0, "CAM 1", 1, {1, 2});
    m_monitor.Monitor(2, "CAM 3", 2, {4, 0});
    ASSERT_EQ(m_receivers.All().size(), 2u);
    // A third argument of 1 gives a low-quality receiver with audio, and 2 gives an audio-only
    // one.
    EXPECT_TRUE(m_receivers.Latest("CAM 1").IsLowQuality());
    EXPECT_TRUE(m_receivers.Latest("CAM 1").IsReceivingAudio());
    EXPECT_TRUE(m_receivers.Latest("CAM 3").IsAudioOnly());
    EXPECT_EQ(m_monitor.MonitoredSources(), (std::vector<int>{0, 2}));

    Feed("CAM 1", PlanarChunk({{1.0f}, {2.0f}, {3.0f}}, 48000));
    std::vector<COutputLog::Block> blocks = WaitForBlocks(1);
    Feed("CAM 3", PlanarChunk({{1.0f}, {2.0f}, {3.0f}}, 48000));
    blocks = WaitForBlocks(2);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(m_outputs.OpenedRates(), (std::vector<int>{48000, 48000}));
    EXPECT_EQ(blocks[0].Output, 0);
    // Route {1, 2}: channel 0 (1.0) goes left as 0.1 and channel 1 (2.0) goes right as 0.2.
    ExpectSamples(blocks[0].Samples, {0.1f, 0.2f});
    EXPECT_EQ(blocks[1].Output, 1);
    // Route {4, 0}: bit 2 sends channel 2 (3.0) left as 0.3, and nothing goes right.
    ExpectSamples(blocks[1].Samples, {0.3f, 0.0f});

    // A new route holds from the next chunk on; a source not monitored keeps none.
    m_monitor.SetRoute(0, {2, 5});
    m_monitor.SetRoute(1, {kAllChannels, kAllChannels});
    EXPECT_FALSE(m_monitor.IsMonitored(1));
    Feed("CAM 1", PlanarChunk({{1.0f}, {2.0f}, {3.0f}}, 48000));
    blocks = WaitForBlocks(3);
    // Route {2, 5}: channel 1 gives left 0.2, and channels 0 and 2 give right (1.0 + 3.0) / 10 =
    // 0.4.
    ExpectSamples(blocks[2].Samples, {0.2f, 0.4f});
    EXPECT_EQ(blocks[2].Output, 0);

    m_monitor.Stop();
    EXPECT_EQ(m_outputs.OpenOutputs(), 0);
    EXPECT_TRUE(m_monitor.MonitoredSources().empty());
}

TEST_F(AudioMonitorTest, OutputsOpenPerSampleRateAndNeverForAnEmptyFormat)
{
    m_monitor.Start();
    m_monitor.Monitor(1, "CAM 2", 0, {});
    // Chunks of one source are taken one a pass, in order.
    Feed("CAM 2", PlanarChunk({}, 48000, 4));                 // no channels: nothing opens, nothing plays
    Feed("CAM 2", PlanarChunk({{1.0f}, {1.0f}}, 0));          // no rate: the same
    Feed("CAM 2", PlanarChunk({{1.0f}, {1.0f}}, 48000));      // opens at 48 000
    Feed("CAM 2", PlanarChunk({{1.0f}, {1.0f}}, 44100));      // one more at 44 100
    // Two samples of silence with no channels still play as four zeros on the 44 100 output opened
    // just before.
    Feed("CAM 2", PlanarChunk({}, 44100, 2));                 // silence on the output opened before
    Feed("CAM 2", PlanarChunk({{1.0f}, {1.0f}}, 48000));      // and again at 48 000
    const std::vector<COutputLog::Block> blocks = WaitForBlocks(4);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(m_outputs.OpenedRates(), (std::vector<int>{48000, 44100, 48000}));
    // Of the three outputs opened, only the last stays open: each new output closes the one before
    // it.
    EXPECT_EQ(m_outputs.OpenOutputs(), 1);  // an output gives way to the next of its source
    const int outputs[] = {0, 1, 1, 2};
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i].Output, outputs[i]) << "block " << i;
    ExpectSamples(blocks[2].Samples, {0.0f, 0.0f, 0.0f, 0.0f});
    m_monitor.Stop();
    EXPECT_EQ(m_outputs.OpenOutputs(), 0);
}

TEST_F(AudioMonitorTest, SpeakerClicksChooseTheMonitoredSources)
{
    struct Case
    {
        std::vector<int> before;
        int click;
        bool shift;
        std::vector<int> after;
        // The table shows the click rules: a plain click makes the clicked source the only one
        // monitored, or clears it if it was the only one; Shift adds the source or removes it.
        bool freshReceiver;  // the clicked source ends with a receiver made by the click
    };
    const Case cases[] = {
        {{}, 1, false, {1}, true},          {{}, 1, true, {1}, true},
        {{1}, 1, false, {}, false},         {{1}, 1, true, {}, false},
        {{1}, 2, false, {2}, true},         {{1}, 2, true, {1, 2}, true},
        {{1, 2}, 1, false, {1}, true},      {{1, 2}, 1, true, {2}, false},
        {{1, 2}, 3, false, {3}, true},      {{1, 2}, 3, true, {1, 2, 3}, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(::testing::Message() << "click on " << test.click << (test.shift ? " with Shift" : "") << " over "
                                          << test.before.size() << " monitored");
        for (int source : test.before)
            m_monitor.Monitor(source, std::to_string(source), 1, {});
        // Counted after the prior sources were set up, so only a receiver made by the click adds
        // to the count.
        const size_t made = m_receivers.All().size();
        // Monitor is called only when ApplySpeakerClick returns true; that call is what makes the
        // fresh receiver.
        if (m_monitor.ApplySpeakerClick(test.click, test.shift))
            m_monitor.Monitor(test.click, std::to_string(test.click), 1, {});
        EXPECT_EQ(m_monitor.MonitoredSources(), test.after);
        EXPECT_EQ(m_receivers.All().size(), made + (test.freshReceiver ? 1 : 0));
        // Clears the monitored sources so that each case starts from its own before list.
        m_monitor.Stop();
    }
}

TEST_F(AudioMonitorTest, StartingAgainLeavesOneThreadAndStopJoinsIt)
{
    m_monitor.Start();
    m_monitor.Monitor(0, "CAM 1", 1, {});
    Feed("CAM 1", PlanarChunk({{1.0f}}, 48000));
    WaitForBlocks(1);
    // Starting while running replaces the thread: the first thread's sources are dropped and its
    // outputs closed.
    m_monitor.Start();
    EXPECT_EQ(MonitorThreads(), 1);
    EXPECT_TRUE(m_monitor.IsRunning());
    EXPECT_TRUE(m_monitor.MonitoredSources().empty());
    EXPECT_EQ(m_outputs.OpenOutputs(), 0);  // the first thread's outputs closed with it
    m_monitor.Stop();
    EXPECT_EQ(MonitorThreads(), 0);
    EXPECT_FALSE(m_monitor.IsRunning());
}

TEST_F(AudioMonitorTest, ChoosingSourcesNeverWaitsForADeviceToOpen)
{
    m_monitor.Start();
    m_monitor.Monitor(0, "CAM 1", 1, {});
    // From here the monitor thread blocks inside the output's opening until Release.
    m_outputs.HoldOpenings();
    Feed("CAM 1", PlanarChunk({{1.0f}}, 48000));
    ASSERT_TRUE(WaitUntil([&] { return m_outputs.IsOpeningHeld(); }));
    // The thread is inside the output's opening: clicks, routes and new receivers go through.
    std::future<std::vector<int>> clicks = std::async(std::launch::async, [&] {
        m_monitor.SetRoute(0, {2, 1});
        if (m_monitor.ApplySpeakerClick(1, true))
            m_monitor.Monitor(1, "CAM 2", 1, {});
        m_monitor.StopMonitoring(0);
        return m_monitor.MonitoredSources();
    });
    // The result is taken while the opening is still held, so it proves the calls did not wait on
    // the device.
    const bool done = WaitUntil([&] { return clicks.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    // Released before the checks, so a failed check cannot leave the thread, or clicks.get(),
    // waiting forever.
    m_outputs.Release();
    EXPECT_TRUE(done);
    // The Shift click adds source 1 to source 0, and StopMonitoring(0) then leaves only source 1.
    EXPECT_EQ(clicks.get(), std::vector<int>{1});
    // The chunk caught during the held opening is still expected to reach an output.
    WaitForBlocks(1);
    m_monitor.Stop();
}

}  // namespace
}  // namespace multiviewer
