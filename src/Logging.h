#pragma once

#include <string>

namespace multiviewer
{

// Configures every logger, "default" included: format "%datetime %level %fbase: %msg", DEBUG
// lines only with the level name "debug" (INFO, WARNING and ERROR always), a size-limited log
// file when the path is not empty, and standard output when console is set. Control characters
// in a line are escaped (EscapeForLog), so each entry is one line. Lines longer than 64 KiB are
// cut and end in " [cut: <n> bytes left out]". The log file is opened as OpenLogFile
// does: a path that names anything but a regular file (a named pipe would hold the start for
// ever) gives no log file, and a WARNING says so. Returns the path through which the log file is
// written, which names it for the whole process; empty when no log file is written.
std::string InitLogging(int argc, char** argv, const std::string& logFilePath, const std::string& levelName,
                        bool console);

// Changes the threshold as InitLogging sets it: DEBUG lines only with the level name "debug".
void SetLogLevel(const std::string& levelName);

}  // namespace multiviewer
