// Pointer input: hover, presses, clicks and double clicks, dragging, and the wheel.
#include <cmath>

#include "../Layout/HitTest.h"
#include "../Style/ComputedValues.h"
#include "ElementTreeAccess.h"
#include "Rml/Context.h"
#include "Rml/Core.h"
#include "Rml/ElementFormControlInput.h"
#include "Rml/ElementFormControlSelect.h"

namespace Rml
{
namespace
{

constexpr double double_click_seconds = 0.5;

// An element the library gives the focus to when pressed; others leave it on their document.
bool IsFocusable(const Element& element)
{
    const String& tag = element.GetTagName();
    return tag == "input" || tag == "select" || tag == "textarea" || element.HasAttribute("tabindex");
}

bool Contains(const Element* root, const Element* element)
{
    for (; element; element = element->GetParentNode())
        if (element == root)
            return true;
    return false;
}

double Now()
{
    SystemInterface* system = GetSystemInterface();
    return system ? system->GetElapsedTime() : 0.0;
}

}  // namespace

Dictionary Context::MouseParameters(int button) const
{
    return Dictionary{{"mouse_x", mouse_position_.x}, {"mouse_y", mouse_position_.y}, {"button", button}};
}

void Context::SetHover(Element* element)
{
    if (element == hover_)
        return;
    Element* old_hover = hover_;
    hover_ = element;
    for (Element* e = old_hover; e; e = e->GetParentNode())
        if (!Contains(e, element))
            e->SetPseudoClass("hover", false);
    for (Element* e = element; e; e = e->GetParentNode())
        e->SetPseudoClass("hover", true);
    if (old_hover)
        old_hover->DispatchEvent(EventId::Mouseout, MouseParameters(0));
    if (element && element == hover_)
        element->DispatchEvent(EventId::Mouseover, MouseParameters(0));

    String cursor = hover_ ? ElementTreeAccess::Computed(*hover_).cursor : String();
    if (cursor != cursor_)
    {
        cursor_ = cursor;
        if (SystemInterface* system = GetSystemInterface())
            system->SetMouseCursor(cursor_);
    }
}

void Context::UpdateHover()
{
    bool parked = mouse_position_.x < 0 && mouse_position_.y < 0;
    SetHover(parked ? nullptr
                    : ElementAtPoint(*this, Vector2f(static_cast<float>(mouse_position_.x),
                                                     static_cast<float>(mouse_position_.y))));
}

bool Context::ProcessMouseMove(int x, int y, int)
{
    mouse_position_ = {x, y};
    UpdateHover();
    if (drag_candidate_ && !drag_element_)
    {
        drag_element_ = drag_candidate_;
        Dictionary parameters = MouseParameters(0);
        drag_element_->DispatchEvent(EventId::Dragstart, parameters);
    }
    if (drag_element_)
        ContinueDrag();
    // A press inside a text input selects as the pointer moves, inside the box or out of it.
    if (auto* input = dynamic_cast<ElementFormControlInput*>(active_))
        input->DragSelectTo(static_cast<float>(x));
    if (hover_)
        return hover_->DispatchEvent(EventId::Mousemove, MouseParameters(0));
    return true;
}

void Context::ContinueDrag()
{
    Dictionary parameters = MouseParameters(0);
    parameters["drag_element"] = static_cast<void*>(drag_element_);
    drag_element_->DispatchEvent(EventId::Drag, parameters);
    Element* target = hover_ && drag_element_ && !Contains(drag_element_, hover_) ? hover_ : nullptr;
    if (target != drag_hover_)
    {
        if (drag_hover_)
            drag_hover_->DispatchEvent(EventId::Dragout, parameters);
        drag_hover_ = target;
        if (drag_hover_)
            drag_hover_->DispatchEvent(EventId::Dragover, parameters);
    }
    if (drag_hover_)
        drag_hover_->DispatchEvent(EventId::Dragmove, parameters);
}

void Context::EndDrag()
{
    Dictionary parameters = MouseParameters(0);
    parameters["drag_element"] = static_cast<void*>(drag_element_);
    if (drag_hover_)
        drag_hover_->DispatchEvent(EventId::Dragdrop, parameters);
    if (drag_element_)
        drag_element_->DispatchEvent(EventId::Dragend, parameters);
    drag_element_ = drag_hover_ = drag_candidate_ = nullptr;
}

bool Context::ProcessMouseButtonDown(int button_index, int)
{
    UpdateHover();
    Element* target = hover_;
    if (open_select_ && !Contains(open_select_, target))
        open_select_->HideSelectBox();
    if (!target)
        return true;
    if (button_index == 0)
    {
        active_ = target;
        for (Element* e = target; e; e = e->GetParentNode())
            e->SetPseudoClass("active", true);
        Element* focus = target;
        while (focus && !IsFocusable(*focus))
            focus = focus->GetParentNode();
        SetFocus(focus ? focus : target->GetOwnerDocument());
        drag_candidate_ = nullptr;
        for (Element* e = target; e; e = e->GetParentNode())
        {
            Drag drag = ElementTreeAccess::Computed(*e).drag;
            if (drag == Drag::None)
                continue;
            if (drag != Drag::Block)
                drag_candidate_ = e;
            break;
        }
    }
    return target->DispatchEvent(EventId::Mousedown, MouseParameters(button_index));
}

bool Context::ProcessMouseButtonUp(int button_index, int)
{
    UpdateHover();
    Element* target = hover_;
    bool result = target ? target->DispatchEvent(EventId::Mouseup, MouseParameters(button_index)) : true;
    if (button_index != 0)
        return result;

    Element* pressed = active_;
    for (Element* e = active_; e; e = e->GetParentNode())
        e->SetPseudoClass("active", false);
    active_ = nullptr;
    if (drag_element_)
    {
        EndDrag();
        return result;
    }
    drag_candidate_ = nullptr;
    if (target && target == pressed)
    {
        double now = Now();
        bool second = last_click_ == target && now - last_click_time_ < double_click_seconds;
        target->DispatchEvent(EventId::Click, MouseParameters(button_index));
        // The click handler may have removed the element; OnElementDetached then cleared it.
        if (second && hover_ == target)
        {
            target->DispatchEvent(EventId::Dblclick, MouseParameters(button_index));
            last_click_ = nullptr;
        }
        else
        {
            last_click_ = target;
            last_click_time_ = now;
        }
    }
    return result;
}

Element* Context::ScrollTarget(Element* element, float delta) const
{
    for (; element; element = element->GetParentNode())
    {
        const ComputedValues& style = ElementTreeAccess::Computed(*element);
        if (style.overflow_y != Overflow::Auto && style.overflow_y != Overflow::Scroll)
            continue;
        float range = element->GetScrollHeight() - element->GetClientHeight();
        float top = element->GetScrollTop();
        if (range > 0.0f && ((delta > 0 && top < range) || (delta < 0 && top > 0)))
            return element;
    }
    return nullptr;
}

bool Context::ProcessMouseWheel(float wheel_delta, int)
{
    UpdateHover();
    if (!hover_ || wheel_delta == 0.0f)
        return true;
    Dictionary parameters = MouseParameters(0);
    parameters["wheel_delta"] = wheel_delta;
    if (!hover_->DispatchEvent(EventId::Mousescroll, parameters))
        return false;
    Element* target = ScrollTarget(hover_, wheel_delta);
    if (!target)
        return true;
    // Three lines of the scrolled element's text per notch.
    float step = 3.0f * ElementTreeAccess::Computed(*target).LineHeightPx();
    target->SetScrollTop(target->GetScrollTop() + wheel_delta * step);
    UpdateHover();
    return false;
}

}  // namespace Rml
