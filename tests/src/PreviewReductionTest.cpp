// Preview pictures shrunk to the size they are shown at: a box filter over the converted picture
// and the size chosen from what the GUI shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BoxReduction.h"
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
    std::vector<uint32_t> sums;
    BoxReduceBgra(picture.data(), width * 4, width, height, out.data(), toWidth * 4, toWidth, toHeight, sums);
    return out;
}

TEST(BoxReduction, EachPixelIsTheMeanOfWhatItCovers)
{
    // 4 x 2 to 2 x 1: each output pixel covers a 2 x 2 block, each byte on its own.
    const std::vector<uint8_t> picture = Picture(4, 2, [](int x, int y) {
        return Bgra{static_cast<uint8_t>(10 + 10 * x + 40 * y), static_cast<uint8_t>(200 - 2 * x - 10 * y),
                    static_cast<uint8_t>(100 + 2 * x + 10 * y), 255};
    });
    const std::vector<uint8_t> out = Reduced(picture, 4, 2, 2, 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{35, 194, 106, 255,    // 10, 20, 50, 60; 200, 198, 190, 188; ...
                                         55, 190, 110, 255}));  // 30, 40, 70, 80; 196, 194, 186, 184; ...

    // One colour stays that colour at any size, sizes that do not divide included.
    const std::vector<uint8_t> flat = Picture(1920, 1080, [](int, int) { return Bgra{100, 90, 200, 255}; });
    for (const auto& [w, h] : {std::pair{608, 338}, std::pair{1, 1}, std::pair{1919, 1079}})
    {
        const std::vector<uint8_t> small = Reduced(flat, 1920, 1080, w, h);
        for (size_t i = 0; i < small.size(); i += 4)
            ASSERT_EQ((Bgra{small[i], small[i + 1], small[i + 2], small[i + 3]}), (Bgra{100, 90, 200, 255}))
                << w << "x" << h << " at " << i / 4;
    }
}

TEST(BoxReduction, FineDetailAveragesOutInsteadOfAliasing)
{
    // Black and white stripes one pixel wide shown at a third and at two thirds of their size,
    // and two wide at a third, and the same across rows: sampled, or boxed over an odd number of
    // pixels, the thumbnail would show a beat of light and dark stripes; every pixel is the grey
    // between.
    struct Case
    {
        int stripe, w, h;
        bool across;
    };
    for (const Case& c : {Case{1, 640, 360, false}, Case{1, 1280, 720, false}, Case{2, 640, 360, false},
                          Case{1, 640, 360, true}})
    {
        SCOPED_TRACE(std::to_string(c.stripe) + " wide to " + std::to_string(c.w) + (c.across ? " across" : ""));
        const std::vector<uint8_t> stripes = Picture(1920, 1080, [&](int x, int y) {
            const uint8_t level = ((c.across ? y : x) / c.stripe) % 2 ? 255 : 0;
            return Bgra{level, level, level, 255};
        });
        const std::vector<uint8_t> small = Reduced(stripes, 1920, 1080, c.w, c.h);
        for (size_t i = 0; i < small.size(); i += 4)
            ASSERT_NEAR(small[i], 128, 1) << "pixel " << i / 4;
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
