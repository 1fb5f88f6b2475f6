#pragma once

#include <vector>

#include <NDIlib.h>

#include "Frames.h"

namespace multiviewer
{

// Channels beyond this are dropped from received audio: the audio routing addresses input
// channels by the bits of a 32-bit mask.
constexpr int kMaxAudioChannels = 32;

// Meter level of a channel peak: 20 log10(peak) dB clamped to -60..+20 and mapped linearly to
// 0..1, so -60 dB (and silence) gives 0, 0 dB gives 0.75 and +20 dB gives 1.
float AudioLevelOfPeak(float peak);

// From a received chunk of planar float audio: a chunk of our own (a copy of the samples of at
// most kMaxAudioChannels channels, captured now) and one meter level per copied channel. False,
// with nothing made, for a frame without samples.
bool ComputeAudioLevels(const NDIlib_audio_frame_v3_t& received, AudioFrame& chunk, std::vector<float>& levels);

// A copy of the chunk with samples of its own.
AudioFrame CopyAudioFrame(const AudioFrame& chunk);

}  // namespace multiviewer
