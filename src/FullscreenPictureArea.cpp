#include "FullscreenPictureArea.h"

#include <algorithm>
#include <cstdint>

namespace multiviewer
{

Rectangle FullscreenPictureArea(int width, int height, int top)
{
    top = std::clamp(top, 0, std::max(height, 0));
    const int64_t roomWidth = std::max(width, 0);
    const int64_t roomHeight = std::max(height, 0) - top;
    // The width a picture as tall as the room would take; narrower rooms set the width instead.
    int64_t pictureWidth = roomHeight * 16 / 9;
    int64_t pictureHeight = roomHeight;
    if (pictureWidth > roomWidth)
    {
        pictureWidth = roomWidth;
        pictureHeight = roomWidth * 9 / 16;
    }
    const auto left = static_cast<int32_t>((roomWidth - pictureWidth) / 2);
    const auto upper = static_cast<int32_t>(top + (roomHeight - pictureHeight) / 2);
    return {left, upper, static_cast<int32_t>(left + pictureWidth), static_cast<int32_t>(upper + pictureHeight)};
}

}  // namespace multiviewer
