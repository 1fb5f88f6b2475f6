#pragma once

#include <cstdint>

#include "Frames.h"

namespace multiviewer
{

// Which input channels go to each side of a stereo output: bit c stands for input channel c.
struct AudioRoute
{
    uint32_t Left = 1;   // channel 0 to the left by default
    uint32_t Right = 2;  // channel 1 to the right by default

    bool operator==(const AudioRoute&) const = default;
};

// Mixes a planar chunk into interleaved stereo for local listening: every input channel below 32
// whose bit is set in a side's mask adds to that side, and each sum is then divided by 10 (a fixed
// -20 dB). Sums are neither clipped nor normalised. The result has 2 channels, the chunk's rate and
// samples per channel, and owns its samples (FreeSamples); a chunk without samples mixes to silence.
AudioFrame MixToStereo(const AudioFrame& chunk, AudioRoute route);

}  // namespace multiviewer
