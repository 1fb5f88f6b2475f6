#pragma once
// The GPU compositor's colour conversions and overlays, each a CUDA kernel started by a launch
// function on a stream. GPU pictures are arrays of uchar4 (R, G, B, A) addressed as row x pitch
// + column with the pitch in pixels; a UYVY picture holds one uchar4 (Cb, Y0, Cr, Y1) per pixel
// pair. Every launch function returns the error of its launch; a launch over nothing (no pairs,
// tiles or bars) starts no kernel and succeeds.

#include <CudaRuntime.h>

#include "KernelRecords.h"
#include "VevizerorLayout.h"

namespace multiviewer
{

// Passed by value into the names kernel: tile i's label image, null where it has none.
struct SourceNameWrapper
{
    const uchar4* images[kMaxGpuTiles];
};

// Passed by value into the meters kernel: the channel-number images "1" to "32", null where one
// is missing.
struct ChannelNoWrapper
{
    const uchar4* images[kChannelGlyphCount];
};

static_assert(sizeof(uchar4) == 4);
static_assert(sizeof(SourceNameWrapper) == kMaxGpuTiles * sizeof(void*));
static_assert(sizeof(ChannelNoWrapper) == kChannelGlyphCount * sizeof(void*));

// UYVY to RGBA with the BT.2020 coefficients in full range: pixels pixels, pixels / 2 pairs.
cudaError_t LaunchConvertUYVYToRGB(cudaStream_t stream, int pixels, const uchar4* source, uchar4* destination);
// RGBA to UYVY, the chroma of each pair from the mean of its two pixels.
cudaError_t LaunchConvertRGBToUYVY(cudaStream_t stream, int pixels, const uchar4* source, uchar4* destination);
// The same over a picture of width x height pixels whose rows lie sourcePitch pixels apart, into
// rows destinationPitch pairs apart, so that padded rows of either picture are honoured.
cudaError_t LaunchConvertRGBToUYVYRows(cudaStream_t stream, int width, int height, const uchar4* source,
                                       int sourcePitch, uchar4* destination, int destinationPitch);

// Each tile's border: its tally rings, or a one-pixel dark ring without active tally, then its
// four corner pixels dark.
cudaError_t LaunchDrawRects(cudaStream_t stream, int tiles, const TallyInfo* tally, const Rectangle* rectangles,
                            uchar4* picture, int pitch);

// The translucent 30-row name strip over each tile's bottom (on its tally border while that is
// active) with the tile's label centred in it; clocks and hidden names are skipped.
cudaError_t LaunchDrawSourceNames(cudaStream_t stream, int tiles, const Rectangle* rectangles,
                                  const SourceNameInfo* infos, const SourceNameWrapper* labels, const TallyInfo* tally,
                                  uchar4* picture, int pitch);

// The lit part of each bar in the meter gradient, and its channel number under it. rows and
// columns are the largest bar height plus glyph height and the largest bar or glyph width.
cudaError_t LaunchDrawAudioMeters(cudaStream_t stream, int bars, int rows, int columns,
                                  const AudioMeterBarInfo* barInfos, const SourceNameInfo* glyphInfos,
                                  const ChannelNoWrapper* glyphs, uchar4* picture, int pitch);

// The frame-rate text on its translucent box in the picture's top-left corner.
cudaError_t LaunchDrawFps(cudaStream_t stream, const SourceNameInfo* info, const uchar4* image, uchar4* picture,
                          int pitch);

}  // namespace multiviewer
