/*
 * Gives library code access to private state of Element, ElementDocument, ElementText and Context.
 * Fields are returned by reference for reading and writing, and private methods are forwarded. The
 * class holds no state, and each call acts only on the object passed in.
 */
#pragma once

#include "Rml/Context.h"
#include "Rml/Element.h"
#include "Rml/ElementDocument.h"
#include "Rml/ElementText.h"

namespace Rml
{

// The library's own access to element internals that the public surface does not offer.
class ElementTreeAccess
{
public:
    // ReleaseElementNow uses this pointer to pick the instancer's release or a plain delete.
    static ElementInstancer* Instancer(const Element& element) { return element.instancer_; }
    static void SetInstancer(Element& element, ElementInstancer* instancer) { element.instancer_ = instancer; }
    static void SetOwnerDocument(Element& element, ElementDocument* document)
    {
        element.SetOwnerDocumentRecursive(document);
    }
    // The live list is returned by reference, and the dispatcher copies it before calling
    // listeners so changes made during a call do not disturb the loop.
    static std::vector<std::shared_ptr<EventListenerEntry>>& Listeners(Element& element) { return element.listeners_; }
    static void ProcessDefaultAction(Element& element, Event& event) { element.ProcessDefaultAction(event); }
    // Only the pointer is set. Show, Hide, Close and GetBox all do nothing with the context while
    // it is null.
    static void SetContext(ElementDocument& document, Context* context) { document.context_ = context; }
    static void SetSourceUrl(ElementDocument& document, const String& url) { document.source_url_ = url; }
    static void SetTitle(ElementDocument& document, const String& title) { document.title_ = title; }
    // IsVisible reads this, so every element of a hidden document reports as not visible.
    static bool IsShown(const ElementDocument& document) { return document.shown_; }
    static std::shared_ptr<StyleSheet>& DocumentSheet(ElementDocument& document) { return document.style_sheet_; }
    // This const overload lets const documents read the sheet without being able to replace it.
    static const std::shared_ptr<StyleSheet>& DocumentSheet(const ElementDocument& document)
    {
        return document.style_sheet_;
    }
    static Context* DocumentContext(const ElementDocument& document) { return document.context_; }
    static void NotifyDetached(Context& context, Element* element) { context.OnElementDetached(element); }
    static bool Focus(Context& context, Element* element) { return context.SetFocus(element); }
    static void UpdateDocument(Context& context, ElementDocument& document) { context.UpdateDocument(document); }
    static void SetOpenSelect(Context& context, ElementFormControlSelect* select) { context.open_select_ = select; }
    static ElementFormControlSelect* OpenSelect(const Context& context) { return context.open_select_; }
    // Returns a non-owning pointer, which is null when the context holds no drag layer.
    static ElementDocument* DragLayer(const Context& context) { return context.drag_layer_.get(); }
    // What the context drew last; made on first use.
    static RenderRecord& Record(Context& context);
    static std::vector<std::pair<String, String>>& InlineDeclarations(Element& element)
    {
        return element.inline_declarations_;
    }
    static Box& MutableBox(Element& element) { return element.box_; }
    static Vector2f& ScrollOffset(Element& element) { return element.scroll_offset_; }
    // Dirty flags are stored as one byte, returned by reference so callers can set or clear bits
    // in place.
    static uint8_t& Dirty(Element& element) { return element.dirty_; }
    static float& MaxContentWidth(Element& element) { return element.max_content_width_; }
    static unsigned PseudoClasses(const Element& element) { return element.pseudo_classes_; }
    // True when element is root or lies below it.
    static bool IsWithin(const Element* element, const Element* root)
    {
        // The loop walks up the parents and returns true at the first match. An element equal to
        // root matches at once, and a null element or a chain that never meets root gives false.
        for (; element; element = element->GetParentNode())
            if (element == root)
                return true;
        return false;
    }
    // dynamic_cast also counts subclasses of ElementText, and it checks the actual type rather
    // than the is_text_ flag.
    static bool IsText(const Element& element) { return dynamic_cast<const ElementText*>(&element) != nullptr; }
    static std::vector<TextFragment>& Fragments(ElementText& text) { return text.fragments_; }
    static std::unique_ptr<ElementStyle>& StyleState(Element& element) { return element.style_; }
    static std::unique_ptr<ElementGeometry>& Geometry(Element& element) { return element.geometry_; }
    // The element's computed values; the initial values until style has run for it.
    static const ComputedValues& Computed(const Element& element);
    // These are the owning child pointers, given read-only so the tree cannot be changed through
    // them.
    static const std::vector<ElementPtr>& Children(const Element& element) { return element.children_; }
};

}  // namespace Rml
