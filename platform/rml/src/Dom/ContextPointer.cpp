// Pointer input: hover, presses, clicks and double clicks, dragging, and the wheel.
#include <cmath>

#include "../Controls/SelectList.h"
#include "../Layout/HitTest.h"
#include "../Layout/ScrollBar.h"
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

// Two clicks on the same element closer together than this, measured in the system interface's
// elapsed seconds, make a double click.
constexpr double double_click_seconds = 0.5;
// How far a press must travel before it becomes a drag, in dp: a hand that shakes a little
// while clicking still clicks.
constexpr float drag_threshold_dp = 4.0f;

// An element the library gives the focus to when pressed; others leave it on their document.
bool IsFocusable(const Element& element)
{
    // The three form-control tags are focusable, and so is any element with a tabindex attribute,
    // whatever its value.
    const String& tag = element.GetTagName();
    return tag == "input" || tag == "select" || tag == "textarea" || element.HasAttribute("tabindex");
}

double Now()
{
    // Without a system interface the time stays at 0, so a repeat click on the same element always
    // falls inside the double-click window.
    SystemInterface* system = GetSystemInterface();
    return system ? system->GetElapsedTime() : 0.0;
}

}  // namespace

Dictionary Context::MouseParameters(int button) const
{
    // Every mouse event carries the pointer position in context pixels and the button index, which
    // is 0 when no button applies.
    return Dictionary{{"mouse_x", mouse_position_.x}, {"mouse_y", mouse_position_.y}, {"button", button}};
}

void Context::SetHover(Element* element)
{
    if (element == hover_)
        return;
    Element* old_hover = hover_;
    hover_ = element;
    // Only ancestors of the old hover that are not also ancestors of the new one lose :hover, so
    // shared ancestors keep it without a style change.
    for (Element* e = old_hover; e; e = e->GetParentNode())
        if (!ElementTreeAccess::IsWithin(element, e))
            e->SetPseudoClass("hover", false);
    for (Element* e = element; e; e = e->GetParentNode())
        e->SetPseudoClass("hover", true);
    // Mouseout fires after hover_ already names the new element. If a handler moves the hover,
    // Mouseover for the stale element is skipped.
    if (old_hover)
        old_hover->DispatchEvent(EventId::Mouseout, MouseParameters(0));
    if (element && element == hover_)
        element->DispatchEvent(EventId::Mouseover, MouseParameters(0));

    // The cursor comes from the hovered element's computed style, or is empty over nothing; the
    // system interface is told only when it changes.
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
    // Only both coordinates negative marks the pointer as outside the context; one negative
    // coordinate still hit-tests.
    bool parked = mouse_position_.x < 0 && mouse_position_.y < 0;
    SetHover(parked ? nullptr
                    : ElementAtPoint(*this, Vector2f(static_cast<float>(mouse_position_.x),
                                                     static_cast<float>(mouse_position_.y))));
}

bool Context::ProcessMouseMove(int x, int y, int)
{
    mouse_position_ = {x, y};
    // A held scroll bar follows the pointer before anything else. A held select-list bar takes the
    // move entirely.
    if (scroll_bar_element_)
        DragScrollBar();
    if (select_bar_held_)
    {
        DragSelectListBar();
        // No hover update, drag or Mousemove follows while the list bar is held.
        return false;
    }
    UpdateHover();
    // A press on a draggable element becomes a drag only once the pointer passes the threshold,
    // and ContinueDrag then runs in the same move.
    if (drag_candidate_ && !drag_element_ && PastDragThreshold())
        StartDrag();
    if (drag_element_)
        ContinueDrag();
    // A press inside a text input selects as the pointer moves, inside the box or out of it.
    if (auto* input = dynamic_cast<ElementFormControlInput*>(active_))
        input->DragSelectTo(static_cast<float>(x));
    if (hover_)
        return hover_->DispatchEvent(EventId::Mousemove, MouseParameters(0));
    return true;
}

bool Context::ProcessMouseButtonDown(int button_index, int)
{
    // Hover is refreshed first, so the press goes to what is under the pointer now, even with no
    // move before it.
    UpdateHover();
    Element* target = hover_;
    // A press outside an open select closes it, including a press over nothing.
    if (open_select_ && !ElementTreeAccess::IsWithin(target, open_select_))
        open_select_->HideSelectBox();
    if (!target)
        return true;
    // A primary press on the select list's bar, tried first, or on an element's scroll bar grabs
    // that bar; the element gets no Mousedown or :active.
    if (button_index == 0 && (PressSelectListBar() || PressScrollBar()))
        return false;
    if (button_index == 0)
    {
        active_ = target;
        // The target and every ancestor get :active; ProcessMouseButtonUp clears the same chain
        // from active_.
        for (Element* e = target; e; e = e->GetParentNode())
            e->SetPseudoClass("active", true);
        // The focus goes to the nearest focusable element at or above the target.
        Element* focus = target;
        while (focus && !IsFocusable(*focus))
            focus = focus->GetParentNode();
        // A disabled control refuses the focus: the press leaves it on the document.
        if (!focus || !SetFocus(focus))
            SetFocus(target->GetOwnerDocument());
        // The nearest element at or above the target whose drag is not None decides. Block ends
        // the search with no candidate; any other value makes that element the candidate and
        // records whether it drags a clone.
        drag_candidate_ = nullptr;
        for (Element* e = target; e; e = e->GetParentNode())
        {
            Drag drag = ElementTreeAccess::Computed(*e).drag;
            if (drag == Drag::None)
                continue;
            if (drag != Drag::Block)
            {
                drag_candidate_ = e;
                drag_clones_ = drag == Drag::Clone;
                drag_start_mouse_ = mouse_position_;
            }
            break;
        }
    }
    return target->DispatchEvent(EventId::Mousedown, MouseParameters(button_index));
}

