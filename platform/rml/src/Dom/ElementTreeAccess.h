#pragma once

#include "Rml/Context.h"
#include "Rml/Element.h"
#include "Rml/ElementDocument.h"

namespace Rml
{

// The library's own access to element internals that the public surface does not offer.
class ElementTreeAccess
{
public:
    static ElementInstancer* Instancer(const Element& element) { return element.instancer_; }
    static void SetInstancer(Element& element, ElementInstancer* instancer) { element.instancer_ = instancer; }
    static void SetOwnerDocument(Element& element, ElementDocument* document)
    {
        element.SetOwnerDocumentRecursive(document);
    }
    static std::vector<std::shared_ptr<EventListenerEntry>>& Listeners(Element& element) { return element.listeners_; }
    static void ProcessDefaultAction(Element& element, Event& event) { element.ProcessDefaultAction(event); }
    static void SetContext(ElementDocument& document, Context* context) { document.context_ = context; }
    static void SetSourceUrl(ElementDocument& document, const String& url) { document.source_url_ = url; }
    static void SetTitle(ElementDocument& document, const String& title) { document.title_ = title; }
    static bool IsShown(const ElementDocument& document) { return document.shown_; }
    static Context* DocumentContext(const ElementDocument& document) { return document.context_; }
    static void NotifyDetached(Context& context, Element* element) { context.OnElementDetached(element); }
    static bool Focus(Context& context, Element* element) { return context.SetFocus(element); }
    static std::vector<std::pair<String, String>>& InlineDeclarations(Element& element)
    {
        return element.inline_declarations_;
    }
    static Box& MutableBox(Element& element) { return element.box_; }
};

}  // namespace Rml
