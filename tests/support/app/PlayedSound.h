// What SDL's disk audio driver played (PlayedSamples), for the tests that monitor sound: stereo
// samples at 48 kHz, and the levels of the test source's tones in them (ndi-testsrc sounds
// channel c at 250 Hz x (c + 1)).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "PlayedSamples.h"

namespace multiviewer
{

// Level in dB full scale of one frequency on one side (0 left, 1 right) of a window of stereo
// samples.
double ToneDb(const std::vector<float>& samples, size_t firstFrame, size_t frames, int side, double frequency);

// Levels of the tones on both sides over the last second of the file, in windows of 20 ms (whole
// periods of every tone). The device's queue may skip a block now and then, and a window across
// the seam reads low: a tone's level is its highest over the windows, and a tone that is absent
// stays low in most of them (its median).
inline constexpr double kTones[3] = {250.0, 500.0, 1000.0};
struct ToneLevels
{
    double present[2][3];  // side, tone
    double median[2][3];
};
// Nothing until the file holds two seconds: the first second holds the start-up.
std::optional<ToneLevels> LastSecondLevels(const std::vector<float>& samples);

// The loudest sample of one side over the last second, in dB full scale (-240 for silence).
double LastSecondPeakDb(const std::vector<float>& samples, int side);

}  // namespace multiviewer
