// Preview pictures shrunk to the size they are shown at: the reduction of the converted picture
// (a box from half the size down, a sharp cubic above) and the size chosen from what the GUI
// shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PictureReduction.h"
#include "PreviewConversion.h"

namespace multiviewer
{
namespace
{

using Bgra = std::array<uint8_t, 4>;

// A picture of B, G, R, A pixels from a function of the position.
template <class Colour>
std::vector<uint8_t> Picture(int width, int height, Colour colour)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Bgra pixel = colour(x, y);
            std::copy(pixel.begin(), pixel.end(), bytes.begin() + (static_cast<ptrdiff_t>(y) * width + x) * 4);
        }
    return bytes;
}

std::vector<uint8_t> Reduced(const std::vector<uint8_t>& picture, int width, int height, int toWidth, int toHeight)
{
    std::vector<uint8_t> out(static_cast<size_t>(toWidth) * toHeight * 4);
    CPictureReducer().Reduce(picture.data(), width * 4, width, height, out.data(), toWidth * 4, toWidth, toHeight);
    return out;
}

// Along one axis of a reduced picture (its columns, or its rows), the first byte of the pixels
// through its middle.
std::vector<int> MiddleLine(const std::vector<uint8_t>& picture, int width, int height, bool rows)
{
    std::vector<int> line;
    for (int i = 0; i < (rows ? height : width); ++i)
        line.push_back(picture[(static_cast<size_t>(rows ? i : height / 2) * width + (rows ? width / 2 : i)) * 4]);
    return line;
}

// What linear sampling makes of a line of levels shown at count pixels: each pixel's centre
// mapped into the line, between the two levels around it, rounded to a byte.
std::vector<int> LinearlySampled(const std::vector<int>& line, int count)
{
    const int n = static_cast<int>(line.size());
    std::vector<int> sampled;
    for (int i = 0; i < count; ++i)
    {
        const double at = std::clamp((i + 0.5) * n / count - 0.5, 0.0, n - 1.0);
        const int k = static_cast<int>(at);
        const double part = at - k;
        sampled.push_back(static_cast<int>(std::lround(line[k] * (1.0 - part) + line[std::min(k + 1, n - 1)] * part)));
    }
    return sampled;
}

// How far neighbouring pixels differ, on average.
double NeighbourContrast(const std::vector<int>& line)
{
    double sum = 0.0;
    for (size_t i = 1; i < line.size(); ++i)
        sum += std::abs(line[i] - line[i - 1]);
    return sum / static_cast<double>(line.size() - 1);
}

// The mean brightest pixel of each line of a picture with one-pixel lines at every `spacing`-th
// input pixel from `offset` on, shown at line.size() pixels out of inputCount; the lines at the
// ends left out.
double MeanLinePeak(const std::vector<int>& line, int inputCount, int spacing, int offset)
{
    std::vector<int> peaks(static_cast<size_t>(inputCount / spacing + 1), 0);
    for (size_t i = 0; i < line.size(); ++i)
    {
        const double centre = (static_cast<double>(i) + 0.5) * inputCount / static_cast<double>(line.size());
        const auto nearest = static_cast<size_t>(std::lround((centre - 0.5 - offset) / spacing));
        peaks[nearest] = std::max(peaks[nearest], line[i]);
    }
    double sum = 0.0;
    for (size_t k = 1; k + 2 < peaks.size(); ++k)
        sum += peaks[k];
    return sum / static_cast<double>(peaks.size() - 3);
}

