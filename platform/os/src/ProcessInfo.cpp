#include <fstream>
#include <sstream>

#include "os/Process.h"

namespace multiviewer::os
{

std::optional<pid_t> ParentProcessId(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat))
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, so the fields
    // after it are found from the last closing parenthesis.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string state;
    pid_t parent = 0;
    if (!(fields >> state >> parent))
        return std::nullopt;
    return parent;
}

}  // namespace multiviewer::os
