/*
 * Fills, shades and outlines rectangles in packed 4:2:2 pictures, and blends glyph coverage into
 * them or into 4-byte images. Small anonymous helpers find a row, a pixel's luma byte and its
 * pair's chroma bytes. The exported drawers build on FillRow, which writes whole pairs where it
 * can. Drawers that keep corners save the corner pixels or pairs before drawing and write them
 * back afterwards, so the save must read the picture before anything is drawn.
 */
#include "DrawingHelpers.h"

#include <algorithm>
#include <cstddef>

namespace multiviewer
{
namespace
{

struct Point
{
    unsigned x;
    unsigned y;
};

// Multiplying in ptrdiff_t keeps y times the row stride from being computed in unsigned or int
// arithmetic.
std::uint8_t* Row(const AVPicture& picture, unsigned y)
{
    return picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0];
}

// Writes the pixel's Y and the Cb and Cr of its whole pair, so the other pixel of the pair takes
// the new chroma too; for x = 5, Y goes to byte 10 and the chroma to bytes 9 and 11.
void SetPixel(std::uint8_t* row, unsigned x, const Colour3& colour)
{
    row[2 * static_cast<std::size_t>(x)] = colour[0];
    std::uint8_t* pair = row + 4 * static_cast<std::size_t>(x / 2);
    pair[1] = colour[1];
    pair[3] = colour[2];
}

Colour3 GetPixel(const std::uint8_t* row, unsigned x)
{
    const std::uint8_t* pair = row + 4 * static_cast<std::size_t>(x / 2);
    return {row[2 * static_cast<std::size_t>(x)], pair[1], pair[3]};
}

std::uint8_t* PairOf(const AVPicture& picture, Point p)
{
    return Row(picture, p.y) + 4 * static_cast<std::size_t>(p.x / 2);
}

// With w or h of 0 the far edge falls back to x or y instead of going below it.
std::array<Point, 4> Corners(unsigned x, unsigned y, unsigned w, unsigned h)
{
    const unsigned right = x + (w == 0 ? 0 : w - 1);
    const unsigned bottom = y + (h == 0 ? 0 : h - 1);
    return {Point{x, y}, Point{x, bottom}, Point{right, bottom}, Point{right, y}};
}

// For x = 3, w = 4: pixel 3 is written alone because it is the second of its pair, pixels 4 and 5
// are written as one pair, and pixel 6 is written alone as the remainder.
void FillRow(std::uint8_t* row, unsigned x, unsigned w, const Colour3& colour)
{
    unsigned column = x;
    const unsigned end = x + w;
    if (column % 2 != 0 && column < end)
    {
        SetPixel(row, column++, colour);
    }
    // Whole pairs at once: Y0 Cb Y1 Cr.
    for (; column + 1 < end; column += 2)
    {
        std::uint8_t* pair = row + 2 * static_cast<std::size_t>(column);
        pair[0] = colour[0];
        pair[1] = colour[1];
        pair[2] = colour[0];
        pair[3] = colour[2];
    }
    if (column < end)
    {
        SetPixel(row, column, colour);
    }
}

// Truncates toward zero: old 100, colour 200 and alpha 0.5 give 150.
std::uint8_t BlendByte(std::uint8_t old, std::uint8_t colour, float alpha)
{
    return static_cast<std::uint8_t>(old * (1 - alpha) + colour * alpha);
}

// Runs draw over the rectangle; with keepCorners the four corner pixels keep their values.
template <typename Draw>
void WithCornersKept(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, bool keepCorners,
                     Draw draw)
{
    CornerStore corners{};
    if (keepCorners)
    {
        SaveCorners422(picture, x, y, w, h, corners);
    }
    draw();
    if (keepCorners)
    {
        // The restore goes through SetPixel, so each corner's pair also gets the corner's saved
        // chroma back, overwriting what draw wrote for the neighbouring pixel's chroma.
        RestoreCorners422(picture, x, y, w, h, corners);
    }
}

// Calls blend(row bytes, picture column, coverage 0..1) for every bitmap pixel that lands
// inside the clip rectangle when the bitmap's top-left is at (x, y). Only 8-bit grey bitmaps
// with whole rows are blended.
template <typename Blend>
void ForEachCoveredPixel(const AVPicture& picture, const FT_Bitmap& bitmap, int x, int y, const ClipRect& clip,
                         Blend blend)
{
    // Bitmaps in another pixel mode, without a buffer, or with a pitch smaller than their width (a
    // negative pitch included) are skipped whole.
    if (bitmap.buffer == nullptr || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY ||
        bitmap.pitch < static_cast<int>(bitmap.width))
    {
        return;
    }
    const long long rows = bitmap.rows, width = bitmap.width;
    // The clip edges are moved into bitmap coordinates in long long, then clamped to the bitmap;
    // for example, y = -3 with clip.top = 0 starts at bitmap row 3, which lands on picture row 0.
    const auto firstRow = static_cast<int>(std::clamp<long long>(clip.top - static_cast<long long>(y), 0, rows));
    const auto endRow = static_cast<int>(std::clamp<long long>(clip.bottom - static_cast<long long>(y), 0, rows));
    const auto firstColumn = static_cast<int>(std::clamp<long long>(clip.left - static_cast<long long>(x), 0, width));
    const auto endColumn = static_cast<int>(std::clamp<long long>(clip.right - static_cast<long long>(x), 0, width));
    for (int r = firstRow; r < endRow; ++r)
    {
        std::uint8_t* row = Row(picture, static_cast<unsigned>(y + r));
        const unsigned char* coverage = bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch;
        for (int c = firstColumn; c < endColumn; ++c)
        {
            blend(row, static_cast<std::size_t>(x + c), coverage[c] / 255.0f);
        }
    }
}

}  // namespace

