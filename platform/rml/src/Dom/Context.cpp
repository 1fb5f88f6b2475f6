/*
 * Owns a context's documents and drives them. documents_ holds them in stacking order with the
 * front one last; Update styles and lays out each document against the context dimensions and
 * fires Resize when layout reports one, and Render hands off to the Renderer. Loading creates a
 * document through the Factory, parses RML into it and fires Load. Unloading fires Unload, clears
 * the pointer state held inside the document and parks it in unloaded_, which is emptied on the
 * next Update outside a dispatch. focus_order_ lists documents by when they were last focused; it
 * decides where the focus goes when a focused document leaves, and key and text input go to the
 * focus or the frontmost shown document.
 */
#include "Rml/Context.h"

#include <algorithm>

#include "../Core/Globals.h"
#include "DirtyFlags.h"
#include "ElementRelease.h"
#include "../Controls/SelectList.h"
#include "../Layout/LayoutUpdate.h"
#include "../Render/DrawList.h"
#include "../Render/Renderer.h"
#include "../Style/StyleEngine.h"
#include "ElementTreeAccess.h"
#include "RmlParser.h"
#include "Rml/ElementFormControlSelect.h"
#include "Rml/Factory.h"
#include "Rml/Log.h"

namespace Rml
{

Context::Context(const String& name, RenderInterface* render_interface)
    : name_(name), render_interface_(render_interface)
{}

Context::~Context()
{
    // Raw pointers into the documents are dropped before the documents themselves are destroyed
    // below.
    focus_ = hover_ = active_ = nullptr;
    ReleaseDragClone();
    unloaded_.clear();
    documents_.clear();
    // Elements that handlers released during the last dispatch wait for the next update; a
    // context removed before that update must not leave them waiting for ever.
    ReleasePendingElements();
}

void Context::SetDimensions(const Vector2i& dimensions)
{
    // An unchanged size does nothing; otherwise every document's layout is marked so the next
    // Update lays it out again at the new size.
    if (dimensions == dimensions_)
        return;
    dimensions_ = dimensions;
    for (auto& document : documents_)
        MarkLayoutDirty(*document);
}

void Context::SetDensityIndependentPixelRatio(float ratio)
{
    // A zero, negative or NaN ratio falls back to 1, so dp values never scale to zero or flip
    // sign.
    ratio = ratio > 0.0f ? ratio : 1.0f;
    if (ratio == dp_ratio_)
        return;
    dp_ratio_ = ratio;
    // Marking with the subtree flag makes every element's style resolve again, since
    // StyleEngine::Update computes with this ratio.
    for (auto& document : documents_)
        MarkStyleDirty(*document, true);
}

void Context::SetDropDownInsets(float top, float bottom)
{
    if (top == drop_down_inset_top_ && bottom == drop_down_inset_bottom_)
        return;
    drop_down_inset_top_ = top;
    drop_down_inset_bottom_ = bottom;
    // Only the open select is re-marked; no other element is touched by this change.
    if (open_select_)
        MarkGeometryDirty(*open_select_);
}

bool Context::Update()
{
    // Destroying unloaded documents or released elements while an event dispatch is on the stack
    // would free objects that running handlers still use, so this waits for an Update outside any
    // dispatch.
    if (!IsDispatching())
    {
        unloaded_.clear();
        ReleasePendingElements();
    }
    // By index: a resize handler may load or unload documents.
    for (size_t i = 0; i < documents_.size(); ++i)
        UpdateDocument(*documents_[i]);
    // An open select's options stand where its list shows them once its document is laid out.
    if (open_select_ && open_select_->GetOwnerDocument())
        PlaceSelectList(*open_select_);
    return true;
}

void Context::UpdateDocument(ElementDocument& document)
{
    // Guards against re-entry from a handler run during styling or layout. The flag is cleared
    // before Resize is dispatched, so a resize handler may itself trigger updates.
    if (laying_out_)
        return;
    laying_out_ = true;
    StyleEngine::Update(document, dp_ratio_);
    bool resized =
        UpdateLayout(document, Vector2f(static_cast<float>(dimensions_.x), static_cast<float>(dimensions_.y)));
    laying_out_ = false;
    if (resized)
        document.DispatchEvent(EventId::Resize, Dictionary());
}

bool Context::Render()
{
    Renderer::Render(*this);
    return true;
}

bool Context::RenderNeeded()
{
    return Renderer::RenderNeeded(*this);
}

// Creates the render record on first access, so a context that never asks for it holds none.
RenderRecord& ElementTreeAccess::Record(Context& context)
{
    if (!context.render_record_)
        context.render_record_ = std::make_unique<RenderRecord>();
    return *context.render_record_;
}

ElementDocument* Context::CreateDocument(const String& instancer_name)
{
    // Made with tag "body"; the instancer's result is accepted only if it is an ElementDocument.
    ElementPtr element = Factory::InstanceElement(nullptr, instancer_name, "body", {});
    auto* document = dynamic_cast<ElementDocument*>(element.get());
    if (!document)
    {
        Log::Message(Log::LT_ERROR, "The instancer '%s' made no document", instancer_name.c_str());
        return nullptr;
    }
    // Ownership leaves the ElementPtr only after the type check, so an element that fails the cast
    // is still destroyed when element goes out of scope.
    element.release();
    ElementTreeAccess::SetContext(*document, this);
    documents_.emplace_back(document);
    return document;
}

ElementDocument* Context::LoadDocument(const String& document_path)
{
    String rml;
    if (!ActiveFileInterface().LoadFile(document_path, rml))
    {
        Log::Message(Log::LT_ERROR, "Could not load document %s", document_path.c_str());
        return nullptr;
    }
    return LoadDocumentFromMemory(rml, document_path);
}

ElementDocument* Context::LoadDocumentFromMemory(const String& rml, const String& source_url)
{
    ElementDocument* document = CreateDocument();
    if (!document)
        return nullptr;
    ElementTreeAccess::SetSourceUrl(*document, source_url);
    RmlParser::ParseDocument(*document, rml);
    // Load fires after the whole RML is parsed, so its handlers see the complete tree.
    document->DispatchEvent(EventId::Load, Dictionary());
    return document;
}

void Context::UnloadDocument(ElementDocument* document)
{
    // A document this context does not hold is ignored.
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (it == documents_.end())
        return;
    // Unload is dispatched while the document is still in documents_ and still counted as shown,
    // which is why OnDocumentHidden excludes it by identity.
    document->DispatchEvent(EventId::Unload, Dictionary());
    OnDocumentHidden(document);
    OnElementDetached(document);
    std::erase(focus_order_, document);
    // The search runs again: an unload handler may have changed the list.
    it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (it == documents_.end())
        return;
    // The document moves to unloaded_ rather than being destroyed, because the caller's stack may
    // still run code on it; Update frees it later.
    unloaded_.push_back(std::move(*it));
    documents_.erase(it);
}

void Context::UnloadAllDocuments()
{
    // Unloads the frontmost first. The loop runs until the list is empty, so a document loaded by
    // an unload handler is unloaded too.
    while (!documents_.empty())
        UnloadDocument(documents_.back().get());
}

ElementDocument* Context::GetDocument(int index)
{
    // Out-of-range indices, negatives included, give null.
    return index >= 0 && index < GetNumDocuments() ? documents_[index].get() : nullptr;
}

ElementDocument* Context::GetDocument(const String& id)
{
    // Returns the first match from the back of the stacking order.
    for (auto& document : documents_)
        if (document->GetId() == id)
            return document.get();
    return nullptr;
}

void Context::OnElementDetached(Element* element)
{
    // Each check covers the detached element and its descendants. Pointers inside the subtree are
    // cleared so that no later input reaches an element leaving the tree.
    if (ElementTreeAccess::IsWithin(focus_, element))
    {
        Element* old_focus = focus_;
        focus_ = nullptr;
        // No Blur is dispatched for a detached element; only its :focus state is removed.
        old_focus->SetPseudoClass("focus", false);
    }
    // When the hovered element is inside the subtree, :hover comes off the whole ancestor chain
    // from hover_, the same chain SetHover marked.
    for (Element* e = hover_; e; e = e->GetParentNode())
        if (e == element)
        {
            for (Element* h = hover_; h; h = h->GetParentNode())
                h->SetPseudoClass("hover", false);
            hover_ = nullptr;
            break;
        }
    if (ElementTreeAccess::IsWithin(active_, element))
    {
        for (Element* a = active_; a; a = a->GetParentNode())
            a->SetPseudoClass("active", false);
        active_ = nullptr;
    }
    if (open_select_ && ElementTreeAccess::IsWithin(open_select_, element))
        open_select_ = nullptr;
    // These pointers only need nulling; they carry no pseudo-class.
    for (Element** pointer : {&last_click_, &drag_candidate_, &drag_hover_, &scroll_bar_element_})
        if (ElementTreeAccess::IsWithin(*pointer, element))
            *pointer = nullptr;
    // Detaching the dragged element ends the drag without Dragdrop or Dragend and drops its clone.
    if (ElementTreeAccess::IsWithin(drag_element_, element))
    {
        drag_element_ = drag_candidate_ = drag_hover_ = nullptr;
        ReleaseDragClone();
    }
}

void Context::OnDocumentHidden(ElementDocument* document)
{
    // Nothing to do unless the focus lies in the document that is going.
    if (!focus_ || focus_->GetOwnerDocument() != document)
        return;
    // A closed document is still counted as shown while it goes, so it is passed over by name.
    const auto takesFocus = [document](ElementDocument* other) {
        return other != document && ElementTreeAccess::IsShown(*other);
    };
    // Prefers the most recently focused other shown document, then the frontmost shown one, and
    // finally leaves no focus at all.
    for (auto it = focus_order_.rbegin(); it != focus_order_.rend(); ++it)
        if (takesFocus(*it))
        {
            SetFocus(*it);
            return;
        }
    for (auto it = documents_.rbegin(); it != documents_.rend(); ++it)
        if (takesFocus(it->get()))
        {
            SetFocus(it->get());
            return;
        }
    SetFocus(nullptr);
}

ElementDocument* Context::FrontShownDocument() const
{
    for (auto it = documents_.rbegin(); it != documents_.rend(); ++it)
        if (ElementTreeAccess::IsShown(**it))
            return it->get();
    return nullptr;
}

void Context::RaiseDocument(ElementDocument* document)
{
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    // Rotation moves the document to the end, the front of the stacking order, and keeps the
    // others' order: [A,B,C] raising A gives [B,C,A].
    if (it != documents_.end())
        std::rotate(it, it + 1, documents_.end());
}

void Context::LowerDocument(ElementDocument* document)
{
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    // Moves the document to the start, the back of the stacking order: [A,B,C] lowering C gives
    // [C,A,B].
    if (it != documents_.end())
        std::rotate(documents_.begin(), it, it + 1);
}

bool Context::SetFocus(Element* element)
{
    // Refocusing the current element succeeds with no events.
    if (element == focus_)
        return true;
    // A disabled form control refuses the focus and the current focus stays where it is.
    if (auto* control = dynamic_cast<ElementFormControl*>(element); control && control->IsDisabled())
        return false;
    Element* old_focus = focus_;
    // focus_ is set before Blur fires, so a blur handler sees the new target and may redirect it.
    focus_ = element;
    if (old_focus)
    {
        old_focus->SetPseudoClass("focus", false);
        old_focus->DispatchEvent(EventId::Blur, Dictionary());
    }
    // A blur handler may have moved the focus elsewhere; that choice stands.
    if (focus_ == element && element)
    {
        // The document moves to the end of focus_order_, marking it as most recently focused for
        // OnDocumentHidden's reverse walk.
        if (ElementDocument* document = element->GetOwnerDocument())
        {
            std::erase(focus_order_, document);
            focus_order_.push_back(document);
        }
        element->SetPseudoClass("focus", true);
        element->DispatchEvent(EventId::Focus, Dictionary());
    }
    return true;
}

Element* Context::KeyTarget() const
{
    // Without focus, keys go to the frontmost shown document; with neither, callers return true
    // without dispatching.
    if (focus_)
        return focus_;
    return FrontShownDocument();
}

bool Context::DispatchKey(EventId id, Input::KeyIdentifier key_identifier, int key_modifier_state)
{
    Element* target = KeyTarget();
    if (!target)
        return true;
    // Modifiers become separate 0/1 entries: a state with KM_CTRL and KM_SHIFT gives ctrl_key 1,
    // shift_key 1, alt_key 0 and meta_key 0.
    Dictionary parameters{
        {"key_identifier", static_cast<int>(key_identifier)},
        {"ctrl_key", (key_modifier_state & Input::KM_CTRL) ? 1 : 0},
        {"shift_key", (key_modifier_state & Input::KM_SHIFT) ? 1 : 0},
        {"alt_key", (key_modifier_state & Input::KM_ALT) ? 1 : 0},
        {"meta_key", (key_modifier_state & Input::KM_META) ? 1 : 0},
    };
    return target->DispatchEvent(id, parameters);
}

bool Context::ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state)
{
    return DispatchKey(EventId::Keydown, key_identifier, key_modifier_state);
}

bool Context::ProcessKeyUp(Input::KeyIdentifier key_identifier, int key_modifier_state)
{
    return DispatchKey(EventId::Keyup, key_identifier, key_modifier_state);
}

bool Context::ProcessTextInput(const String& text)
{
    Element* target = KeyTarget();
    // Empty text dispatches nothing.
    if (!target || text.empty())
        return true;
    return target->DispatchEvent(EventId::Textinput, Dictionary{{"text", text}});
}

}  // namespace Rml
