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
    const float length = std::min(size.y, std::max(2.0f * ScrollBar::thickness, size.y * size.y / content_height));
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

    const float window_height = select.GetContext() ? static_cast<float>(select.GetContext()->GetDimensions().y) : 0.0f;
    const float top = select.GetAbsoluteTop();
    const float room_below = std::max(0.0f, window_height - (top + box.border_size.y));
    const float room_above = std::max(0.0f, top);
    const bool downwards = list.content_height <= room_below || room_below >= room_above;
    list.size = {box.border_size.x, std::min(list.content_height, downwards ? room_below : room_above)};
    list.origin = {0.0f, downwards ? box.border_size.y : -list.size.y};

    float& scroll = select.list_scroll_;
    if (select.reveal_option_ >= 0 && select.reveal_option_ < select.GetNumOptions())
    {
        const float option_top = tops[static_cast<size_t>(select.reveal_option_)];
        const float option_bottom = option_top + ElementTreeAccess::MutableBox(*select.GetOption(select.reveal_option_)).border_size.y;
        if (option_top < scroll)
            scroll = option_top;
        else if (option_bottom > scroll + list.size.y)
            scroll = option_bottom - list.size.y;
    }
    select.reveal_option_ = -1;
    scroll = std::clamp(scroll, 0.0f, std::max(0.0f, list.content_height - list.size.y));
    list.scroll = scroll;

    for (int i = 0; i < select.GetNumOptions(); ++i)
        ElementTreeAccess::MutableBox(*select.GetOption(i)).offset = {list.origin.x,
                                                                      list.origin.y + tops[static_cast<size_t>(i)] - scroll};
    return list;
}

}  // namespace Rml
