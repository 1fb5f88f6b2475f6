// Drag and drop: the events of the dragged element and of what lies under the pointer, and the
// copy that follows the pointer in drag mode clone.
#include "ElementTreeAccess.h"
#include "Rml/Context.h"
#include "Rml/Factory.h"

namespace Rml
{
namespace
{

String Pixels(float value)
{
    return std::to_string(value) + "px";
}

}  // namespace

void Context::StartDrag()
{
    drag_element_ = drag_candidate_;
    drag_element_->DispatchEvent(EventId::Dragstart, MouseParameters(0));
    // The copy is made after dragstart, so it shows what its handlers changed; they may also
    // have removed the element, which ended the drag.
    if (drag_element_ && drag_clones_)
        CreateDragClone();
}

void Context::ContinueDrag()
{
    MoveDragClone();
    Dictionary parameters = MouseParameters(0);
    parameters["drag_element"] = static_cast<void*>(drag_element_);
    drag_element_->DispatchEvent(EventId::Drag, parameters);
    Element* target = hover_ && drag_element_ && !ElementTreeAccess::IsWithin(hover_, drag_element_) ? hover_ : nullptr;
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
    ReleaseDragClone();
}

void Context::CreateDragClone()
{
    ElementDocument* source = drag_element_->GetOwnerDocument();
    ElementPtr clone = drag_element_->Clone();
    ElementPtr layer_element = Factory::InstanceElement(nullptr, "body", "body", {});
    auto* layer = dynamic_cast<ElementDocument*>(layer_element.get());
    if (!source || !clone || !layer)
        return;
    ReleaseDragClone();
    layer_element.release();
    drag_layer_.reset(layer);
    ElementTreeAccess::SetContext(*layer, this);
    // The layer has the source document's sheet, so the copy is styled (and inherits from the
    // body rules) as the original is, but it covers nothing itself.
    ElementTreeAccess::DocumentSheet(*layer) = ElementTreeAccess::DocumentSheet(*source);
    for (const char* edge : {"margin", "padding", "border-width"})
        layer->SetProperty(edge, "0");
    layer->SetProperty("background-color", "transparent");

    drag_start_position_ = {drag_element_->GetAbsoluteLeft(), drag_element_->GetAbsoluteTop()};
    clone->SetProperty("position", "absolute");
    clone->SetProperty("margin", "0");
    clone->SetProperty("box-sizing", "border-box");
    clone->SetProperty("width", Pixels(drag_element_->GetOffsetWidth()));
    clone->SetProperty("height", Pixels(drag_element_->GetOffsetHeight()));
    drag_clone_ = layer->AppendChild(std::move(clone));
    MoveDragClone();
}

void Context::MoveDragClone()
{
    if (!drag_clone_)
        return;
    drag_clone_->SetProperty(
        "left", Pixels(drag_start_position_.x + static_cast<float>(mouse_position_.x - drag_start_mouse_.x)));
    drag_clone_->SetProperty(
        "top", Pixels(drag_start_position_.y + static_cast<float>(mouse_position_.y - drag_start_mouse_.y)));
}

void Context::ReleaseDragClone()
{
    drag_clone_ = nullptr;
    drag_layer_.reset();
}

}  // namespace Rml
