/*
 * Recognises a mesh that is exactly one axis-aligned rectangle cut into two triangles along a
 * diagonal, so that together they fill the box around the four vertices once, with no gap or
 * overlap.
 */
#include "Rml/RectangleGeometry.h"

#include <algorithm>
#include <bit>

namespace Rml
{

bool IsRectangleOfTwoTriangles(const Vertex* vertices, int vertex_count, const int* indices, int index_count)
{
    if (vertex_count != 4 || index_count != 6)
        return false;
    Vector2f low = vertices[0].position, high = low;
    for (int i = 1; i < 4; ++i)
    {
        const Vector2f& p = vertices[i].position;
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    if (high.x <= low.x || high.y <= low.y)
        return false;
    int corners = 0;  // one bit per corner: left/right times top/bottom
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& p = vertices[i].position;
        const bool left = p.x == low.x, top = p.y == low.y;
        if ((!left && p.x != high.x) || (!top && p.y != high.y))
            return false;
        // Bit 0 is top left, 1 top right, 2 bottom left, 3 bottom right; two vertices on one
        // corner leave a bit unset, so corners falls short of 15.
        corners |= 1 << ((left ? 0 : 1) + (top ? 0 : 2));
    }
    int first = 0, second = 0;  // the vertices of each triangle, one bit each
    for (int i = 0; i < 6; ++i)
    {
        if (indices[i] < 0 || indices[i] > 3)
            return false;
        (i < 3 ? first : second) |= 1 << indices[i];
    }
    // Each triangle leaves out one corner; the two left out must be opposite.
    const int out_of_first = 15 & ~first, out_of_second = 15 & ~second;
    // A triangle with a repeated index leaves out two corners and fails the popcount test.
    if (corners != 15 || std::popcount(static_cast<unsigned>(out_of_first)) != 1 ||
        std::popcount(static_cast<unsigned>(out_of_second)) != 1)
        return false;
    // With vertices top left, top right, bottom right, bottom left and indices 0 1 2, 0 2 3,
    // vertices 3 and 1 are left out; they differ in x and y, so the triangles meet on the other
    // diagonal.
    const Vector2f a = vertices[std::countr_zero(static_cast<unsigned>(out_of_first))].position;
    const Vector2f b = vertices[std::countr_zero(static_cast<unsigned>(out_of_second))].position;
    return a.x != b.x && a.y != b.y;
}

}  // namespace Rml
