// What the compositor benchmarks share: the process's CPU time, synthetic source pictures and
// the output's preset and layout.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "ResolutionPresets.h"
#include "Frames.h"

namespace multiviewer::bench
{

// CPU seconds of every thread of this process.
inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A source picture as receivers hand them out (Cb Y0 Cr Y1) with a gradient, so the resize does
// real work.
inline VideoFrame MakeSource(int width, int height, int seed)
{
    VideoFrame frame;
    const int stride = width * 2;
    frame.Pixels = std::shared_ptr<uint8_t[]>(new uint8_t[static_cast<size_t>(stride) * height]);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < stride; ++x)
            frame.Pixels[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(x * 3 + y + seed * 40);
    frame.Order = PixelOrder::CbYCr;
    frame.Width = width;
    frame.Height = height;
    frame.FrameRateN = 60;
    frame.FrameRateD = 1;
    frame.LineStride = stride;
    frame.FrameFormatType = 1;
    frame.CaptureTime = 1;
    return frame;
}

// The index of the output preset, found by its name so that the output is what the table says.
inline int PresetIndex(const std::string& name)
{
    const auto found = std::find_if(ResolutionPresets.begin(), ResolutionPresets.end(),
                                    [&](const ResolutionPreset& preset) { return preset.Name == name; });
    return static_cast<int>(found - ResolutionPresets.begin());
}

// The smallest grid layout with a cell for every source (2x2, 3x3, 4x4).
inline int LayoutFor(int sources)
{
    return sources <= 4 ? 2 : sources <= 9 ? 3 : 4;
}

}  // namespace multiviewer::bench
