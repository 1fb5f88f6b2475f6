// The audio monitor's stereo mix of one chunk of 16 planar channels of 1600 samples (33 ms at
// 48 kHz), with the default routing (one channel per side) and with every channel routed, side by
// side.
#include <benchmark/benchmark.h>

#include <vector>

#include "StereoMix.h"

namespace
{

constexpr int kChannels = 16;
constexpr int kSamples = 1600;

void StereoMixChunk(benchmark::State& state, multiviewer::AudioRoute route)
{
    std::vector<float> planar(kChannels * kSamples);
    for (size_t i = 0; i < planar.size(); ++i)
        planar[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    multiviewer::AudioFrame chunk;
    chunk.Channels = kChannels;
    chunk.SamplesPerChannel = kSamples;
    chunk.SampleRate = 48000;
    chunk.Samples = planar.data();
    for (auto _ : state)
    {
        multiviewer::AudioFrame stereo = multiviewer::MixToStereo(chunk, route);
        benchmark::DoNotOptimize(stereo.Samples);
        stereo.FreeSamples();
    }
    state.SetItemsProcessed(state.iterations() * kChannels * kSamples);
}

}  // namespace

BENCHMARK_CAPTURE(StereoMixChunk, default_route, multiviewer::AudioRoute{1, 2});
BENCHMARK_CAPTURE(StereoMixChunk, all_channels_routed, multiviewer::AudioRoute{0x00ff, 0xff00});

BENCHMARK_MAIN();