TEST(PictureReduction, EachPixelIsTheMeanOfWhatItCovers)
{
    // 4 x 2 to 2 x 1: each output pixel covers a 2 x 2 block, each byte on its own.
    const std::vector<uint8_t> picture = Picture(4, 2, [](int x, int y) {
        return Bgra{static_cast<uint8_t>(10 + 10 * x + 40 * y), static_cast<uint8_t>(200 - 2 * x - 10 * y),
                    static_cast<uint8_t>(100 + 2 * x + 10 * y), 255};
    });
    const std::vector<uint8_t> out = Reduced(picture, 4, 2, 2, 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{35, 194, 106, 255,    // 10, 20, 50, 60; 200, 198, 190, 188; ...
                                         55, 190, 110, 255}));  // 30, 40, 70, 80; 196, 194, 186, 184; ...

    // Halved and quartered, every byte of a busy picture is the rounded mean of its block.
    constexpr int kWidth = 384, kHeight = 216;
    const std::vector<uint8_t> busy = Picture(kWidth, kHeight, [](int x, int y) {
        const auto at = static_cast<unsigned>(y * kWidth + x) * 2654435761u;
        return Bgra{static_cast<uint8_t>(at >> 24), static_cast<uint8_t>(at >> 16), static_cast<uint8_t>(at >> 8),
                    static_cast<uint8_t>(x * 7 + y)};
    });
    for (const int factor : {2, 4})
    {
        const int w = kWidth / factor, h = kHeight / factor, n = factor * factor;
        const std::vector<uint8_t> small = Reduced(busy, kWidth, kHeight, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int channel = 0; channel < 4; ++channel)
                {
                    int sum = 0;
                    for (int row = y * factor; row < (y + 1) * factor; ++row)
                        for (int column = x * factor; column < (x + 1) * factor; ++column)
                            sum += busy[(static_cast<size_t>(row) * kWidth + column) * 4 + channel];
                    ASSERT_EQ(small[(static_cast<size_t>(y) * w + x) * 4 + channel], (sum + n / 2) / n)
                        << factor << ":1 at " << x << ", " << y << " byte " << channel;
                }
    }

    // One colour stays that colour at any size, sizes that do not divide included.
    const std::vector<uint8_t> flat = Picture(1920, 1080, [](int, int) { return Bgra{100, 90, 200, 255}; });
    for (const auto& [w, h] : {std::pair{608, 338}, std::pair{1, 1}, std::pair{1919, 1079}, std::pair{1856, 1044}})
    {
        const std::vector<uint8_t> small = Reduced(flat, 1920, 1080, w, h);
        for (size_t i = 0; i < small.size(); i += 4)
            ASSERT_EQ((Bgra{small[i], small[i + 1], small[i + 2], small[i + 3]}), (Bgra{100, 90, 200, 255}))
                << w << "x" << h << " at " << i / 4;
    }
}

TEST(PictureReduction, FineDetailAveragesOutInsteadOfAliasing)
{
    // Black and white stripes one pixel wide shown at a third and at two fifths of their size,
    // and two wide at a third, and the same across rows: sampled, or boxed over an odd number of
    // pixels, the thumbnail would show a beat of light and dark stripes; every pixel is the grey
    // between. Shown larger than half their size (two thirds; the full-screen picture of a 720p
    // window) the output keeps the detail it can hold, and the stripes, which it cannot, stay a
    // faint ripple on the grey instead of a beat (sampled: 64 and 191 at two thirds); there the
    // outermost pixels, where the picture's edge ends the stripes, are left out.
    struct Case
    {
        int stripe, w, h;
        bool across;
        int within;
    };
    for (const Case& c : {Case{1, 640, 360, false, 1}, Case{1, 768, 432, false, 1}, Case{2, 640, 360, false, 1},
                          Case{1, 640, 360, true, 1}, Case{1, 1280, 720, false, 16}, Case{1, 1216, 684, true, 16}})
    {
        SCOPED_TRACE(std::to_string(c.stripe) + " wide to " + std::to_string(c.w) + (c.across ? " across" : ""));
        const std::vector<uint8_t> stripes = Picture(1920, 1080, [&](int x, int y) {
            const uint8_t level = ((c.across ? y : x) / c.stripe) % 2 ? 255 : 0;
            return Bgra{level, level, level, 255};
        });
        const std::vector<uint8_t> small = Reduced(stripes, 1920, 1080, c.w, c.h);
        for (int pixel = 0; pixel < c.w * c.h; ++pixel)
        {
            const int along = c.across ? pixel / c.w : pixel % c.w, count = c.across ? c.h : c.w;
            if (c.within > 1 && (along == 0 || along == count - 1))
                continue;
            ASSERT_NEAR(small[static_cast<size_t>(pixel) * 4], 128, c.within) << "pixel " << pixel;
        }
    }
}

