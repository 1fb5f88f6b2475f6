/*
 * Tests that CSvgImage parses SVG bytes into a natural size and renders them at a given scale into
 * RGBA with straight alpha.
 */
#include "SvgImage.h"

#include <gtest/gtest.h>

#include <string>

using namespace multiviewer;

namespace
{

std::unique_ptr<CSvgImage> Parse(const std::string& text)
{
    // Adapts a string to the pointer-and-length form that Parse takes.
    return CSvgImage::Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(SvgImageTest, NaturalSizeComesFromTheSizeOrElseTheViewBox)
{
    struct Case
    {
        const char* name;
        std::string svg;
        std::optional<std::pair<float, float>> expected;
    };
    // The "0.5in" case expects 96 units per inch: 0.5 × 96 gives 48. When neither a size nor a
    // view box is given, the natural size is empty.
    const Case cases[] = {
        {"size", R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="8"/>)", std::pair{16.0f, 8.0f}},
        {"size with units", R"(<svg xmlns="http://www.w3.org/2000/svg" width="16px" height="0.5in"/>)",
         std::pair{16.0f, 48.0f}},
        {"view box only", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 12"/>)", std::pair{24.0f, 12.0f}},
        {"neither", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto image = Parse(c.svg);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->NaturalSize(), c.expected);
    }
}

TEST(SvgImageTest, BytesThatAreNotSvgAreRefused)
{
    EXPECT_EQ(Parse("not an svg at all"), nullptr);
    // Empty input is refused just like non-SVG text.
    EXPECT_EQ(Parse(""), nullptr);
}

TEST(SvgImageTest, RendersScaledWithStraightAlpha)
{
    // Left half opaque red, right half green at half opacity; 4 x 2 units drawn at scale 2.
    const auto image = Parse(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2">
        <rect x="0" y="0" width="2" height="2" fill="#ff0000"/>
        <rect x="2" y="0" width="2" height="2" fill="#00ff00" fill-opacity="0.5"/></svg>)");
    ASSERT_NE(image, nullptr);
    // One column more than the drawing covers stays transparent.
    const std::vector<uint8_t> rgba = image->Render(9, 4, 2.0f);
    ASSERT_EQ(rgba.size(), 9u * 4 * 4);
    const auto pixel = [&](int x, int y) {
        // Pixels are stored row-major, 9 per row and 4 bytes each.
        const uint8_t* p = rgba.data() + (y * 9 + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(3, 3), (std::vector<int>{255, 0, 0, 255}));
    const std::vector<int> green = pixel(5, 2);
    EXPECT_EQ(green[0], 0);
    // With straight alpha the green channel stays near 255 rather than being multiplied by the
    // opacity. Alpha is 0.5 × 255, about 128.
    EXPECT_NEAR(green[1], 255, 1);
    EXPECT_EQ(green[2], 0);
    EXPECT_NEAR(green[3], 128, 1);
    EXPECT_EQ(pixel(8, 1), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
