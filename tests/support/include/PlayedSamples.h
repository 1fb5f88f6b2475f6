// What SDL's disk audio driver played into its file (SDL_DISKAUDIOFILE): 32-bit float samples,
// read back for the tests that play or monitor sound.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "FileText.h"

// The samples of the disk driver's file, interleaved as played.
inline std::vector<float> PlayedSamples(const std::string& file)
{
    const std::string bytes = ReadTextFile(file);
    std::vector<float> samples(bytes.size() / sizeof(float));
    // The device may not have written anything yet: an empty vector has no storage to copy to.
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}