bool Context::ProcessMouseButtonUp(int button_index, int)
{
    // Releasing a held bar only ends the grab: no Mouseup, click or :active reset comes from this
    // release.
    if (button_index == 0 && (scroll_bar_element_ || select_bar_held_))
    {
        scroll_bar_element_ = nullptr;
        select_bar_held_ = false;
        return false;
    }
    UpdateHover();
    Element* target = hover_;
    bool result = target ? target->DispatchEvent(EventId::Mouseup, MouseParameters(button_index)) : true;
    // Only the primary button ends :active, drags and clicks.
    if (button_index != 0)
        return result;

    Element* pressed = active_;
    for (Element* e = active_; e; e = e->GetParentNode())
        e->SetPseudoClass("active", false);
    active_ = nullptr;
    // A release that ends a drag produces no Click.
    if (drag_element_)
    {
        EndDrag();
        return result;
    }
    drag_candidate_ = nullptr;
    // A click needs the press and the release on the same element; pressing a button, moving off
    // and releasing elsewhere gives none.
    if (target && target == pressed)
    {
        double now = Now();
        // The time is taken before Click runs, so the handler's time does not count. A second
        // click on the same element within 0.5 s makes a pair.
        bool second = last_click_ == target && now - last_click_time_ < double_click_seconds;
        target->DispatchEvent(EventId::Click, MouseParameters(button_index));
        // The click handler may have removed the element; OnElementDetached then cleared it.
        if (second && hover_ == target)
        {
            target->DispatchEvent(EventId::Dblclick, MouseParameters(button_index));
            // Clearing last_click_ makes a third quick click start a new pair rather than another
            // double click.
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

bool Context::PastDragThreshold() const
{
    // Squared lengths are compared. At dp ratio 2 the threshold is 8 px, so a move of (5,6) gives
    // 61, below 64, with no drag yet, while (6,6) gives 72 and starts one.
    const float dx = static_cast<float>(mouse_position_.x - drag_start_mouse_.x);
    const float dy = static_cast<float>(mouse_position_.y - drag_start_mouse_.y);
    const float threshold = drag_threshold_dp * dp_ratio_;
    return dx * dx + dy * dy >= threshold * threshold;
}

bool Context::PressScrollBar()
{
    const Vector2f pointer{static_cast<float>(mouse_position_.x), static_cast<float>(mouse_position_.y)};
    // Walks up from the hovered element and tests the vertical bar before the horizontal one at
    // each level; the first bar under the pointer wins.
    for (Element* element = hover_; element; element = element->GetParentNode())
        for (ScrollAxis axis : {ScrollAxis::Y, ScrollAxis::X})
        {
            const ScrollBar bar = ScrollBarOf(*element, axis);
            const Vector2f local = pointer - Vector2f(element->GetAbsoluteLeft(), element->GetAbsoluteTop());
            if (!bar.Contains(local))
                continue;
            // at is the pointer's distance along the axis from the thumb's start, in the element's
            // own coordinates.
            const float at = Along(local, axis) - Along(bar.thumb_origin, axis);
            const float thumb_length = Along(bar.thumb_size, axis);
            const bool on_thumb = at >= 0.0f && at < thumb_length;
            scroll_bar_element_ = element;
            scroll_bar_axis_ = static_cast<int>(axis);
            // Grabbing the thumb keeps the point where it was taken. A press on the track centres
            // the thumb under the pointer, which the DragScrollBar call applies at once.
            scroll_bar_grab_ = on_thumb ? at : thumb_length / 2.0f;
            if (!on_thumb)
                DragScrollBar();
            return true;
        }
    return false;
}

bool Context::PressSelectListBar()
{
    if (!open_select_ || !ElementTreeAccess::IsWithin(hover_, open_select_))
        return false;
    // PlaceSelectList positions the options and returns the list's box, used here for hit testing
    // in select-local coordinates.
    const SelectListBox list = PlaceSelectList(*open_select_);
    const Vector2f local = Vector2f(static_cast<float>(mouse_position_.x), static_cast<float>(mouse_position_.y)) -
                           Vector2f(open_select_->GetAbsoluteLeft(), open_select_->GetAbsoluteTop());
    if (!list.OnScrollBar(local))
        return false;
    Vector2f thumb_top, thumb_bottom;
    list.Thumb(thumb_top, thumb_bottom);
    const bool on_thumb = local.y >= thumb_top.y && local.y < thumb_bottom.y;
    scroll_bar_grab_ = on_thumb ? local.y - thumb_top.y : (thumb_bottom.y - thumb_top.y) / 2.0f;
    select_bar_held_ = true;
    if (!on_thumb)
        DragSelectListBar();
    return true;
}

void Context::DragSelectListBar()
{
    // The select may have closed or been detached while its bar was held; the grab is then
    // dropped.
    if (!open_select_)
    {
        select_bar_held_ = false;
        return;
    }
    const SelectListBox list = PlaceSelectList(*open_select_);
    const float y = static_cast<float>(mouse_position_.y) - open_select_->GetAbsoluteTop();
    ScrollSelectList(*open_select_, list.ScrollForThumbAt(y, scroll_bar_grab_));
}

void Context::DragScrollBar()
{
    Element& element = *scroll_bar_element_;
    const auto axis = static_cast<ScrollAxis>(scroll_bar_axis_);
    const ScrollBar bar = ScrollBarOf(element, axis);
    // A hidden bar or one with no travel would divide by zero below, so the drag does nothing.
    if (!bar.shown || bar.travel <= 0.0f)
        return;
    const Vector2f local = Vector2f(static_cast<float>(mouse_position_.x), static_cast<float>(mouse_position_.y)) -
                           Vector2f(element.GetAbsoluteLeft(), element.GetAbsoluteTop());
    // Maps the thumb's start along the track linearly onto the scroll range. With travel 100,
    // range 400 and the pointer 60 from the track start with grab 10, the offset is
    // (60-10)/100*400 = 200.
    const float offset =
        (Along(local, axis) - scroll_bar_grab_ - Along(bar.track_origin, axis)) / bar.travel * bar.range;
    if (axis == ScrollAxis::X)
        element.SetScrollLeft(offset);
    else
        element.SetScrollTop(offset);
}

// Finds the nearest element at or above the given one that scrolls along the axis and can still
// move in the delta's direction. A box already at its end passes the wheel outward: scrollTop at
// the range with a positive delta is skipped.
Element* Context::ScrollTarget(Element* element, int axis, float delta) const
{
    for (; element; element = element->GetParentNode())
    {
        if (!ScrollsAlong(ElementTreeAccess::Computed(*element), static_cast<ScrollAxis>(axis)))
            continue;
        // Axis 0 is horizontal, as ProcessMouseWheel passes it.
        const bool horizontal = axis == 0;
        float range = horizontal ? element->GetScrollWidth() - element->GetClientWidth()
                                 : element->GetScrollHeight() - element->GetClientHeight();
        float offset = horizontal ? element->GetScrollLeft() : element->GetScrollTop();
        if (range > 0.0f && ((delta > 0 && offset < range) || (delta < 0 && offset > 0)))
            return element;
    }
    return nullptr;
}

bool Context::ProcessMouseWheel(float wheel_delta, int key_modifier_state)
{
    // A single-value wheel scrolls vertically.
    return ProcessMouseWheel(Vector2f(0.0f, wheel_delta), key_modifier_state);
}

bool Context::ProcessMouseWheel(const Vector2f& wheel_delta, int)
{
    UpdateHover();
    // Nothing under the pointer or a zero delta dispatches nothing.
    if (!hover_ || wheel_delta == Vector2f())
        return true;
    Dictionary parameters = MouseParameters(0);
    parameters["wheel_delta"] = wheel_delta.y;
    parameters["wheel_delta_x"] = wheel_delta.x;
    // When the Mousescroll dispatch returns false, no scrolling is done.
    if (!hover_->DispatchEvent(EventId::Mousescroll, parameters))
        return false;
    // Over an open select's list the wheel scrolls the list alone (its default action).
    if (open_select_ && ElementTreeAccess::IsWithin(hover_, open_select_))
        return false;
    bool scrolled = false;
    // Each axis picks its own target, so one wheel event may scroll two different elements.
    for (int axis : {0, 1})
    {
        const float delta = axis == 0 ? wheel_delta.x : wheel_delta.y;
        Element* target = delta != 0.0f ? ScrollTarget(hover_, axis, delta) : nullptr;
        if (!target)
            continue;
        // Three lines of the scrolled element's text per notch.
        const float step = 3.0f * ElementTreeAccess::Computed(*target).LineHeightPx();
        if (axis == 0)
            target->SetScrollLeft(target->GetScrollLeft() + delta * step);
        else
            target->SetScrollTop(target->GetScrollTop() + delta * step);
        scrolled = true;
    }
    if (!scrolled)
        return true;
    // Content moved under the pointer, so hover is refreshed. A scroll returns false; a wheel that
    // scrolled nothing returns true.
    UpdateHover();
    return false;
}

}  // namespace Rml
