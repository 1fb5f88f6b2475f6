#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace multiviewer
{

// One output format of a multiview.
struct ResolutionPreset
{
    std::string Name;
    int32_t Width;
    int32_t Height;
    int32_t FrameRateN;
    int32_t FrameRateD;
};

constexpr int ResolutionPresetCount = 24;
// Row used when a stored index lies outside the table: the format of a new multiview.
constexpr int DefaultResolutionIndex = 13;

extern const std::array<ResolutionPreset, ResolutionPresetCount> ResolutionPresets;

// The preset at index. An index outside 0..23 (a hand-edited file) gives the default row
// "1080p30" rather than reading outside the table.
const ResolutionPreset& GetResolutionPreset(int index);

}  // namespace multiviewer
