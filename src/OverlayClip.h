#pragma once
// Cuts overlay rectangles to the cell they belong to: the compose workers draw the cells of one
// picture at the same time, so no overlay may touch a pixel of a neighbouring cell.

#include "DrawingHelpers.h"
#include "VevizerorLayout.h"

namespace multiviewer
{

// A rectangle of whole pixels inside a picture.
struct PixelRect
{
    unsigned x = 0;
    unsigned y = 0;
    unsigned w = 0;
    unsigned h = 0;
};

// The part of a cell its overlays may draw in. A cell that starts on an odd column shares that
// column's pixel pair, and so its chroma, with the cell to its left, which owns the pair; the
// drawable area starts at the next pair.
Rectangle DrawableArea(const Rectangle& cell);

// The clip rectangle of text drawn into a drawable area.
ClipRect CellClip(const Rectangle& cell);

// The part of the rectangle (x, y, w, h) inside the cell; false when nothing is left.
bool ClipToCell(const Rectangle& cell, long long x, long long y, long long w, long long h, PixelRect& out);

// BlendRect422 over the part of the rectangle inside the cell, corners not kept; whole pixel
// pairs only.
void BlendRectInCell(const AVPicture& picture, const Rectangle& cell, long long x, long long y, long long w,
                     long long h, const Colour3& colour, float alpha);

}  // namespace multiviewer
