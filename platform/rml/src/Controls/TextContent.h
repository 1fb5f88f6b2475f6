#pragma once

#include <string_view>

#include "Rml/Element.h"

namespace Rml
{

// The text of every text node below the element, in document order.
String TextContent(const Element& element);

// Byte offset of the code point before or after offset in UTF-8 text.
size_t PreviousCodePoint(const String& text, size_t offset);
size_t NextCodePoint(const String& text, size_t offset);
// Code points of UTF-8 text: the bytes that do not continue a sequence.
size_t CodePointCount(std::string_view text);
// Bytes of the first count code points of the text (all of it when shorter).
size_t CodePointPrefixBytes(std::string_view text, size_t count);

// The text as one line of at most max_code_points code points: control characters (line feeds,
// tabs, escapes, delete) are dropped, and reading stops once the line is full, so a huge text
// costs what is kept of it.
String OneLineText(std::string_view text, size_t max_code_points);

// The run around offset of characters of one kind: word characters (letters, digits, "_"
// and every character past ASCII), blanks, or punctuation. A path's folder names and a
// sentence's words are runs of their own. At the end of the text, the run before it.
std::pair<size_t, size_t> WordAround(const String& text, size_t offset);

// How far a one-line text scrolls so that the caret (at caret_x, one pixel wide) stands inside
// a view of that width, moving as little as it can from scroll, and never past the text's end.
float ScrollToShowCaret(float scroll, float caret_x, float text_width, float view_width);

}  // namespace Rml
