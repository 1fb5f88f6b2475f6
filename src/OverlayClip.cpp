/*
 * Cuts overlay rectangles to the cell they belong to and keeps blends on whole 4:2:2 pixel pairs.
 * DrawableArea and CellClip give the bounds that text is drawn in, while BlendRectInCell clips a
 * filled rectangle through ClipToCell before it calls BlendRect422.
 */
#include "OverlayClip.h"

#include <algorithm>

namespace multiviewer
{

Rectangle DrawableArea(const Rectangle& cell)
{
    Rectangle area = cell;
    // Rounds x1 up to an even column, so 101 becomes 102 and 100 stays 100.
    area.x1 = (cell.x1 + 1) & ~1;
    return area;
}

ClipRect CellClip(const Rectangle& cell)
{
    return {cell.x1, cell.y1, cell.x2, cell.y2};
}

bool ClipToCell(const Rectangle& cell, long long x, long long y, long long w, long long h, PixelRect& out)
{
    // The sums run in long long, so x + w cannot overflow int. For a cell spanning columns 100 to
    // 200 and a rectangle at x 180 with w 50, the result is left 180, right 200 and width 20.
    const long long left = std::max<long long>(x, cell.x1);
    const long long top = std::max<long long>(y, cell.y1);
    const long long right = std::min<long long>(x + w, cell.x2);
    const long long bottom = std::min<long long>(y + h, cell.y2);
    if (left >= right || top >= bottom)
    {
        return false;
    }
    out = {static_cast<unsigned>(left), static_cast<unsigned>(top), static_cast<unsigned>(right - left),
           static_cast<unsigned>(bottom - top)};
    return true;
}

void BlendRectInCell(const AVPicture& picture, const Rectangle& cell, long long x, long long y, long long w,
                     long long h, const Colour3& colour, float alpha)
{
    PixelRect inside;
    if (!ClipToCell(cell, x, y, w, h, inside))
    {
        return;
    }
    // A blend that started on an odd column would change the chroma of the pair to its left.
    if (inside.x % 2 != 0)
    {
        ++inside.x;
        --inside.w;
    }
    BlendRect422(picture, inside.x, inside.y, inside.w, inside.h, colour, alpha, false);
}

}  // namespace multiviewer
