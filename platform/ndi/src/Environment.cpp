#include "Environment.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ndi_layer
{

namespace
{

std::mutex ProblemMutex;
std::string LastRegistryProblem;

std::string EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

constexpr const char* kHowToChoose =
    "choose another with NDI_LAYER_DIR, a folder of your own that only you may write to "
    "(for example NDI_LAYER_DIR=$HOME/.ndi-layer)";

// Why the folder, existing, may not serve as this user's registry; empty when it may. It is made
// private to the user whatever the umask or its mode was: nobody else may so much as look up
// the sockets in it.
std::string RefusalOfExisting(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        struct stat named
        {};
        if (lstat(folder.c_str(), &named) == 0 && S_ISLNK(named.st_mode))
            return "it is a symbolic link, which whoever made it may point elsewhere";
        if (error == ENOTDIR)
            return "it is not a folder";
        return std::string("it cannot be opened (") + std::strerror(error) + ")";
    }
    struct stat info
    {};
    std::string refusal;
    if (fstat(fd, &info) != 0)
        refusal = std::string("it cannot be examined (") + std::strerror(errno) + ")";
    else if (info.st_uid != geteuid())
        refusal = "it belongs to user id " + std::to_string(info.st_uid) + ", not to this user (user id " +
                  std::to_string(geteuid()) + "), who could fake, remove or take over sources in it";
    else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        refusal = "other users may write to it, and could fake, remove or take over sources in it";
    else if ((info.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0)
        refusal = std::string("it cannot be made private (") + std::strerror(errno) + ")";
    close(fd);
    return refusal;
}

// Creates the folder (private) when missing; true when it is a real folder (not a link) of this
// user that nobody else may write to, so nobody else can add, remove or replace its entries.
// Otherwise says on standard error which folder is refused, why, and how to choose another.
bool EnsurePrivateFolder(const std::string& folder)
{
    const std::string refusal = mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST
                                    ? std::string("it cannot be created (") + std::strerror(errno) + ")"
                                    : RefusalOfExisting(folder);
    const std::string problem = refusal.empty() ? std::string()
                                                : "the registry folder " + folder + " is refused: " + refusal +
                                                      ". No source is published or received through it; " +
                                                      kHowToChoose + ".";
    {
        std::lock_guard lock(ProblemMutex);
        LastRegistryProblem = problem;
    }
    if (!problem.empty())
        ReportProblemOnce(problem);
    return problem.empty();
}

// The folder that the system's session manager makes for this user's running programs, which
// only the system can create, and so no other user can take first; empty when there is none.
std::string SessionRuntimeFolder()
{
    const std::string folder = "/run/user/" + std::to_string(geteuid());
    struct stat info
    {};
    const bool ours = lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
                          (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    return ours ? folder : std::string();
}

}  // namespace

std::string RegistryFolder()
{
    std::string folder = EnvOrEmpty("NDI_LAYER_DIR");
    if (folder.empty())
    {
        std::string runtime = EnvOrEmpty("XDG_RUNTIME_DIR");
        if (runtime.empty())
            runtime = SessionRuntimeFolder();
        // The last resort: a name in /tmp, which another user may have taken first; it is then
        // refused, not used.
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
    static std::set<std::string> reported;
    std::lock_guard lock(ProblemMutex);
    if (reported.insert(problem).second)
        std::fprintf(stderr, "NDI layer: %s\n", problem.c_str());
}

std::string RegistryProblem()
{
    std::lock_guard lock(ProblemMutex);
    return LastRegistryProblem;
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
