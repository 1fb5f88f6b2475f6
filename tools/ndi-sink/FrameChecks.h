// What ndi-sink counts and checks in the frames it receives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NDIlib.h"
#include "TestAudio.h"
#include "TestPattern.h"

namespace ndi_sink
{

struct VideoTally
{
    int frames = 0;
    int withoutNumbers = 0;  // frames whose source does not say they carry a number
    int unnumbered = 0;      // frames that carry a number that cannot be read
    int outOfOrder = 0;  // numbers not above the previous one
    int skipped = 0;     // numbers missing between consecutive frames
    int mismatches = 0;  // frames that differ from the rebuilt picture
    std::optional<uint32_t> firstNumber, lastNumber;
    NDIlib_video_frame_v2_t lastFormat;
};

struct AudioTally
{
    int chunks = 0;
    int mismatches = 0;    // chunks that differ from the rebuilt sound
    int unpositioned = 0;  // chunks without position metadata while verifying
    int sampleRate = 0;
    int channels = 0;
    std::vector<double> peakDb;  // the loudest peak of each channel so far
};

// Counts the frame and, when it says it carries one, checks its number; with a pattern, compares
// it byte for byte.
void CheckVideo(const NDIlib_video_frame_v2_t& frame, const std::optional<ndi_pattern::PatternSettings>& pattern,
                VideoTally& tally);

// Counts the chunk and its peaks; with levels, compares it with the rebuilt sound.
void CheckAudio(const NDIlib_audio_frame_v3_t& frame, const std::optional<std::vector<double>>& levels,
                AudioTally& tally);

std::string FourCCText(uint32_t fourCC);

}  // namespace ndi_sink
