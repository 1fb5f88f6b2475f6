#pragma once

#include "Rml/Element.h"

namespace Rml
{

// Appends the element as RML: its tag, attributes and content, text escaped.
void AppendOuterRml(String& out, const Element& element);

}  // namespace Rml
