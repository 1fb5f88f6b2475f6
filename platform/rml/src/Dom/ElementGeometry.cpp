// Geometry getters read what layout stored in the element's box.
#include "DirtyFlags.h"
#include "ElementTreeAccess.h"
#include "../Style/ComputedValues.h"

#include <algorithm>

namespace Rml
{

// Layout is brought up to date only when the element has an owner document and that document has a
// context. Otherwise the stored box is returned unchanged.
const Box& Element::GetBox()
{
    // Layout runs on demand, so sizes read right after a change (or after Show) are current.
    if (owner_document_)
        if (Context* context = ElementTreeAccess::DocumentContext(*owner_document_))
            ElementTreeAccess::UpdateDocument(*context, *owner_document_);
    return box_;
}

float Element::GetClientLeft()
{
    // The border array is read with index 3 as the left width and index 0 (in GetClientTop) as the
    // top width.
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
    // Only this element's GetBox triggers layout, and the ancestors' stored boxes are read after
    // that update. Each ancestor adds its offset and subtracts its scroll. For example, offset 10
    // inside a parent at offset 100 scrolled by 30 gives 80.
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
    // The limit is the scroll size minus the client size, floored at 0. A scroll width of 500 and
    // a client width of 200 allow 0 to 300, and content narrower than the client allows only 0.
    float limit = std::max(0.0f, GetScrollWidth() - GetClientWidth());
    float clamped = std::clamp(scroll_left, 0.0f, limit);
    // When the clamped value is unchanged, nothing is marked dirty and no Scroll event is sent.
    if (clamped == scroll_offset_.x)
        return;
    scroll_offset_.x = clamped;
    MarkGeometryDirty(*this);
    DispatchEvent(EventId::Scroll, Dictionary());
}

void Element::SetScrollTop(float scroll_top)
{
    float limit = std::max(0.0f, GetScrollHeight() - GetClientHeight());
    float clamped = std::clamp(scroll_top, 0.0f, limit);
    if (clamped == scroll_offset_.y)
        return;
    scroll_offset_.y = clamped;
    MarkGeometryDirty(*this);
    DispatchEvent(EventId::Scroll, Dictionary());
}

bool Element::IsVisible() const
{
    if (!owner_document_ || !ElementTreeAccess::IsShown(*owner_document_))
        return false;
    for (const Element* element = this; element; element = element->parent_)
    {
        const ComputedValues& style = ElementTreeAccess::Computed(*element);
        // display:none on the element or on any ancestor hides it, but visibility:hidden counts
        // only on the element itself.
        if (style.display == Display::None || (element == this && style.visibility == Visibility::Hidden))
            return false;
    }
    return true;
}

}  // namespace Rml