TEST(PictureReduction, SlightReductionsKeepOnePixelLinesAsSharpAsLinearSampling)
{
    // A 1080p picture below the title bar of a 1080p window: one-pixel strokes with two-pixel
    // gaps, and one-pixel lines eight pixels apart, along the columns and along the rows. A box
    // two pixels wide would halve each line and take the strokes' contrast from 170 to 88;
    // they stay at least as sharp as linear sampling shows them.
    for (const bool rows : {false, true})
    {
        SCOPED_TRACE(rows ? "rows" : "columns");
        const int inputCount = rows ? 1080 : 1920, count = rows ? 1044 : 1856;
        const auto shrunk = [&](int spacing, int offset, std::vector<int>& sampled) {
            const std::vector<uint8_t> picture = Picture(1920, 1080, [&](int x, int y) {
                const uint8_t level = (rows ? y : x) % spacing == offset ? 255 : 0;
                return Bgra{level, level, level, 255};
            });
            sampled = LinearlySampled(MiddleLine(picture, 1920, 1080, rows), count);
            return MiddleLine(Reduced(picture, 1920, 1080, 1856, 1044), 1856, 1044, rows);
        };
        std::vector<int> sampled;
        const std::vector<int> strokes = shrunk(3, 0, sampled);
        EXPECT_GE(NeighbourContrast(strokes), NeighbourContrast(sampled));
        const std::vector<int> lines = shrunk(8, 3, sampled);
        EXPECT_GE(MeanLinePeak(lines, inputCount, 8, 3), MeanLinePeak(sampled, inputCount, 8, 3));
    }
}

TEST(PictureReduction, AnAxisThatKeepsItsSizeIsLeftAsItIs)
{
    // A one-pixel line along the axis that keeps its size stays one pixel of full white.
    struct Case
    {
        int w, h;
        bool rows;  // the line runs along a row (the rows keep their number), else a column
    };
    for (const Case& c : {Case{1856, 1080, true}, Case{1920, 540, false}, Case{1920, 1044, false}})
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::vector<uint8_t> picture = Picture(1920, 1080, [&](int x, int y) {
            const uint8_t level = (c.rows ? y == 500 : x == 700) ? 255 : 0;
            return Bgra{level, level, level, 255};
        });
        const std::vector<int> across = MiddleLine(Reduced(picture, 1920, 1080, c.w, c.h), c.w, c.h, c.rows);
        const int at = c.rows ? 500 : 700;
        EXPECT_EQ((std::vector<int>(across.begin() + at - 2, across.begin() + at + 3)),
                  (std::vector<int>{0, 0, 255, 0, 0}));
    }
}

TEST(PreviewConversion, PreviewSizeFollowsTheShownSize)
{
    struct Case
    {
        int shownWidth, shownHeight, width, height;
    };
    const Case cases[] = {
        {0, 0, 1920, 1080},       // nothing shown yet: the picture's own size
        {608, 338, 608, 338},     // a thumbnail
        {607, 338, 608, 338},     // whole pixel pairs
        {1, 1, 2, 1},             // the smallest
        {2000, 1200, 1920, 1080}, // never larger than the picture
        {3000, 500, 1920, 500},   // each direction on its own
    };
    for (const Case& c : cases)
    {
        int width = 0, height = 0;
        CPreviewConverter::PreviewSize(1920, 1080, c.shownWidth, c.shownHeight, width, height);
        EXPECT_EQ(width, c.width) << c.shownWidth << "x" << c.shownHeight;
        EXPECT_EQ(height, c.height) << c.shownWidth << "x" << c.shownHeight;
    }
}

TEST(PreviewConversion, ShrunkPictureIsTheBoxedConversion)
{
    // Luma and chroma varying from pixel to pixel, some pixels' colours past what RGB holds:
    // the preview is the mean of the clipped colours, as the picture shows at full size.
    constexpr int kWidth = 64, kHeight = 36;
    std::vector<uint8_t> bytes(kWidth * kHeight * 2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            uint8_t* pixel = &bytes[(y * kWidth + x) * 2];
            pixel[0] = x % 2 ? 235 : 16;
            pixel[1] = static_cast<uint8_t>(x % 2 ? 40 + (y * 9) % 180 : 30 + (x * 5) % 190);
        }
    AVPicture picture{};
    picture.data[0] = bytes.data();
    picture.linesize[0] = kWidth * 2;
    CPreviewConverter converter;

    // At its own size (or larger) the picture is converted as it is.
    std::vector<uint8_t> whole(kWidth * kHeight * 4), same(kWidth * kHeight * 4);
    converter.Convert(picture, kWidth, kHeight, whole.data());
    converter.Convert(picture, kWidth, kHeight, kWidth, kHeight, same.data());
    EXPECT_EQ(same, whole);

    // Smaller: the converted picture, boxed.
    const std::vector<uint8_t> expected = Reduced(whole, kWidth, kHeight, 22, 12);
    std::vector<uint8_t> shrunk(22 * 12 * 4);
    converter.Convert(picture, kWidth, kHeight, 22, 12, shrunk.data());
    EXPECT_EQ(shrunk, expected);
}

}  // namespace
}  // namespace multiviewer
