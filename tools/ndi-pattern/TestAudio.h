// Test sound: one sine per channel (channel c at 250 Hz x (c + 1)) at a level of its own, whose
// samples are a function of their position in the stream, so a receiver that knows where a
// chunk starts can rebuild it exactly. Chunks carry that position in their metadata.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ndi_pattern
{

struct AudioSettings
{
    int sampleRate = 48000;
    std::vector<double> levelsDb{-20.0, -20.0};  // one per channel, in dB full scale
};

// Parses "-20,-6,0": one level per channel.
std::optional<std::vector<double>> ParseLevels(const std::string& text);

double ChannelFrequency(int channel);

// Planar samples (channel after channel) of the chunk that starts at firstSample.
std::vector<float> MakeAudioChunk(const AudioSettings& settings, int64_t firstSample, int samples);

// The metadata that marks a chunk's position, and its reading.
std::string AudioPositionMetadata(int64_t firstSample);
std::optional<int64_t> ReadAudioPosition(const char* metadata);

// Peak level of one channel in dB full scale (-inf for silence).
double PeakDb(const float* samples, int count);

}  // namespace ndi_pattern
