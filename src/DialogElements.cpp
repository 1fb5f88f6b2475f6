#include "DialogElements.h"

#include <Rml/ElementFormControlSelect.h>

#include "VevizerorSettings.h"

namespace multiviewer
{

Rml::ElementPtr TakeFirstElement(Rml::Element& fragment)
{
    for (int i = 0; i < fragment.GetNumChildren(); ++i)
    {
        Rml::Element* child = fragment.GetChild(i);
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
    return dynamic_cast<Rml::ElementFormControlSelect*>(view.GetElementById(id));
}

bool IsSourceIndex(const VevizerorSettings& settings, int index)
{
    return index >= 0 && static_cast<size_t>(index) < settings.Sources.size();
}

}  // namespace multiviewer
