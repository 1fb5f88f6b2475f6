#pragma once

#include "Rml/ElementInstancer.h"

namespace Rml
{

// Every element is made here: by the parser, by CreateElement and by Clone, so registered
// instancers run for their tags everywhere.
class Factory
{
public:
    // The instancer is not owned and must outlive the elements it makes; "*" replaces the
    // instancer of tags that have none of their own.
    static void RegisterElementInstancer(const String& name, ElementInstancer* instancer);
    static ElementInstancer* GetElementInstancer(const String& tag);
    // Makes an element with the instancer registered under instancer_name (or that of tag
    // when none is), sets its attributes and returns it; null when the instancer refuses.
    static ElementPtr InstanceElement(Element* parent, const String& instancer_name, const String& tag,
                                      const XMLAttributes& attributes);
    static ElementPtr InstanceTextElement(const String& text);
};

}  // namespace Rml
