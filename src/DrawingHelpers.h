#pragma once
// Drawing into packed 4:2:2 pictures (Y0 Cb Y1 Cr: for pixel k of a row, Y at byte 2k, the Cb
// and Cr of its pair at 4(k/2) + 1 and 4(k/2) + 3) and glyph blending into 4-byte images.
// Writing a pixel's colour also sets the chroma that it shares with the other pixel of its
// pair. Every helper writes only inside the rectangle it is given (the glyph blends only
// inside their clip rectangle); callers pass rectangles inside the picture.

#include <array>
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "AvPicture.h"

namespace multiviewer
{

// (Y, Cb, Cr) for 4:2:2 pictures; the first three bytes of a pixel for 4-byte images.
using Colour3 = std::array<std::uint8_t, 3>;

// Left, top, right, bottom; right and bottom are exclusive.
struct ClipRect
{
    int left;
    int top;
    int right;
    int bottom;
};

// Corners of a rectangle in the order top-left, bottom-left, bottom-right, top-right.
using CornerStore = std::array<Colour3, 4>;
// The pixel pairs holding those corners, each as (Cb, Y0, Cr, Y1).
using CornerPairStore = std::array<std::array<std::uint8_t, 4>, 4>;

void FillRect422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, const Colour3& colour,
                 bool keepCorners);

// Audio-meter bar: row j takes gradient[(entries - 1) * (h - j) / fullHeight], so each row's
// colour follows its height on the full scale (entries beyond the last are clamped). With
// keepCorners the four pixel pairs at the corners keep the picture underneath.
void DrawMeterBar422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h,
                     const std::vector<Colour3>& gradient, int fullHeight, bool keepCorners);

// Row j gets a + (b - a) / steps * (h - j) per component (top row b when steps = h), clamped
// to a byte. Nothing is drawn for steps = 0.
void FillGradient422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, const Colour3& a,
                     const Colour3& b, int steps, bool keepCorners);

// Each byte of the w / 2 whole pixel pairs from x becomes old * (1 - alpha) + colour * alpha,
// truncated; an odd w leaves the last column alone.
void BlendRect422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, const Colour3& colour,
                  float alpha, bool keepCorners);

// Blends an 8-bit grey glyph bitmap (coverage 0 transparent, 255 opaque) with its top-left at
// (x, y). In 4:2:2 each covered pixel blends its Y and its pair's chroma, so a pair's chroma
// is blended once per pixel. In a 4-byte image the first three bytes are blended and the
// fourth becomes 255 under the whole bitmap.
void BlendGlyph422(const AVPicture& picture, const FT_Bitmap& bitmap, int x, int y, const ClipRect& clip,
                   const Colour3& colour);
void BlendGlyphRgba(const AVPicture& image, const FT_Bitmap& bitmap, int x, int y, const ClipRect& clip,
                    const Colour3& colour);

// One-pixel outline. With handleCorners alone the four corner pixels keep their old values;
// with handleCorners and paintCorners they become (0, 128, 128); otherwise they take the
// outline colour.
void DrawRectOutline422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, const Colour3& colour,
                        bool handleCorners, bool paintCorners);

// The far corners are x + w - 1 and y + h - 1, or x and y when w or h is 0.
void SaveCorners422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, CornerStore& store);
void RestoreCorners422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h,
                       const CornerStore& store);
void SaveCornerPairs422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h,
                        CornerPairStore& store);
void RestoreCornerPairs422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h,
                           const CornerPairStore& store);

}  // namespace multiviewer