void FillRect422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, const Colour3& colour,
                 bool keepCorners)
{
    if (w == 0 || h == 0)
    {
        return;
    }
    WithCornersKept(picture, x, y, w, h, keepCorners, [&] {
        for (unsigned row = y; row < y + h; ++row)
        {
            FillRow(Row(picture, row), x, w, colour);
        }
    });
}

void DrawMeterBar422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h,
                     const std::vector<Colour3>& gradient, int fullHeight, bool keepCorners)
{
    // Nothing is drawn without colours or without a positive full scale, which also keeps the
    // division and modulo below away from zero.
    if (w == 0 || h == 0 || gradient.empty() || fullHeight <= 0)
    {
        return;
    }
    // Whole pairs are saved rather than single pixels, so each corner's pair keeps both its Y
    // values and its shared chroma.
    CornerPairStore pairs{};
    if (keepCorners)
    {
        SaveCornerPairs422(picture, x, y, w, h, pairs);
    }
    const long long last = static_cast<long long>(gradient.size()) - 1;
    // Row j takes entry last * (h - j) / fullHeight. Going down a row takes `last` off the
    // dividend, so quotient and remainder are carried from row to row instead of divided anew.
    long long quotient = last * h / fullHeight;
    long long remainder = last * h % fullHeight;
    // Worked example: 5 entries (last 4), h = 10 and fullHeight = 10 start at quotient 4,
    // remainder 0; after row 0 the remainder is -4, borrows to 6 and quotient 3, which matches 4 *
    // 9 / 10 = 3 for row 1.
    for (unsigned j = 0; j < h; ++j)
    {
        // A bar taller than the full scale (a level above 1) stays at the top colour.
        const long long entry = std::min(last, quotient);
        FillRow(Row(picture, y + j), x, w, gradient[static_cast<std::size_t>(entry)]);
        remainder -= last;
        // Each borrow brings the remainder back into 0..fullHeight-1, so the quotient stays equal
        // to last * (h - j) / fullHeight and is never below 0.
        while (remainder < 0)
        {
            remainder += fullHeight;
            --quotient;
        }
    }
    if (keepCorners)
    {
        RestoreCornerPairs422(picture, x, y, w, h, pairs);
    }
}

