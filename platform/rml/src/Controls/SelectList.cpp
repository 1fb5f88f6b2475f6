/*
 * Places and scrolls the drop-down list of an open select. `PlaceSelectList` stacks the options by
 * their border heights, chooses above or below within the window less the context's drop-down
 * insets, brings `reveal_option_` into view, clamps `list_scroll_` and writes each option's
 * offset. The `SelectListBox` it returns answers scroll-bar geometry for drawing and dragging.
 * `ScrollSelectList` only stores an offset, which the next placement clamps.
 */
#include "SelectList.h"

#include <algorithm>

#include "../Dom/DirtyFlags.h"
#include "../Dom/ElementTreeAccess.h"
#include "../Layout/ScrollBar.h"
#include "Rml/Context.h"

namespace Rml
{

void SelectListBox::Thumb(Vector2f& top_left, Vector2f& bottom_right) const
{
    // The thumb shows the visible share, at least two bar thicknesses long and never longer than
    // the list. For example, a 100 px list of 400 px content scrolled to 150 gives length 25,
    // range 300, and top = origin.y + 75 × 150 / 300 = origin.y + 37.5.
    const float length = std::min(size.y, std::max(2.0f * ScrollBar::thickness, size.y * size.y / content_height));
    // At least 1, so a list whose content fits does not divide by zero.
    const float range = std::max(1.0f, content_height - size.y);
    const float top = origin.y + (size.y - length) * scroll / range;
    top_left = {origin.x + size.x - ScrollBar::thickness, top};
    bottom_right = {origin.x + size.x, top + length};
}

bool SelectListBox::OnScrollBar(Vector2f point) const
{
    return Scrolls() && point.x >= origin.x + size.x - ScrollBar::thickness && point.x < origin.x + size.x &&
           point.y >= origin.y && point.y < origin.y + size.y;
}

float SelectListBox::ScrollForThumbAt(float y, float grab) const
{
    Vector2f thumb_top, thumb_bottom;
    Thumb(thumb_top, thumb_bottom);
    const float travel = size.y - (thumb_bottom.y - thumb_top.y);
    // The inverse of `Thumb`, left unclamped for placement to clamp. With travel 75 and 300 px of
    // scroll range, a thumb top 37.5 below the origin maps back to 150.
    return travel > 0.0f ? (y - grab - origin.y) / travel * (content_height - size.y) : 0.0f;
}

void ScrollSelectList(ElementFormControlSelect& select, float scroll)
{
    select.list_scroll_ = scroll;
    MarkGeometryDirty(select);
}

SelectListBox PlaceSelectList(ElementFormControlSelect& select)
{
    SelectListBox list;
    const Box& box = select.GetBox();
    std::vector<float> tops;
    for (int i = 0; i < select.GetNumOptions(); ++i)
    {
        const Box& option = ElementTreeAccess::MutableBox(*select.GetOption(i));
        tops.push_back(list.content_height);
        list.content_height += option.border_size.y;
    }

    // The list opens within the window less the rows the program keeps clear (a title bar),
    // from the select's edge, or from that area's edge where the select reaches past it. In the
    // select's coordinates, so a list at the select's edge stands exactly there.
    float area_top = 0.0f;
    float area_bottom = 0.0f;
    if (const Context* context = select.GetContext())
    {
        const float top = select.GetAbsoluteTop();
        area_top = context->GetDropDownInsetTop() - top;
        area_bottom = static_cast<float>(context->GetDimensions().y) - context->GetDropDownInsetBottom() - top;
    }
    // The list starts at the select's bottom edge, pushed down to the area's top when the select
    // reaches above it, and ends above at the select's top or the area's bottom.
    const float below_from = std::max(box.border_size.y, area_top);
    const float above_to = std::min(0.0f, area_bottom);
    const float room_below = std::max(0.0f, area_bottom - below_from);
    const float room_above = std::max(0.0f, above_to - area_top);
    // Example: a 30 px select at y 500 in a 600 px window with no insets has 70 px below and 500
    // above; 200 px of options do not fit below, so the list opens upward at origin.y −200.
    const bool downwards = list.content_height <= room_below || room_below >= room_above;
    list.size = {box.border_size.x, std::min(list.content_height, downwards ? room_below : room_above)};
    list.origin = {0.0f, downwards ? below_from : above_to - list.size.y};

    float& scroll = select.list_scroll_;
    if (select.reveal_option_ >= 0 && select.reveal_option_ < select.GetNumOptions())
    {
        const float option_top = tops[static_cast<size_t>(select.reveal_option_)];
        const float option_bottom = option_top + ElementTreeAccess::MutableBox(*select.GetOption(select.reveal_option_)).border_size.y;
        // Scrolls as little as needed so that the whole option shows.
        if (option_top < scroll)
            scroll = option_top;
        else if (option_bottom > scroll + list.size.y)
            scroll = option_bottom - list.size.y;
    }
    // Reset so that later placements do not snap back after the user scrolls.
    select.reveal_option_ = -1;
    scroll = std::clamp(scroll, 0.0f, std::max(0.0f, list.content_height - list.size.y));
    list.scroll = scroll;

    for (int i = 0; i < select.GetNumOptions(); ++i)
        ElementTreeAccess::MutableBox(*select.GetOption(i)).offset = {list.origin.x,
                                                                      list.origin.y + tops[static_cast<size_t>(i)] - scroll};
    return list;
}

}  // namespace Rml
