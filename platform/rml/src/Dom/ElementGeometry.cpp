// Geometry getters read what layout stored in the element's box.
#include "ElementTreeAccess.h"

#include <algorithm>

namespace Rml
{

const Box& Element::GetBox()
{
    return box_;
}

float Element::GetClientLeft()
{
    return GetBox().border[3];
}

float Element::GetClientTop()
{
    return GetBox().border[0];
}

float Element::GetClientWidth()
{
    return GetBox().PaddingSize().x;
}

float Element::GetClientHeight()
{
    return GetBox().PaddingSize().y;
}

float Element::GetOffsetWidth()
{
    return GetBox().border_size.x;
}

float Element::GetOffsetHeight()
{
    return GetBox().border_size.y;
}

float Element::GetAbsoluteLeft()
{
    float left = GetBox().offset.x;
    for (Element* ancestor = parent_; ancestor; ancestor = ancestor->parent_)
        left += ancestor->box_.offset.x - ancestor->scroll_offset_.x;
    return left;
}

float Element::GetAbsoluteTop()
{
    float top = GetBox().offset.y;
    for (Element* ancestor = parent_; ancestor; ancestor = ancestor->parent_)
        top += ancestor->box_.offset.y - ancestor->scroll_offset_.y;
    return top;
}

float Element::GetScrollWidth()
{
    return GetBox().scroll_size.x;
}

float Element::GetScrollHeight()
{
    return GetBox().scroll_size.y;
}

void Element::SetScrollLeft(float scroll_left)
{
    float limit = std::max(0.0f, GetScrollWidth() - GetClientWidth());
    scroll_offset_.x = std::clamp(scroll_left, 0.0f, limit);
}

void Element::SetScrollTop(float scroll_top)
{
    float limit = std::max(0.0f, GetScrollHeight() - GetClientHeight());
    scroll_offset_.y = std::clamp(scroll_top, 0.0f, limit);
}

bool Element::IsVisible() const
{
    return owner_document_ && ElementTreeAccess::IsShown(*owner_document_);
}

bool Element::SetProperty(const String& name, const String& value)
{
    for (auto& declaration : inline_declarations_)
        if (declaration.first == name)
        {
            declaration.second = value;
            return true;
        }
    inline_declarations_.emplace_back(name, value);
    return true;
}

void Element::RemoveProperty(const String& name)
{
    std::erase_if(inline_declarations_, [&](const auto& declaration) { return declaration.first == name; });
}

}  // namespace Rml
