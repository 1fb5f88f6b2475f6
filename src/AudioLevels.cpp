/*
 * Turns a received chunk of planar float audio into a chunk this program owns, plus one meter
 * level per channel, and copies such chunks. Samples are stored channel after channel with no gaps
 * between them.
 */
#include "AudioLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace multiviewer
{

float AudioLevelOfPeak(float peak)
{
    float decibels = 20.0f * std::log10(peak);
    if (decibels > 20.0f)
        decibels = 20.0f;
    else if (!(decibels > -60.0f))  // also silence (-inf) and a non-number
        decibels = -60.0f;
    // For example, a peak of 0.1 is -20 dB, which gives (-20 - 20) * 0.0125 + 1 = 0.5.
    return (decibels - 20.0f) * 0.0125f + 1.0f;
}

bool ComputeAudioLevels(const NDIlib_audio_frame_v3_t& received, AudioFrame& chunk, std::vector<float>& levels)
{
    if (received.p_data == nullptr || received.no_samples <= 0 || received.no_channels <= 0)
        return false;
    const int channels = std::min(received.no_channels, kMaxAudioChannels);
    const size_t samples = static_cast<size_t>(received.no_samples);
    // The stride between channels is counted in floats and is never less than one channel's
    // samples. With 480 samples, a stride of 0 bytes gives 480, and 2048 bytes gives 512.
    const size_t sourceStride =
        std::max(samples, static_cast<size_t>(std::max(received.channel_stride_in_bytes, 0)) / sizeof(float));

    chunk = AudioFrame{};
    chunk.SamplesPerChannel = received.no_samples;
    chunk.SampleRate = received.sample_rate;
    chunk.Channels = channels;
    // The caller owns this buffer and frees it through the chunk.
    chunk.Samples = new float[samples * static_cast<size_t>(channels)];
    chunk.CaptureTime = NowIn100nsTicks();
    chunk.Timestamp = received.timestamp;

    levels.assign(static_cast<size_t>(channels), 0.0f);
    const auto* source = reinterpret_cast<const float*>(received.p_data);
    for (int c = 0; c < channels; ++c)
    {
        const float* in = source + static_cast<size_t>(c) * sourceStride;
        float* out = chunk.Samples + static_cast<size_t>(c) * samples;
        // Channel c is copied to c * samples in the chunk, which drops the source's padding
        // between channels.
        std::memcpy(out, in, samples * sizeof(float));
        float peak = 0.0f;
        for (size_t i = 0; i < samples; ++i)
            peak = std::max(peak, std::fabs(out[i]));
        levels[static_cast<size_t>(c)] = AudioLevelOfPeak(peak);
    }
    return true;
}

AudioFrame CopyAudioFrame(const AudioFrame& chunk)
{
    // The member copy shares the sample pointer, so the copy gets a buffer of its own and each can
    // be freed apart.
    AudioFrame copy = chunk;
    const size_t count = static_cast<size_t>(chunk.SamplesPerChannel) * static_cast<size_t>(chunk.Channels);
    copy.Samples = new float[count];
    std::memcpy(copy.Samples, chunk.Samples, count * sizeof(float));
    return copy;
}

}  // namespace multiviewer
