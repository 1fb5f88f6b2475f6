/*
 * Decides whether a stored window rectangle can be used on the current displays, in one pass that
 * grows a box around all displays and notes whether any display overlaps the window.
 */
#include "WindowPlacementFit.h"

#include <algorithm>

namespace multiviewer
{

bool FitsDisplays(const ScreenRectangle& window, const std::vector<ScreenRectangle>& displays)
{
    if (window.Width() <= 0 || window.Height() <= 0 || displays.empty())
        return false;
    // The box starts from a real display, not from zero, so displays far from the origin do not
    // stretch it.
    ScreenRectangle all = displays.front();
    bool overlapsOne = false;
    for (const ScreenRectangle& display : displays)
    {
        all.Left = std::min(all.Left, display.Left);
        all.Top = std::min(all.Top, display.Top);
        all.Right = std::max(all.Right, display.Right);
        all.Bottom = std::max(all.Bottom, display.Bottom);
        // The comparisons are strict, so a window whose Left equals a display's Right only touches
        // that display and does not overlap it.
        overlapsOne = overlapsOne || (window.Left < display.Right && display.Left < window.Right &&
                                      window.Top < display.Bottom && display.Top < window.Bottom);
    }
    return overlapsOne && window.Width() <= all.Width() && window.Height() <= all.Height();
}

}  // namespace multiviewer
