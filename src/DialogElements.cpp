/*
 * Loads RML dialog fragments through a view, and finds, builds and detaches their elements. A
 * fragment that cannot be read, or that lacks an element id a dialog needs, becomes a
 * std::runtime_error whose message names the fragment's path.
 */
#include "DialogElements.h"

#include <Rml/ElementFormControlSelect.h>

#include <stdexcept>

#include "VevizerorSettings.h"

namespace multiviewer
{

Rml::ElementPtr ReadDialogFragment(const CView& view, const std::string& path)
{
    Rml::ElementPtr fragment = view.CreateElementFromRmlFile(path);
    if (!fragment)
        throw std::runtime_error("The dialog fragment " + path + " could not be read");
    return fragment;
}

void RequireFragmentIds(const CView& view, const std::string& path, std::span<const char* const> ids)
{
    for (const char* id : ids)
    {
        // Stops at the first missing id, and the message names that id.
        if (!view.GetElementById(id))
            throw std::runtime_error("The dialog fragment " + path + " lacks \"" + id + "\"");
    }
}

Rml::ElementPtr TakeFirstElement(Rml::Element& fragment)
{
    for (int i = 0; i < fragment.GetNumChildren(); ++i)
    {
        Rml::Element* child = fragment.GetChild(i);
        // Text nodes between tags appear as "#text" children and are passed over. The first real
        // element is detached and returned as an owning pointer, or null when there is none.
        if (child->GetTagName() != "#text")
            return fragment.RemoveChild(child);
    }
    return nullptr;
}

Rml::ElementList ElementsOfClass(Rml::Element& root, const std::string& className)
{
    Rml::ElementList elements;
    root.GetElementsByClassName(elements, className);
    return elements;
}

Rml::ElementPtr MakeElement(Rml::ElementDocument& document, const std::string& tag,
                            std::initializer_list<std::string> classes)
{
    Rml::ElementPtr element = document.CreateElement(tag);
    for (const std::string& className : classes)
        element->SetClass(className, true);
    return element;
}

Rml::ElementFormControlSelect* Select(CView& view, const std::string& id)
{
    // Null when the id is missing or names an element that is not a select control.
    return dynamic_cast<Rml::ElementFormControlSelect*>(view.GetElementById(id));
}

bool IsSourceIndex(const VevizerorSettings& settings, int index)
{
    // The sign is tested before the cast, so -1 is rejected instead of wrapping to a huge size_t.
    return index >= 0 && static_cast<size_t>(index) < settings.Sources.size();
}

}  // namespace multiviewer
