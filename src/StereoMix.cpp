/*
 * Sums the routed channels of a planar float chunk into every other value of a new interleaved
 * stereo buffer, then scales the whole buffer down once.
 */
#include "StereoMix.h"

#include <algorithm>

namespace multiviewer
{
namespace
{

constexpr int kMaskBits = 32;
constexpr float kMonitorAttenuation = 10.0f;

// Adds every channel of the mask into one side of the interleaved output.
void AddChannels(const AudioFrame& chunk, int channels, uint32_t mask, float* side, int samples)
{
    // Channel c's plane starts c * samples values in, so with 480 samples channel 2 begins at
    // value 960. side points at its first stereo value, hence the stride of 2.
    for (int c = 0; c < channels; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        const float* input = chunk.Samples + static_cast<size_t>(c) * static_cast<size_t>(samples);
        for (int s = 0; s < samples; ++s)
            side[2 * static_cast<size_t>(s)] += input[s];
    }
}

}  // namespace

AudioFrame MixToStereo(const AudioFrame& chunk, AudioRoute route)
{
    AudioFrame stereo;
    // A negative sample count becomes 0, which gives an empty buffer.
    stereo.SamplesPerChannel = std::max(chunk.SamplesPerChannel, 0);
    stereo.SampleRate = chunk.SampleRate;
    stereo.SampleFormat = AudioFrame::kInterleavedFloatFormat;
    stereo.Channels = 2;
    stereo.CaptureTime = chunk.CaptureTime;
    stereo.Timestamp = chunk.Timestamp;
    const size_t values = 2 * static_cast<size_t>(stereo.SamplesPerChannel);
    // The zero-initialised buffer is what makes unrouted sides and chunks without samples silent.
    stereo.Samples = new float[values]();
    if (chunk.Samples)
    {
        // Capped at 32 because shifting 1u by 32 or more is undefined.
        const int channels = std::clamp(chunk.Channels, 0, kMaskBits);
        AddChannels(chunk, channels, route.Left, stereo.Samples, stereo.SamplesPerChannel);
        AddChannels(chunk, channels, route.Right, stereo.Samples + 1, stereo.SamplesPerChannel);
    }
    for (size_t i = 0; i < values; ++i)
        stereo.Samples[i] /= kMonitorAttenuation;
    return stereo;
}

}  // namespace multiviewer
