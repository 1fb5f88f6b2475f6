#pragma once

#include <string>

namespace multiviewer
{

// Configures every logger, "default" included: format "%datetime %level %fbase: %msg", DEBUG
// lines only with the level name "debug" (INFO, WARNING and ERROR always), a size-limited log
// file when the path is not empty, and standard output when console is set. Control characters
// in a line are escaped (EscapeForLog), so each entry is one line. Lines longer than 64 KiB are
// cut and end in " [cut: <n> bytes left out]".
void InitLogging(int argc, char** argv, const std::string& logFilePath, const std::string& levelName, bool console);

}  // namespace multiviewer
