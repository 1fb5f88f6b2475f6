/*
 * Serialises an element subtree back to RML by recursion. Text elements become their escaped text.
 * Other elements become an opening tag with each attribute quoted and escaped, then their children
 * in order and a closing tag, or "/>" when they have none.
 */
#include "InnerRml.h"

#include "RmlEntities.h"
#include "Rml/ElementText.h"

namespace Rml
{

void AppendOuterRml(String& out, const Element& element)
{
    if (auto* text = dynamic_cast<const ElementText*>(&element))
    {
        AppendEscaped(out, text->GetText());
        return;
    }
    out += '<';
    out += element.GetTagName();
    for (const auto& [name, value] : element.GetAttributes())
    {
        out += ' ';
        out += name;
        out += "=\"";
        AppendEscaped(out, value.Get<String>());
        out += '"';
    }
    if (!element.HasChildNodes())
    {
        out += "/>";
        return;
    }
    out += '>';
    for (int i = 0; i < element.GetNumChildren(); ++i)
        AppendOuterRml(out, *element.GetChild(i));
    out += "</";
    out += element.GetTagName();
    out += '>';
}

}  // namespace Rml
