#pragma once

#include "LayoutTypes.h"

namespace Rml
{

// Fills margin, border and padding widths from the style; percentages are of the containing
// block's width (also for the vertical edges), auto margins count 0 here.
void ResolveEdges(const ComputedValues& style, Box& box, float containing_width);

inline float HorizontalEdges(const Box& box)
{
    return box.border[1] + box.border[3] + box.padding[1] + box.padding[3];
}
inline float VerticalEdges(const Box& box)
{
    return box.border[0] + box.border[2] + box.padding[0] + box.padding[2];
}

// The border-box width or height the style sets, or indefinite.
float SpecifiedBorderWidth(const ComputedValues& style, const Box& box, float containing_width);
float SpecifiedBorderHeight(const ComputedValues& style, const Box& box, float containing_height);
// Applies min and max (which are content or border sizes as box-sizing says).
float ClampBorderWidth(const ComputedValues& style, const Box& box, float width, float containing_width);
float ClampBorderHeight(const ComputedValues& style, const Box& box, float height, float containing_height);

// The baseline of a control's one line of text (an input's value, a select's choice), which
// stands vertically centred in the content box; from the border-box top.
float ControlTextBaseline(const ComputedValues& style, const Box& box);

}  // namespace Rml
