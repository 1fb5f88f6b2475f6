#pragma once

#include <string>
#include <string_view>

namespace multiviewer
{

// The code points of UTF-8 text. Each ill-formed part (a stray continuation byte, a cut-off
// sequence, an overlong form, a surrogate or a value beyond U+10FFFF) becomes one U+FFFD, and
// decoding goes on with the next byte that could start a character.
std::u32string DecodeUtf8(std::string_view text);

// Bytes of the well-formed UTF-8 sequence that starts at the given position (1 to 4), or 0 when
// the byte there starts none (a stray continuation byte, a cut-off or ill-formed sequence).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// The longest start of the text that has at most maxBytes bytes and does not end inside a
// character: a cut that would split a multi-byte sequence goes back to its first byte.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace multiviewer
