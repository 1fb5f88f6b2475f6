#pragma once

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

}  // namespace multiviewer
