/*
 * Tests the pure texture-source helpers. These split a source into a path and a w/h size query,
 * recognise video slot sources, and work out the reported and rasterised sizes of an SVG from its
 * natural size, the query and the pixel ratio.
 */
#include "TextureSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace multiviewer;

namespace
{

TEST(TextureSourceTest, SplitsPathAndSizeQuery)
{
    struct Case
    {
        const char* source;
        const char* path;
        int width;
        int height;
    };
    // -1 means the source had no query at all. Once a "?" is present, a missing size becomes 0. A
    // later w replaces an earlier one, and keys without "=" or with unknown names are skipped.
    // Non-numeric text gives 0, and an overflowing number clamps to the int maximum.
    const Case cases[] = {
        {"gui/img/a.svg", "gui/img/a.svg", -1, -1},
        {"gui/img/a.svg?w=32&h=16", "gui/img/a.svg", 32, 16},
        {"a.svg?h=20", "a.svg", 0, 20},
        {"a.svg?", "a.svg", 0, 0},
        {"a.svg?w= +7px&x=3&h&w=-2", "a.svg", -2, 0},
        {"a.svg?w=abc&h=9=9", "a.svg", 0, 9},
        {"a.svg?w=99999999999", "a.svg", std::numeric_limits<int>::max(), 0},
        {"video://3", "video://3", -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        // These starting values are overwritten, so any -1 seen afterwards comes from the parser.
        int width = 0;
        int height = 0;
        std::string path;
        ParseTextureSource(c.source, width, height, path);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(TextureSourceTest, RecognisesVideoSlots)
{
    EXPECT_EQ(VideoSlotOfSource("video://3"), 3);
    // The prefix is matched case-sensitively and only at the start. An empty number gives 0, and
    // negative numbers are kept.
    EXPECT_EQ(VideoSlotOfSource("video://"), 0);
    EXPECT_EQ(VideoSlotOfSource("video://-4"), -4);
    EXPECT_EQ(VideoSlotOfSource("VIDEO://3"), std::nullopt);
    EXPECT_EQ(VideoSlotOfSource("gui/video://3"), std::nullopt);
}

TEST(TextureSourceTest, SvgSizesFollowTheQueryTheAspectAndThePixelRatio)
{
    struct Case
    {
        const char* name;
        float naturalWidth, naturalHeight;
        int queryWidth, queryHeight;
        float ratio;
        SvgTextureSize expected;
    };
    // For the first case, width 32 over natural 16 × 8 keeps the aspect and gives height 16.
    // Pixels at ratio 1.5 are 48 × 24, and the scale is 48 / 16 = 3. When both sizes are given,
    // the scale follows the width (30 / 10). A fractional natural size is reported rounded up (11
    // × 6) but rasterised rounded down (10 × 5).
    const Case cases[] = {
        {"width given, ratio 1.5", 16, 8, 32, 0, 1.5f, {32, 16, 48, 24, 3.0f}},
        {"height given, tall image", 10, 40, -1, 20, 1.0f, {5, 20, 5, 20, 0.5f}},
        {"zero query is natural", 10, 40, 0, 0, 1.0f, {10, 40, 10, 40, 1.0f}},
        {"no query is natural", 24, 24, -1, -1, 2.0f, {24, 24, 48, 48, 2.0f}},
        {"both given", 10, 10, 30, 20, 1.0f, {30, 20, 30, 20, 3.0f}},
        {"fractional size", 10.5f, 5.25f, 0, 0, 1.0f, {11, 6, 10, 5, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto size = ComputeSvgTextureSize(c.naturalWidth, c.naturalHeight, c.queryWidth, c.queryHeight, c.ratio);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->reportedWidth, c.expected.reportedWidth);
        EXPECT_EQ(size->reportedHeight, c.expected.reportedHeight);
        EXPECT_EQ(size->pixelWidth, c.expected.pixelWidth);
        EXPECT_EQ(size->pixelHeight, c.expected.pixelHeight);
        EXPECT_FLOAT_EQ(size->scale, c.expected.scale);
    }
}

TEST(TextureSourceTest, SvgSizesThatCannotBeRasterisedAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Refused cases: a zero or NaN natural dimension, a query at the int maximum, an extreme
    // aspect, and 4000 × 3 = 12000 pixels on a side.
    EXPECT_FALSE(ComputeSvgTextureSize(0, 10, 32, 0, 1.0f));
    EXPECT_FALSE(ComputeSvgTextureSize(10, 0, 0, 32, 1.0f));
    EXPECT_FALSE(ComputeSvgTextureSize(nan, 10, 0, 0, 1.0f));
    EXPECT_FALSE(ComputeSvgTextureSize(10, 10, std::numeric_limits<int>::max(), 0, 1.0f));
    EXPECT_FALSE(ComputeSvgTextureSize(1, 100000, 0, 0, 1.0f));
    EXPECT_FALSE(ComputeSvgTextureSize(4000, 4000, 0, 0, 3.0f));
    // Smaller than a pixel once scaled.
    EXPECT_FALSE(ComputeSvgTextureSize(1000, 1, 10, 0, 1.0f));
}

}  // namespace
