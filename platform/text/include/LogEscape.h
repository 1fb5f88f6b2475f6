#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace multiviewer
{

// Text that shows as itself on one line of the log and of a terminal: names from the network or
// the user may hold line breaks that would forge log lines, or escape sequences that a terminal
// would act on. A backslash becomes "\\"; line feed, carriage return and tab become "\n", "\r"
// and "\t"; every other C0 control, DEL and each byte of a C1 control (U+0080 to U+009F) or of
// ill-formed UTF-8 becomes "\xNN". Other well-formed UTF-8 stays as it is, so the escapes read
// back to exactly the bytes of the text.
std::string EscapeForLog(std::string_view text);

// The escaped form of one character of the text, by the rules above.
struct LogEscapePiece
{
    // The longest piece: the two "\xNN" of a C1 control.
    static constexpr std::size_t kCapacity = 8;

    std::size_t consumed = 0;  // bytes of the text it stands for
    std::size_t size = 0;      // bytes of `text` in use
    char text[kCapacity] = {};
};

// The escaped form of the character (or of the one byte that starts none) at `at`. It allocates
// nothing, so a signal handler may escape with it.
LogEscapePiece EscapeNextForLog(std::string_view text, std::size_t at);

}  // namespace multiviewer
