/*
 * Lays out normal flow inside an element's content box. Children are visited in order.
 * Inline-level ones (text, inline, inline-block) are gathered into an InlineFormatting run. Each
 * block child first flushes the pending run into line boxes, then is laid out at full width and
 * stacked below. Out-of-flow children go to the caller's absolutes list with their static
 * position. The result is the stacked height, the widest margin box, and the last baseline found.
 */
#include "BlockFormatting.h"

#include <algorithm>

#include "InlineFormatting.h"
#include "LayoutEngine.h"

namespace Rml
{
namespace
{

bool IsInlineLevel(const Element& element)
{
    if (ElementTreeAccess::IsText(element))
        return true;
    Display display = Style(element).display;
    return display == Display::Inline || display == Display::InlineBlock;
}

}  // namespace

ContentExtent LayoutBlockFlow(Element& element, float content_width, float content_height,
                              PendingAbsoluteList* absolutes)
{
    const Box& box = BoxOf(element);
    // Child offsets are relative to the element's border box, so the content origin sits at its
    // left and top border plus padding.
    const Vector2f origin{box.border[3] + box.padding[3], box.border[0] + box.padding[0]};
    ContentExtent extent;
    InlineFormatting run(element, content_width, content_height, absolutes);
    auto flush = [&]() {
        if (run.Empty())
            return;
        // Lines start at the current stacking height. A later run or block overwrites the
        // baseline, so the last one wins.
        ContentExtent lines = run.Finish(origin + Vector2f(0.0f, extent.height));
        extent.height += lines.height;
        extent.width = std::max(extent.width, lines.width);
        if (lines.baseline >= 0.0f)
            extent.baseline = lines.baseline;
        run.Reset();
    };

    for (int i = 0; i < element.GetNumChildren(); ++i)
    {
        Element& child = *element.GetChild(i);
        const ComputedValues& style = Style(child);
        if (style.display == Display::None)
        {
            // Hidden children get an empty box, so they keep no size or position.
            BoxOf(child) = Box();
            continue;
        }
        if (!ElementTreeAccess::IsText(child) && IsOutOfFlow(style))
        {
            // With no list, an out-of-flow child is not positioned here at all. Its static
            // position is the current stacking height.
            if (absolutes)
                absolutes->push_back({&child, origin + Vector2f(0.0f, extent.height)});
            continue;
        }
        if (IsInlineLevel(child))
        {
            run.Add(child);
            continue;
        }
        flush();
        LayoutElement(child, content_width, content_height, WidthMode::Fill, absolutes);
        Box& child_box = BoxOf(child);
        float x = child_box.margin[3];
        // With both horizontal margins auto and a bounded width, the block is centred: a content
        // width of 300 and a border width of 100 give x = 100. With only the left margin auto, the
        // block is pushed to the right edge, less its right margin.
        if (style.margin[1].IsAuto() && style.margin[3].IsAuto() && content_width < unbounded)
            x = std::max(0.0f, (content_width - child_box.border_size.x) / 2.0f);
        else if (style.margin[3].IsAuto() && content_width < unbounded)
            x = content_width - child_box.border_size.x - child_box.margin[1];
        child_box.offset = origin + Vector2f(x, extent.height + child_box.margin[0]);
        ApplyRelativeOffset(child, content_width, content_height);
        if (child_box.baseline >= 0.0f)
            extent.baseline = child_box.offset.y + child_box.baseline;
        // The vertical margins of neighbouring blocks add up; they are not collapsed.
        extent.height += child_box.margin[0] + child_box.border_size.y + child_box.margin[2];
        extent.width = std::max(extent.width, child_box.margin[3] + child_box.border_size.x + child_box.margin[1]);
    }
    flush();
    return extent;
}

}  // namespace Rml
