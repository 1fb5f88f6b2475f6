#pragma once

#include "../Style/Keywords.h"
#include "Rml/Types.h"

namespace Rml
{

// Text as text-transform shows it: full Unicode case mapping of UTF-8 text (one character may
// become several, as "ß" becomes "SS"; a sigma ending a word lowers to "ς"). Capitalize puts
// the first letter of each word in title case and leaves the rest as written. Text that is
// not valid UTF-8 is returned as it is.
String TransformText(const String& text, TextTransform transform);

}  // namespace Rml
