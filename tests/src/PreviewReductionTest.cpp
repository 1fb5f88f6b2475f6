// Preview pictures shrunk to the size they are shown at: a box filter over packed 4:2:2 and the
// size chosen from what the GUI shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BoxReduction422.h"
#include "PreviewConversion.h"

namespace multiviewer
{
namespace
{

// A packed 4:2:2 picture (Y0 Cb Y1 Cr) whose luma and chroma come from functions of the position
// (chroma of each pixel pair from its left pixel).
template <class Luma, class Chroma>
std::vector<uint8_t> Picture(int width, int height, Luma luma, Chroma chroma)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* row = bytes.data() + static_cast<size_t>(y) * width * 2;
            row[2 * x] = luma(x, y);
            if (x % 2 == 0)
            {
                const auto [cb, cr] = chroma(x, y);
                row[2 * x + 1] = cb;
                row[2 * x + 3] = cr;
            }
        }
    return bytes;
}

std::vector<uint8_t> Reduced(const std::vector<uint8_t>& picture, int width, int height, int toWidth, int toHeight)
{
    std::vector<uint8_t> out(static_cast<size_t>(toWidth) * toHeight * 2);
    std::vector<uint32_t> sums;
    BoxReduceYCbCr422(picture.data(), width * 2, width, height, out.data(), toWidth * 2, toWidth, toHeight, sums);
    return out;
}

TEST(BoxReduction, EachSampleIsTheMeanOfWhatItsPixelCovers)
{
    // 4 x 2 to 2 x 1: each output pixel covers a 2 x 2 block, the output pair both input pairs.
    const std::vector<uint8_t> picture =
        Picture(4, 2, [](int x, int y) { return static_cast<uint8_t>(10 + 10 * x + 40 * y); },
                [](int x, int y) { return std::pair<uint8_t, uint8_t>(100 + x + 10 * y, 200 - x - 10 * y); });
    const std::vector<uint8_t> out = Reduced(picture, 4, 2, 2, 1);
    EXPECT_EQ(out[0], 35);   // 10, 20, 50, 60
    EXPECT_EQ(out[2], 55);   // 30, 40, 70, 80
    EXPECT_EQ(out[1], 106);  // 100, 102, 110, 112
    EXPECT_EQ(out[3], 194);  // 200, 198, 190, 188

    // One colour stays that colour at any size, sizes that do not divide included.
    const std::vector<uint8_t> flat =
        Picture(1920, 1080, [](int, int) { return uint8_t{100}; }, [](int, int) { return std::pair<uint8_t, uint8_t>(90, 200); });
    for (const auto& [w, h] : {std::pair{608, 338}, std::pair{2, 1}, std::pair{1918, 1079}})
    {
        const std::vector<uint8_t> small = Reduced(flat, 1920, 1080, w, h);
        for (size_t i = 0; i < small.size(); i += 4)
        {
            ASSERT_EQ(small[i], 100) << w << "x" << h << " at " << i;
            ASSERT_EQ(small[i + 1], 90) << w << "x" << h << " at " << i;
            ASSERT_EQ(small[i + 2], 100) << w << "x" << h << " at " << i;
            ASSERT_EQ(small[i + 3], 200) << w << "x" << h << " at " << i;
        }
    }
}

TEST(BoxReduction, FineDetailAveragesOutInsteadOfAliasing)
{
    // Black and white (video range) stripes one pixel wide shown at a third and at two thirds of
    // their size, and two wide at a third: sampled, or boxed over an odd number of pixels, the
    // thumbnail would show a beat of light and dark stripes; every pixel is the grey between.
    struct Case
    {
        int stripe, w, h;
    };
    for (const Case& c : {Case{1, 608, 338}, Case{1, 1280, 720}, Case{2, 608, 338}})
    {
        SCOPED_TRACE(std::to_string(c.stripe) + " wide to " + std::to_string(c.w));
        const std::vector<uint8_t> stripes = Picture(
            1920, 1080, [&](int x, int) { return static_cast<uint8_t>((x / c.stripe) % 2 ? 235 : 16); },
            [](int, int) { return std::pair<uint8_t, uint8_t>(128, 128); });
        const std::vector<uint8_t> small = Reduced(stripes, 1920, 1080, c.w, c.h);
        for (size_t i = 0; i < small.size(); i += 2)
            ASSERT_NEAR(small[i], 126, 1) << "luma " << i / 2;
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

TEST(PreviewConversion, ShrunkPictureIsTheConversionOfTheBoxedPicture)
{
    constexpr int kWidth = 64, kHeight = 36;
    std::vector<uint8_t> bytes =
        Picture(kWidth, kHeight, [](int x, int y) { return static_cast<uint8_t>(16 + (x * 7 + y * 3) % 200); },
                [](int x, int y) { return std::pair<uint8_t, uint8_t>(30 + (x * 5) % 190, 40 + (y * 9) % 180); });
    AVPicture picture{};
    picture.data[0] = bytes.data();
    picture.linesize[0] = kWidth * 2;
    CPreviewConverter converter;

    // At its own size (or larger) the picture is converted as it is.
    std::vector<uint8_t> whole(kWidth * kHeight * 4), same(kWidth * kHeight * 4);
    converter.Convert(picture, kWidth, kHeight, whole.data());
    converter.Convert(picture, kWidth, kHeight, kWidth, kHeight, same.data());
    EXPECT_EQ(same, whole);

    // Smaller: the boxed picture, converted.
    std::vector<uint8_t> boxed = Reduced(bytes, kWidth, kHeight, 22, 12);
    AVPicture boxedPicture{};
    boxedPicture.data[0] = boxed.data();
    boxedPicture.linesize[0] = 22 * 2;
    std::vector<uint8_t> expected(22 * 12 * 4), shrunk(22 * 12 * 4);
    converter.Convert(boxedPicture, 22, 12, expected.data());
    converter.Convert(picture, kWidth, kHeight, 22, 12, shrunk.data());
    EXPECT_EQ(shrunk, expected);
}

}  // namespace
}  // namespace multiviewer
