#pragma once

#include "Rml/Element.h"

namespace Rml
{

// The text of every text node below the element, in document order.
String TextContent(const Element& element);

// Byte offset of the code point before or after offset in UTF-8 text.
size_t PreviousCodePoint(const String& text, size_t offset);
size_t NextCodePoint(const String& text, size_t offset);

}  // namespace Rml
