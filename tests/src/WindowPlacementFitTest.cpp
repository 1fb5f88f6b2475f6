/*
 * Checks FitsDisplays against two side-by-side displays: a window fits when its size stays within
 * the span of all displays together and part of it overlaps a display. Rectangles read as left,
 * top, right, bottom, so the second display covers x 1920 to 3200 and y 200 to 920.
 */
#include "WindowPlacementFit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace multiviewer
{
namespace
{

// The ends of the 32-bit range, held as int64_t; the case from kIntMin to kIntMax is 4294967295
// wide, more than an int32_t holds.
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

TEST(WindowPlacementFit, AWindowFitsWhenItHasASizeWithinTheDisplaysAndCanBeSeen)
{
    // Two displays side by side, the second one smaller and lower.
    const std::vector<ScreenRectangle> displays{{0, 0, 1920, 1080}, {1920, 200, 3200, 920}};
    const struct
    {
        const char* what;
        ScreenRectangle window;
        bool fits;
    } cases[] = {
        {"the default placement", {0, 0, 1280, 720}, true},
        {"on the second display", {2000, 300, 2640, 660}, true},
        {"across both displays, as large as both", {0, 0, 3200, 1080}, true},
        {"partly off the right edge", {3000, 300, 3640, 660}, true},
        {"partly above the top", {100, -300, 740, 60}, true},
        {"wider than all displays", {0, 0, 3201, 720}, false},
        {"taller than all displays", {0, 0, 1280, 1081}, false},
        {"stored as 100000 by 100000", {0, 0, 100000, 100000}, false},
        {"from the least to the largest 32-bit value", {kIntMin, kIntMin, kIntMax, kIntMax}, false},
        {"beyond the right of every display", {3200, 0, 3840, 360}, false},
        {"in the gap below the second display", {2000, 920, 2640, 1080}, false},
        {"far off screen", {kIntMax - 1280, kIntMax - 720, kIntMax, kIntMax}, false},
        {"far off screen the other way", {kIntMin, kIntMin, kIntMin + 1280, kIntMin + 720}, false},
        {"empty", {10, 20, 10, 740}, false},
        {"reversed", {1280, 720, 0, 0}, false},
    };
    // Streaming c.what names the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(FitsDisplays(c.window, displays), c.fits) << c.what;
}

TEST(WindowPlacementFit, NothingFitsWithoutADisplay)
{
    // With an empty display list, even the default placement is refused.
    EXPECT_FALSE(FitsDisplays({0, 0, 1280, 720}, {}));
}

}  // namespace
}  // namespace multiviewer
