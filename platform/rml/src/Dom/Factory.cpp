/*
 * Maps element names to instancers and builds elements through them. A function-local static
 * Registry owns one instancer for each built-in kind and a name table pre-filled with them, with
 * "*" as the catch-all. RegisterElementInstancer adds, replaces or removes table entries.
 * InstanceElement looks an instancer up by name, has it build the element, records that instancer
 * on the element and then applies the attributes. InstanceTextElement goes through the "#text"
 * entry and sets the text afterwards.
 */
#include "Rml/Factory.h"

#include <unordered_map>

#include "../Controls/ElementImage.h"
#include "ElementTreeAccess.h"
#include "Rml/ElementDocument.h"
#include "Rml/ElementFormControlInput.h"
#include "Rml/ElementFormControlSelect.h"
#include "Rml/ElementText.h"
#include "Rml/Log.h"

namespace Rml
{
namespace
{

// The built-in instancers are members so the table can point at them. The table holds plain
// pointers and never deletes what they point to, so a registered instancer must stay alive for as
// long as it can be looked up.
struct Registry
{
    ElementInstancerElement plain;
    ElementInstancerGeneric<ElementDocument> document;
    ElementInstancerGeneric<ElementText> text;
    ElementInstancerGeneric<ElementFormControlInput> input;
    ElementInstancerGeneric<ElementFormControlSelect> select;
    ElementInstancerGeneric<ElementImage> image;
    std::unordered_map<String, ElementInstancer*> by_name{
        {"*", &plain}, {"body", &document}, {"#text", &text}, {"input", &input}, {"select", &select}, {"img", &image},
    };
};

// The registry is built on the first call, so it exists before any registration or lookup,
// whatever the static initialisation order.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

void Factory::RegisterElementInstancer(const String& name, ElementInstancer* instancer)
{
    // A null instancer removes the name. If "*" is removed, unknown names fall back to the
    // built-in plain instancer in GetElementInstancer.
    if (instancer)
        TheRegistry().by_name[name] = instancer;
    else
        TheRegistry().by_name.erase(name);
}

ElementInstancer* Factory::GetElementInstancer(const String& tag)
{
    auto& by_name = TheRegistry().by_name;
    // Lookup tries the exact name, then the "*" entry, then the plain instancer itself. Since a
    // null instancer is never stored, the result is never null.
    auto it = by_name.find(tag);
    if (it == by_name.end())
        it = by_name.find("*");
    return it == by_name.end() ? &TheRegistry().plain : it->second;
}

ElementPtr Factory::InstanceElement(Element* parent, const String& instancer_name, const String& tag,
                                    const XMLAttributes& attributes)
{
    ElementInstancer* instancer = GetElementInstancer(instancer_name);
    ElementPtr element = instancer->InstanceElement(parent, tag, attributes);
    if (!element)
    {
        Log::Message(Log::LT_WARNING, "No element was made for tag '%s'", tag.c_str());
        return nullptr;
    }
    // The instancer is recorded only on success, after construction and before the attributes are
    // applied.
    ElementTreeAccess::SetInstancer(*element, instancer);
    element->SetAttributes(attributes);
    return element;
}

ElementPtr Factory::InstanceTextElement(const String& text)
{
    // A text element has no parent. If the "#text" entry builds something other than an
    // ElementText, the cast fails and the text is not set.
    ElementPtr element = InstanceElement(nullptr, "#text", "#text", {});
    if (auto* text_element = dynamic_cast<ElementText*>(element.get()))
        text_element->SetText(text);
    return element;
}

}  // namespace Rml
