#pragma once

#include "VevizerorLayout.h"

namespace multiviewer
{

// Where the full-screen view shows its multiview in a window of width x height pixels whose top
// rows, down to top, belong to the title bar: the largest 16:9 rectangle below the bar, centred
// in the rest of the window (black bars at the sides or below it fill what it leaves). Nothing
// of the picture lies under the bar. Empty when the window has no room below the bar.
Rectangle FullscreenPictureArea(int width, int height, int top);

}  // namespace multiviewer
