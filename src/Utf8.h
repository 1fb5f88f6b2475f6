#pragma once

#include <string>
#include <string_view>

namespace multiviewer
{

// The code points of UTF-8 text. Each ill-formed part (a stray continuation byte, a cut-off
// sequence, an overlong form, a surrogate or a value beyond U+10FFFF) becomes one U+FFFD, and
// decoding goes on with the next byte that could start a character.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace multiviewer
