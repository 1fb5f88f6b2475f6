/*
 * Implements the document element, a root element that is its own owner document and keeps shown
 * and modal state. Stacking, focus and closing are passed to its context, and each of these steps
 * is skipped when the document has no context. Show and Hide send their events only when the shown
 * state actually changes. CreateElement and CreateTextNode build elements through the Factory and
 * mark the whole new subtree as owned by this document.
 */
#include "Rml/ElementDocument.h"

#include "ElementTreeAccess.h"
#include "Rml/Context.h"
#include "Rml/Factory.h"

namespace Rml
{

ElementDocument::ElementDocument(const String& tag) : Element(tag)
{
    // Because the document owns itself, the owner check in Show treats focus on the document
    // itself as already inside it.
    owner_document_ = this;
}

ElementDocument::~ElementDocument() = default;

void ElementDocument::Show(ModalFlag modal_flag, FocusFlag focus_flag)
{
    // Keep leaves the current modal state alone, and any other flag overwrites it.
    if (modal_flag != ModalFlag::Keep)
        modal_ = modal_flag == ModalFlag::Modal;
    // The old state is read before it is set, so showing an already shown document raises and
    // refocuses it but sends no second Show event.
    bool was_shown = shown_;
    shown_ = true;
    if (context_ && (focus_flag == FocusFlag::Auto || focus_flag == FocusFlag::Document))
    {
        context_->RaiseDocument(this);
        Element* focus = context_->GetFocusElement();
        // Focus moves only when nothing is focused or the focus is in another document, so an
        // element already focused inside this document keeps focus.
        if (!focus || focus->GetOwnerDocument() != this)
            context_->SetFocus(this);
    }
    if (!was_shown)
        DispatchEvent(EventId::Show, Dictionary());
}

void ElementDocument::Hide()
{
    // An early return makes repeated Hide calls send one Hide event and one context notification.
    if (!shown_)
        return;
    shown_ = false;
    // Hiding clears modal, so a later Show with ModalFlag::Keep brings the document back as
    // non-modal.
    modal_ = false;
    if (context_)
        context_->OnDocumentHidden(this);
    DispatchEvent(EventId::Hide, Dictionary());
}

void ElementDocument::Close()
{
    if (context_)
        context_->UnloadDocument(this);
}

void ElementDocument::PullToFront()
{
    if (context_)
        context_->RaiseDocument(this);
}

void ElementDocument::PushToBack()
{
    if (context_)
        context_->LowerDocument(this);
}

ElementPtr ElementDocument::CreateElement(const String& name)
{
    ElementPtr element = Factory::InstanceElement(this, name, name, {});
    // A null result from the Factory is returned as is.
    if (element)
        element->SetOwnerDocumentRecursive(this);
    return element;
}

ElementPtr ElementDocument::CreateTextNode(const String& text)
{
    ElementPtr element = Factory::InstanceTextElement(text);
    if (element)
        element->SetOwnerDocumentRecursive(this);
    return element;
}

}  // namespace Rml
