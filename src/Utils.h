#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "Singleton.h"

namespace multiviewer
{

// Process and time utilities of the program.
class CUtils : public CSingleton<CUtils>
{
public:
    // Starts a new process of the program's own executable with the words of `arguments` after
    // the program path (no shell), the current environment and folder, and no inherited
    // descriptors. A failure is logged with the system's reason; nothing waits for the process.
    void RestartProgram(const std::string& arguments);

    // Broken-down local or UTC time of `seconds` since 1970. Returns 0, or the errno value of a
    // failed conversion with every field of `result` set to -1.
    int LocalTime(int64_t seconds, std::tm& result);
    int GmTime(int64_t seconds, std::tm& result);

    // Folder of the external recorder; empty, since the recorder is found on the program search path.
    std::string GetRecorderFolder();

    // A copy of text without leading and trailing white space.
    std::string Trimmed(const std::string& text);

    // The parent of the given process, or the all-ones value when the process is not found.
    unsigned GetParentProcessId(unsigned processId);
};

}  // namespace multiviewer
