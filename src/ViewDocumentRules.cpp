/*
 * Applies two document conventions to plain elements: expanding "template" elements into repeated
 * copies, and closing the dialogs of a modal container when a "dismiss-modal" element is clicked.
 */
#include "ViewDocumentRules.h"

#include <Rml/Element.h>

namespace multiviewer
{

void ExpandTemplates(Rml::Element* root)
{
    Rml::ElementList templates;
    for (;;)
    {
        // Each pass searches again, so templates inside fresh copies are found and expanded too.
        templates.clear();
        root->GetElementsByClassName(templates, "template");
        if (templates.empty())
            return;
        Rml::Element* element = templates.front();
        // The class goes before anything else, so neither this template nor a parentless one is
        // found again.
        element->SetClass("template", false);
        const int count = element->GetAttribute<int>("data-repeat", 0);
        Rml::Element* parent = element->GetParentNode();
        if (!parent)
            continue;
        const Rml::String classNames = element->GetClassNames();
        // Example: data-repeat 3 inserts two copies before the original, three in all; a value of
        // 0, 1 or none leaves only the original.
        for (int copy = 1; copy < count; ++copy)
        {
            Rml::ElementPtr clone = element->Clone();
            // The copies get the original's classes, which no longer include "template".
            clone->SetClassNames(classNames);
            parent->InsertBefore(std::move(clone), element);
        }
    }
}

namespace
{

Rml::Element* ModalContainer(Rml::Element* element)
{
    // The search starts at the element itself, then walks up through its ancestors.
    for (; element; element = element->GetParentNode())
    {
        const Rml::String& id = element->GetId();
        if (id == "modal" || id == "modal2")
            return element;
    }
    return nullptr;
}

}  // namespace

void DismissModals(Rml::Element* target, Rml::ElementList& scratch)
{
    if (!target || !target->IsClassSet("dismiss-modal"))
        return;
    Rml::Element* container = ModalContainer(target);
    if (!container)
        return;
    scratch.clear();
    container->GetElementsByClassName(scratch, "modal");
    bool anyHidden = false;
    bool anyStaysOpen = false;
    for (Rml::Element* dialog : scratch)
    {
        if (dialog->IsClassSet("hidden"))
            continue;
        // The library's own "hide" neither bubbles nor can be stopped: name the behaviour.
        if (dialog->DispatchEvent("hide", Rml::Dictionary(), true, true))
        {
            dialog->SetClass("hidden", true);
            anyHidden = true;
        }
        else
            anyStaysOpen = true;
    }
    // The page behind stays dimmed while a dialog in it refuses to close.
    if (anyHidden && !anyStaysOpen)
        container->SetClass("hidden", true);
    // The list is cleared so it holds no element pointers between clicks.
    scratch.clear();
}

}  // namespace multiviewer