void FillGradient422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, const Colour3& a,
                     const Colour3& b, int steps, bool keepCorners)
{
    // A steps of 0 returns before the division by steps below.
    if (w == 0 || h == 0 || steps == 0)
    {
        return;
    }
    WithCornersKept(picture, x, y, w, h, keepCorners, [&] {
        for (unsigned j = 0; j < h; ++j)
        {
            Colour3 colour{};
            for (std::size_t k = 0; k < 3; ++k)
            {
                // For a = 0, b = 100 and steps = h = 4 the rows get 100, 75, 50 and 25; when h - j
                // exceeds steps the value goes past b and is held in 0..255 by the clamp.
                const double value = a[k] + (static_cast<double>(b[k]) - a[k]) / steps * (h - j);
                colour[k] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
            }
            FillRow(Row(picture, y + j), x, w, colour);
        }
    });
}

void BlendRect422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, const Colour3& colour,
                  float alpha, bool keepCorners)
{
    // Fewer than two columns give w / 2 = 0 whole pairs, so nothing is blended.
    if (w < 2 || h == 0)
    {
        return;
    }
    // Every old value of each component blended once, so the rows only look results up. Byte i
    // of a row is Y when even, Cb at 4k + 1 and Cr at 4k + 3.
    std::array<std::array<std::uint8_t, 256>, 3> blended{};
    for (std::size_t k = 0; k < 3; ++k)
    {
        for (int old = 0; old < 256; ++old)
        {
            blended[k][static_cast<std::size_t>(old)] = BlendByte(static_cast<std::uint8_t>(old), colour[k], alpha);
        }
    }
    // Maps a byte's offset within its 4-byte pair to its component's table: Y, Cb, Y, Cr.
    const std::array<const std::array<std::uint8_t, 256>*, 4> byPosition{&blended[0], &blended[1], &blended[0],
                                                                         &blended[2]};
    // The range runs over 4 * (w / 2) bytes starting at x's Y byte; for x = 1, w = 4 that is bytes
    // 2 to 9, which covers pair 0's Y1 and Cr, all of pair 1, and pair 2's Y0 and Cb.
    const std::size_t begin = 2 * static_cast<std::size_t>(x);
    const std::size_t end = begin + 4 * static_cast<std::size_t>(w / 2);
    WithCornersKept(picture, x, y, w, h, keepCorners, [&] {
        for (unsigned row = y; row < y + h; ++row)
        {
            std::uint8_t* bytes = Row(picture, row);
            std::size_t i = begin;
            // Leading bytes up to a 4-byte boundary, present only when x is odd.
            for (; i < end && i % 4 != 0; ++i)
            {
                bytes[i] = (*byPosition[i % 4])[bytes[i]];
            }
            // Aligned pairs index the tables directly, without the position lookup.
            for (; i + 3 < end; i += 4)
            {
                bytes[i] = blended[0][bytes[i]];
                bytes[i + 1] = blended[1][bytes[i + 1]];
                bytes[i + 2] = blended[0][bytes[i + 2]];
                bytes[i + 3] = blended[2][bytes[i + 3]];
            }
            // Trailing bytes left over because the range began in the middle of a pair.
            for (; i < end; ++i)
            {
                bytes[i] = (*byPosition[i % 4])[bytes[i]];
            }
        }
    });
}

