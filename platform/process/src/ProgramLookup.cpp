#include "process/ProgramLookup.h"

#include <unistd.h>

#include <cstdlib>

namespace process
{
namespace
{

// The path that the program search of the C library takes while PATH is not set.
std::string DefaultSearchPath()
{
    const size_t size = confstr(_CS_PATH, nullptr, 0);
    if (size == 0)
        return {};
    std::string path(size, '\0');
    confstr(_CS_PATH, path.data(), size);
    path.resize(size - 1);  // the terminating null
    return path;
}

}  // namespace

std::string DescribeProgramLookup(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return "at " + program;
    if (const char* path = std::getenv("PATH"))
        return "on PATH=" + std::string(path);
    return "on the default path " + DefaultSearchPath() + ", PATH not being set";
}

}  // namespace process
