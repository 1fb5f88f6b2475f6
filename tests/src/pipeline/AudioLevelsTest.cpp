/*
 * Tests how a channel's peak sample becomes a meter level, and how ComputeAudioLevels turns a
 * planar NDI audio frame into a chunk it owns plus one level per channel. The chunk's samples are
 * packed channel after channel with no gap, whatever the stride of the source. Channels past
 * kMaxAudioChannels are dropped, and a frame with no samples or no channels gives no chunk. Every
 * test frees the chunk's samples with FreeSamples.
 */
#include "AudioLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using multiviewer::AudioFrame;
using multiviewer::AudioLevelOfPeak;
using multiviewer::ComputeAudioLevels;

TEST(AudioLevels, PeakMapsToMeterLevel)
{
    struct Case
    {
        float peak;
        float level;
    };
    // The cases fit level = (dB + 60) / 80, clamped to [0, 1]: 0 dB gives 60/80 = 0.75 and -20 dB
    // gives 40/80 = 0.5.
    const Case cases[] = {
        {1.0f, 0.75f},    // 0 dB
        {0.1f, 0.5f},     // -20 dB
        {10.0f, 1.0f},    // +20 dB
        {1000.0f, 1.0f},  // above +20 dB is clamped
        {0.001f, 0.0f},   // -60 dB
        {0.0001f, 0.0f},  // below -60 dB is clamped
        {0.0f, 0.0f},     // silence
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AudioLevelOfPeak(c.peak), c.level, 1e-5f) << "peak " << c.peak;
}

namespace
{

// Planar audio of `channels` channels whose channel c holds `value(c, i)`, laid out with the
// given stride in floats.
struct ReceivedAudio
{
    // Every float starts at 99.0, so the gap between channels, from sample count up to stride,
    // keeps that value and would show up if it were copied or metered.
    ReceivedAudio(int channels, int samples, int strideFloats, float (*value)(int, int))
        : data(static_cast<size_t>(channels) * strideFloats, 99.0f)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                data[static_cast<size_t>(c) * strideFloats + i] = value(c, i);
        frame.sample_rate = 48000;
        frame.no_channels = channels;
        frame.no_samples = samples;
        // The frame points into this object's own data, so it is valid only while this object
        // lives.
        frame.p_data = reinterpret_cast<uint8_t*>(data.data());
        // The stride is given in bytes: 1700 floats become 6800 bytes.
        frame.channel_stride_in_bytes = strideFloats * static_cast<int>(sizeof(float));
        frame.timestamp = 1234;
    }
    std::vector<float> data;
    NDIlib_audio_frame_v3_t frame;
};

}  // namespace

TEST(AudioLevels, ChunkCopiesSamplesAndMetersEachChannel)
{
    // Peaks 1.0 (a negative sample) and 0.1 on 1600 samples; the stride leaves a gap of
    // 99.0 values between channels that must neither be copied nor metered.
    const ReceivedAudio received(2, 1600, 1700, [](int c, int i) {
        if (i == 700)
            return c == 0 ? -1.0f : 0.1f;
        return 0.01f;
    });
    AudioFrame chunk;
    std::vector<float> levels;
    ASSERT_TRUE(ComputeAudioLevels(received.frame, chunk, levels));

    ASSERT_EQ(levels.size(), 2u);
    // The peak is taken by magnitude: the sample -1.0 counts as a peak of 1.0, which gives 0.75.
    EXPECT_NEAR(levels[0], 0.75f, 1e-5f);
    EXPECT_NEAR(levels[1], 0.5f, 1e-5f);
    EXPECT_EQ(chunk.SamplesPerChannel, 1600);
    EXPECT_EQ(chunk.SampleRate, 48000);
    EXPECT_EQ(chunk.Channels, 2);
    EXPECT_EQ(chunk.BitsPerSample, 32);
    EXPECT_EQ(chunk.SampleFormat, 8);
    EXPECT_EQ(chunk.Timestamp, 1234);
    EXPECT_GT(chunk.CaptureTime, 0);
    // Channel 1 starts at 1600, not at the source stride of 1700, because the chunk packs channels
    // without a gap.
    EXPECT_EQ(chunk.Samples[700], -1.0f);
    EXPECT_EQ(chunk.Samples[1600 + 700], 0.1f);
    EXPECT_EQ(chunk.Samples[1600 + 1599], 0.01f);
    // The chunk owns its samples and must free them.
    chunk.FreeSamples();
}

TEST(AudioLevels, SilenceGivesZeroLevel)
{
    const ReceivedAudio received(1, 1600, 1600, [](int, int) { return 0.0f; });
    AudioFrame chunk;
    std::vector<float> levels;
    ASSERT_TRUE(ComputeAudioLevels(received.frame, chunk, levels));
    EXPECT_EQ(levels, std::vector<float>{0.0f});
    chunk.FreeSamples();
}

TEST(AudioLevels, ChannelsBeyondTheRoutableOnesAreDropped)
{
    const int channels = multiviewer::kMaxAudioChannels + 8;
    const ReceivedAudio received(channels, 16, 16, [](int c, int) { return c * 0.01f; });
    AudioFrame chunk;
    std::vector<float> levels;
    ASSERT_TRUE(ComputeAudioLevels(received.frame, chunk, levels));
    EXPECT_EQ(chunk.Channels, multiviewer::kMaxAudioChannels);
    EXPECT_EQ(levels.size(), static_cast<size_t>(multiviewer::kMaxAudioChannels));
    // Channel c holds c * 0.01, so 0.31 is channel 31's value; this expects kMaxAudioChannels to
    // be 32.
    EXPECT_EQ(chunk.Samples[(multiviewer::kMaxAudioChannels - 1) * 16], 0.31f);
    chunk.FreeSamples();
}

TEST(AudioLevels, FrameWithoutSamplesMakesNoChunk)
{
    NDIlib_audio_frame_v3_t empty;
    empty.no_samples = 0;
    AudioFrame chunk;
    std::vector<float> levels{0.5f};
    EXPECT_FALSE(ComputeAudioLevels(empty, chunk, levels));
    // A frame that is refused leaves the chunk's samples null.
    EXPECT_EQ(chunk.Samples, nullptr);

    float sample = 1.0f;
    NDIlib_audio_frame_v3_t noChannels;
    noChannels.no_samples = 1;
    noChannels.no_channels = 0;
    noChannels.p_data = reinterpret_cast<uint8_t*>(&sample);
    // Samples are present but there are no channels, which is refused as well.
    EXPECT_FALSE(ComputeAudioLevels(noChannels, chunk, levels));
    EXPECT_EQ(chunk.Samples, nullptr);
}
