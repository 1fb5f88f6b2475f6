#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include <Rml/Element.h>
#include <Rml/ElementDocument.h>
#include <Rml/Types.h>

#include "View.h"

namespace Rml
{
class ElementFormControlSelect;
}

namespace multiviewer
{

struct VevizerorSettings;

// Small steps the two modal dialogs share when they build and read their elements.

// A view listener that calls handler on object.
template <class Object>
Rml::EventListener* MakeListener(Object* object, void (Object::*handler)(Rml::Event&))
{
    return CView::CEventListener::Create([object, handler](Rml::Event& event) { (object->*handler)(event); });
}

// The dialog fragment at path, read by the view; throws when it cannot be read.
Rml::ElementPtr ReadDialogFragment(const CView& view, const std::string& path);

// Throws, naming the fragment at path, when the view lacks one of the ids a dialog relies on.
void RequireFragmentIds(const CView& view, const std::string& path, std::span<const char* const> ids);

// Takes the first element (not a text node) out of a fragment; null when it has none.
Rml::ElementPtr TakeFirstElement(Rml::Element& fragment);

// Every element of the class below root.
Rml::ElementList ElementsOfClass(Rml::Element& root, const std::string& className);

// A new element of the document with these classes.
Rml::ElementPtr MakeElement(Rml::ElementDocument& document, const std::string& tag,
                            std::initializer_list<std::string> classes);

// The view's select of that id; null when the element is missing or not a select.
Rml::ElementFormControlSelect* Select(CView& view, const std::string& id);

// Whether index names a cell of the record: indexes come from document attributes.
bool IsSourceIndex(const VevizerorSettings& settings, int index);

}  // namespace multiviewer
