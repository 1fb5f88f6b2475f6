#pragma once

#include "Rml/Variant.h"

namespace Rml
{

// Makes elements for a tag. The factory sets the attributes on what InstanceElement returns
// and releases it through ReleaseElement.
class ElementInstancer
{
public:
    virtual ~ElementInstancer();
    virtual ElementPtr InstanceElement(Element* parent, const String& tag, const XMLAttributes& attributes) = 0;
    virtual void ReleaseElement(Element* element) = 0;
};

// The plain instancer: a generic element of the tag.
class ElementInstancerElement : public ElementInstancer
{
public:
    ElementPtr InstanceElement(Element* parent, const String& tag, const XMLAttributes& attributes) override;
    void ReleaseElement(Element* element) override;
};

// An instancer for one element class whose constructor takes the tag.
template <typename T>
class ElementInstancerGeneric : public ElementInstancer
{
public:
    ElementPtr InstanceElement(Element*, const String& tag, const XMLAttributes&) override
    {
        return ElementPtr(new T(tag));
    }
    void ReleaseElement(Element* element) override { delete element; }
};

}  // namespace Rml
