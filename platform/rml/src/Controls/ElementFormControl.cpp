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

}  // namespace Rml
