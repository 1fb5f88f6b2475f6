#pragma once

#include <string>

#include "Rml/Vector2.h"

namespace Rml
{

enum class BoxEdge
{
    Top = 0,
    Right = 1,
    Bottom = 2,
    Left = 3
};

// Where layout placed an element: its border box relative to its parent's border box, the
// widths of its edges and, for scroll containers, the size of what it holds.
struct Box
{
    Vector2f offset;       // border-box top-left, relative to the parent's border-box top-left
    Vector2f border_size;  // border-box width and height
    float margin[4] = {};
    float border[4] = {};
    float padding[4] = {};
    Vector2f scroll_size;  // the padding box's content extent, at least the padding box
    // The baseline that lines up the box with text beside it, from the border-box top: its
    // last line's, or its control text's; below 0 when it has none (it then sits on its
    // bottom margin edge).
    float baseline = -1.0f;

    float Edge(const float (&edges)[4], BoxEdge edge) const { return edges[static_cast<int>(edge)]; }
    Vector2f PaddingSize() const
    {
        return {border_size.x - border[1] - border[3], border_size.y - border[0] - border[2]};
    }
    Vector2f ContentSize() const
    {
        Vector2f p = PaddingSize();
        return {p.x - padding[1] - padding[3], p.y - padding[0] - padding[2]};
    }
};

// One line's piece of a text node after layout: its words, where its baseline starts
// (relative to the text node's box) and its width.
struct TextFragment
{
    std::string text;
    Vector2f baseline;
    float width = 0.0f;
};

}  // namespace Rml