void BlendGlyph422(const AVPicture& picture, const FT_Bitmap& bitmap, int x, int y, const ClipRect& clip,
                   const Colour3& colour)
{
    ForEachCoveredPixel(picture, bitmap, x, y, clip, [&](std::uint8_t* row, std::size_t column, float a) {
        // No coverage leaves the pixel exactly as it is and full coverage
        // gives exactly the colour; most of a glyph's box is one or the other.
        if (a == 0.0f)
        {
            return;
        }
        if (a == 1.0f)
        {
            SetPixel(row, static_cast<unsigned>(column), colour);
            return;
        }
        std::uint8_t* pair = row + 4 * (column / 2);
        row[2 * column] = BlendByte(row[2 * column], colour[0], a);
        pair[1] = BlendByte(pair[1], colour[1], a);
        pair[3] = BlendByte(pair[3], colour[2], a);
    });
}

void BlendGlyphRgba(const AVPicture& image, const FT_Bitmap& bitmap, int x, int y, const ClipRect& clip,
                    const Colour3& colour)
{
    ForEachCoveredPixel(image, bitmap, x, y, clip, [&](std::uint8_t* row, std::size_t column, float a) {
        // Four bytes per pixel; the first three are mixed with the colour, weighted by coverage.
        std::uint8_t* pixel = row + 4 * column;
        for (std::size_t k = 0; k < 3; ++k)
        {
            const int value = static_cast<int>(colour[k] * a + pixel[k] * (1 - a));
            pixel[k] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        }
        // Alpha is set to opaque for every pixel visited inside the clip, including those with
        // zero coverage.
        pixel[3] = 255;
    });
}

void DrawRectOutline422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, const Colour3& colour,
                        bool handleCorners, bool paintCorners)
{
    if (w == 0 || h == 0)
    {
        return;
    }
    // Corners are saved only when they keep their old values; painted corners need no saved copy.
    CornerStore corners{};
    if (handleCorners && !paintCorners)
    {
        SaveCorners422(picture, x, y, w, h, corners);
    }
    // Top and bottom rows first, then the left and right columns; with h = 1 both rows are the
    // same row, and with w = 1 both columns are the same column.
    FillRow(Row(picture, y), x, w, colour);
    FillRow(Row(picture, y + h - 1), x, w, colour);
    for (unsigned row = y; row < y + h; ++row)
    {
        SetPixel(Row(picture, row), x, colour);
        SetPixel(Row(picture, row), x + w - 1, colour);
    }
    if (handleCorners)
    {
        if (paintCorners)
        {
            // The fill replaces the zeroed store, so the restore below paints every corner with
            // this value.
            corners.fill(Colour3{0, 128, 128});
        }
        RestoreCorners422(picture, x, y, w, h, corners);
    }
}

void SaveCorners422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h, CornerStore& store)
{
    const std::array<Point, 4> corners = Corners(x, y, w, h);
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        store[i] = GetPixel(Row(picture, corners[i].y), corners[i].x);
    }
}

void RestoreCorners422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h,
                       const CornerStore& store)
{
    const std::array<Point, 4> corners = Corners(x, y, w, h);
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        SetPixel(Row(picture, corners[i].y), corners[i].x, store[i]);
    }
}

void SaveCornerPairs422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h,
                        CornerPairStore& store)
{
    const std::array<Point, 4> corners = Corners(x, y, w, h);
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const std::uint8_t* pair = PairOf(picture, corners[i]);
        // The bytes are kept in the order Cb, Y0, Cr, Y1, and the restore below puts them back in
        // picture order.
        store[i] = {pair[1], pair[0], pair[3], pair[2]};
    }
}

void RestoreCornerPairs422(const AVPicture& picture, unsigned x, unsigned y, unsigned w, unsigned h,
                           const CornerPairStore& store)
{
    const std::array<Point, 4> corners = Corners(x, y, w, h);
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        // All four bytes of each pair are written back, so both pixels and their shared chroma
        // return to their saved values.
        std::uint8_t* pair = PairOf(picture, corners[i]);
        pair[0] = store[i][1];
        pair[1] = store[i][0];
        pair[2] = store[i][3];
        pair[3] = store[i][2];
    }
}

}  // namespace multiviewer
