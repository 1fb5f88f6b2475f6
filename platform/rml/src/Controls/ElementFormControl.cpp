#include "Rml/ElementFormControl.h"

namespace Rml
{

ElementFormControl::ElementFormControl(const String& tag) : Element(tag) {}

void ElementFormControl::SetDisabled(bool disable)
{
    if (disable)
        SetAttribute("disabled", "");
    else
        RemoveAttribute("disabled");
}

void ElementFormControl::OnAttributeChange(const String& name)
{
    // A control disabled while it has the focus gives it back to its document.
    if (name == "disabled" && IsDisabled())
        Blur();
}

}  // namespace Rml
