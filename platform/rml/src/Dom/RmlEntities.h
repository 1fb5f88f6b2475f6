#pragma once

#include <string_view>

#include "Rml/Types.h"

namespace Rml
{

// Replaces entity references (&lt; &gt; &amp; &quot; &apos; &nbsp; &#N; &#xN;) with their
// characters. A reference that is unknown or malformed stays as written and sets malformed.
String DecodeEntities(std::string_view text, bool& malformed);

// Appends text with "&", "<", ">", '"' and "'" written as entities.
void AppendEscaped(String& out, std::string_view text);

// Appends the UTF-8 bytes of a code point (nothing for surrogates or values past U+10FFFF).
void AppendUtf8(String& out, uint32_t code_point);

}  // namespace Rml
