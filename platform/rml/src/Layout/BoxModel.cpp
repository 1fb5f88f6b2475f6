/*
 * Turns a style's lengths into border-box numbers for layout. ResolveEdges fills margins, padding
 * and borders first. The width and height helpers then read those edges to turn content-box or
 * border-box sizes into border-box sizes and to apply min and max. An unbounded containing width
 * is treated as indefinite, so percentages do not resolve against it.
 */
#include "BoxModel.h"

#include <algorithm>

#include "TextMetrics.h"

namespace Rml
{
namespace
{

// Example: a size of 100 with edges of 20 gives 100 under border-box and 120 under content-box.
// Under border-box the result never goes below the edges.
float ToBorderSize(const ComputedValues& style, float size, float edges)
{
    return style.box_sizing == BoxSizing::BorderBox ? std::max(size, edges) : size + edges;
}

float Clamp(const ComputedValues& style, float value, const Length& min, const Length& max, float base, float edges)
{
    // max is applied before min, so min wins when the two conflict. The result never drops below
    // the edges, and an auto max means no limit.
    if (max.IsDefinite(base) && !max.IsAuto())
        value = std::min(value, ToBorderSize(style, max.Resolve(base), edges));
    if (min.IsDefinite(base))
        value = std::max(value, ToBorderSize(style, min.Resolve(base), edges));
    return std::max(value, edges);
}

}  // namespace

void ResolveEdges(const ComputedValues& style, Box& box, float containing_width)
{
    float base = containing_width >= unbounded ? indefinite : containing_width;
    for (int side = 0; side < 4; ++side)
    {
        // Percentages on all four sides resolve against the containing width. Padding and border
        // are floored at 0, but margins may stay negative.
        box.margin[side] = style.margin[side].Resolve(base, 0.0f);
        box.padding[side] = std::max(0.0f, style.padding[side].Resolve(base, 0.0f));
        box.border[side] = std::max(0.0f, style.border_width[side]);
    }
}

float SpecifiedBorderWidth(const ComputedValues& style, const Box& box, float containing_width)
{
    float base = containing_width >= unbounded ? indefinite : containing_width;
    // Auto, or a percentage against an indefinite base, gives indefinite. A resolved negative
    // width counts as 0.
    if (!style.width.IsDefinite(base) || style.width.IsAuto())
        return indefinite;
    return ToBorderSize(style, std::max(0.0f, style.width.Resolve(base)), HorizontalEdges(box));
}

float SpecifiedBorderHeight(const ComputedValues& style, const Box& box, float containing_height)
{
    // Unlike the width versions, the height base is used as passed, with no check for unbounded.
    if (!style.height.IsDefinite(containing_height) || style.height.IsAuto())
        return indefinite;
    return ToBorderSize(style, std::max(0.0f, style.height.Resolve(containing_height)), VerticalEdges(box));
}

float ClampBorderWidth(const ComputedValues& style, const Box& box, float width, float containing_width)
{
    float base = containing_width >= unbounded ? indefinite : containing_width;
    return Clamp(style, width, style.min_width, style.max_width, base, HorizontalEdges(box));
}

float ClampBorderHeight(const ComputedValues& style, const Box& box, float height, float containing_height)
{
    return Clamp(style, height, style.min_height, style.max_height, containing_height, VerticalEdges(box));
}

float ControlTextBaseline(const ComputedValues& style, const Box& box)
{
    TextMetrics& metrics = ActiveTextMetrics();
    const float line = style.LineHeightPx();
    // Example: a line height of 20 with ascent 12 and descent 4 gives a half-leading of 2. A
    // content height of 30 and top edges of 3 then give 3 + 5 + 2 + 12 = 22.
    const float half_leading = (line - metrics.Ascent(style.Font()) - metrics.Descent(style.Font())) / 2.0f;
    return box.border[0] + box.padding[0] + (box.ContentSize().y - line) / 2.0f + half_leading +
           metrics.Ascent(style.Font());
}

}  // namespace Rml
