#pragma once

#include "Rml/Element.h"

namespace Rml
{

// Base of the form controls: a value, a name and a disabled state (the "disabled" attribute).
class ElementFormControl : public Element
{
public:
    explicit ElementFormControl(const String& tag);

    String GetName() const { return GetAttribute<String>("name", ""); }
    void SetName(const String& name) { SetAttribute("name", name); }
    virtual String GetValue() const = 0;
    virtual void SetValue(const String& value) = 0;
    bool IsDisabled() const { return HasAttribute("disabled"); }
    void SetDisabled(bool disable);

protected:
    void OnAttributeChange(const String& name) override;
};

}  // namespace Rml
