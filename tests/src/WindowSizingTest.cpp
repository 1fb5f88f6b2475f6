// The resize handle's sizes: 16:9 whichever way the pointer went, never below the minimum of the
// desktop scale.
#include <gtest/gtest.h>

#include "ViewResize.h"

namespace multiviewer
{
namespace
{

TEST(WindowSizing, ResizedWindowsKeepSixteenByNineAndTheMinimum)
{
    struct Case
    {
        int rawWidth, rawHeight;
        float scale;
        WindowSize expected;
    };
    for (const Case& c : std::vector<Case>{
             {1600, 1200, 1.0f, {1600, 900}},  // narrower than 16:9: the width rules
             {2000, 900, 1.0f, {1600, 900}},   // wider: the height rules
             {1921, 1080, 1.0f, {1920, 1080}},
             {1920, 1080, 1.0f, {1920, 1080}},
             {1000, 500, 1.5f, {1568, 882}},  // below the minimum of the scale
             {1000, 5000, 1.5f, {1568, 882}},  // the width alone is compared
             {1100, 500, 1.0f, {1045, 588}},  // 888 wide: the minimum at 1.0
             {-300, 0, 1.0f, {1045, 588}},
         })
    {
        SCOPED_TRACE(testing::Message() << c.rawWidth << "x" << c.rawHeight << " at " << c.scale);
        const WindowSize size = ResizedWindowSize(c.rawWidth, c.rawHeight, MinimumWindowSize(c.scale));
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
    }
}

TEST(WindowSizing, TheMinimumFollowsTheDesktopScale)
{
    EXPECT_EQ(MinimumWindowSize(1.5f), (WindowSize{1568, 882}));
    EXPECT_EQ(MinimumWindowSize(1.0f), (WindowSize{1045, 588}));
    EXPECT_EQ(MinimumWindowSize(3.0f), (WindowSize{3136, 1764}));
}

}  // namespace
}  // namespace multiviewer
