#include "Environment.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ndi_layer
{

namespace
{

std::string EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool EnsureFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string RegistryFolder()
{
    std::string folder = EnvOrEmpty("NDI_LAYER_DIR");
    if (folder.empty())
    {
        const std::string runtime = EnvOrEmpty("XDG_RUNTIME_DIR");
        folder = runtime.empty() ? "/tmp/ndi-layer-" + std::to_string(getuid()) : runtime + "/ndi-layer";
    }
    return EnsureFolder(folder) ? folder : std::string();
}

bool FailureRequested(std::string_view operation)
{
    const std::string list = EnvOrEmpty("NDI_LAYER_FAIL");
    std::string_view rest = list;
    while (!rest.empty())
    {
        const size_t comma = rest.find(',');
        if (rest.substr(0, comma) == operation)
            return true;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

std::string HostName()
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == 0)
        return "LOCALHOST";
    std::string name = buffer;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

int64_t NowTicks()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace ndi_layer
