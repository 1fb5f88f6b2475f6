#pragma once
// Records that the GPU compositor copies byte for byte into device memory for its overlay
// kernels. Host and device code include this one definition, so their layouts are asserted here:
// a field that moves would make the kernels read the wrong bytes.

#include <cstddef>
#include <cstdint>

#include "VevizerorLayout.h"

namespace multiviewer
{

// A GPU picture has at most this many tiles, each with one label image.
inline constexpr int kMaxGpuTiles = 16;
// Channel-number images "1" to "32"; meters show at most this many channels.
inline constexpr int kChannelGlyphCount = 32;

// The tally border of one tile.
struct TallyInfo
{
    int32_t width;  // border width in pixels; 0 when the tally indicator is off
    int32_t state;  // bit 1 on program, bit 0 on preview
};

// One label image: a name, a clock, a channel number or the frame-rate text.
struct SourceNameInfo
{
    int32_t width;  // image rows are exactly width pixels apart
    int32_t height;
    uint8_t changed;  // re-rendered this tick: the compositor uploads it
    uint8_t isClock;  // copied whole into the tile's centre, never drawn as a name
    uint8_t visible;  // the name box is drawn
};

// One lit meter bar with its channel number below it.
struct AudioMeterBarInfo
{
    int32_t x;  // left column in the picture
    int32_t y;  // top row of the lit part
    int32_t width;
    float level;  // carried for whoever reads the table; the kernel uses height
    int32_t height;
    int32_t fullHeight;  // height of a bar at level 1; always above 0
    int32_t channel;     // from 0; selects the channel-number image
};

static_assert(sizeof(Rectangle) == 16 && offsetof(Rectangle, x2) == 8 && offsetof(Rectangle, y2) == 12);
static_assert(sizeof(TallyInfo) == 8 && offsetof(TallyInfo, state) == 4);
static_assert(sizeof(SourceNameInfo) == 12 && offsetof(SourceNameInfo, changed) == 8 &&
              offsetof(SourceNameInfo, isClock) == 9 && offsetof(SourceNameInfo, visible) == 10);
static_assert(sizeof(AudioMeterBarInfo) == 28 && offsetof(AudioMeterBarInfo, level) == 12 &&
              offsetof(AudioMeterBarInfo, height) == 16 && offsetof(AudioMeterBarInfo, fullHeight) == 20 &&
              offsetof(AudioMeterBarInfo, channel) == 24);

}  // namespace multiviewer
