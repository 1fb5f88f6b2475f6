/*
 * Holds the fixed table of output formats and a lookup that never reads outside it. Rows run by
 * height (720, 1080, 2160), then by frame rate, and each rate is a numerator over a denominator,
 * so 29.97 is kept exactly as 30000/1001.
 */
#include "ResolutionPresets.h"

namespace multiviewer
{

const std::array<ResolutionPreset, ResolutionPresetCount> ResolutionPresets = {{
    {"720p1", 1280, 720, 1, 1},
    {"720p2", 1280, 720, 2, 1},
    {"720p10", 1280, 720, 10, 1},
    {"720p25", 1280, 720, 25, 1},
    {"720p29.97", 1280, 720, 30000, 1001},
    {"720p30", 1280, 720, 30, 1},
    {"720p50", 1280, 720, 50, 1},
    {"720p60", 1280, 720, 60, 1},
    {"1080p1", 1920, 1080, 1, 1},
    {"1080p2", 1920, 1080, 2, 1},
    {"1080p10", 1920, 1080, 10, 1},
    {"1080p25", 1920, 1080, 25, 1},
    {"1080p29.97", 1920, 1080, 30000, 1001},
    {"1080p30", 1920, 1080, 30, 1},
    {"1080p50", 1920, 1080, 50, 1},
    {"1080p60", 1920, 1080, 60, 1},
    {"2160p1", 3840, 2160, 1, 1},
    {"2160p2", 3840, 2160, 2, 1},
    {"2160p10", 3840, 2160, 10, 1},
    {"2160p25", 3840, 2160, 25, 1},
    {"2160p29.97", 3840, 2160, 30000, 1001},
    {"2160p30", 3840, 2160, 30, 1},
    {"2160p50", 3840, 2160, 50, 1},
    {"2160p60", 3840, 2160, 60, 1},
}};

const ResolutionPreset& GetResolutionPreset(int index)
{
    // Example: a stored index of 24, one past the last row, or -1 both become 13, which is the
    // eighth 1080 row.
    if (index < 0 || index >= ResolutionPresetCount)
        index = DefaultResolutionIndex;
    return ResolutionPresets[static_cast<size_t>(index)];
}

}  // namespace multiviewer
