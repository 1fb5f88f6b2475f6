#pragma once

#include <optional>
#include <string>

namespace multiviewer
{

// Opens the log file for appending without ever waiting: a missing file is created (and its
// missing folders), a regular file is taken, and anything else (a named pipe, which would hold
// the open until a reader came, a device, a socket, a folder) is refused, with why in refusal
// ("is a named pipe"). Returns a path that names the opened file itself ("/proc/self/fd/<n>")
// for as long as the process lives, so whoever opens that path later (the logging library, again
// when it starts the file afresh) reaches this file even when the original name has since been
// replaced by something else.
std::optional<std::string> OpenLogFile(const std::string& path, std::string& refusal);

}  // namespace multiviewer
