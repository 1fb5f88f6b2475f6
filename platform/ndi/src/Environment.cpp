#include "Environment.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <fcntl.h>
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

// Creates the folder (private) when missing; true when it is a real folder (not a link) of this
// user that nobody else may write to, so nobody else can add, remove or replace its entries. It
// is left private to the user whatever the umask or its mode was: nobody else may so much as
// look up the sockets in it.
bool EnsurePrivateFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        ReportProblemOnce("cannot create the registry folder " + folder);
        return false;
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info
    {};
    const bool usable = fd >= 0 && fstat(fd, &info) == 0 && info.st_uid == geteuid() &&
                        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
                        ((info.st_mode & 07777) == 0700 || fchmod(fd, 0700) == 0);
    if (fd >= 0)
        close(fd);
    if (!usable)
    {
        ReportProblemOnce("the registry folder " + folder +
                          " is not a folder of this user that only this user may write to (a link, another "
                          "owner, or writable by others); no source is published or received through it");
        return false;
    }
    return true;
}

}  // namespace

std::string RegistryFolder()
{
    std::string folder = EnvOrEmpty("NDI_LAYER_DIR");
    if (folder.empty())
    {
        const std::string runtime = EnvOrEmpty("XDG_RUNTIME_DIR");
        folder = runtime.empty() ? "/tmp/ndi-layer-" + std::to_string(geteuid()) : runtime + "/ndi-layer";
    }
    return EnsurePrivateFolder(folder) ? folder : std::string();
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

void ReportProblemOnce(const std::string& problem)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(problem).second)
        std::fprintf(stderr, "NDI layer: %s\n", problem.c_str());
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
