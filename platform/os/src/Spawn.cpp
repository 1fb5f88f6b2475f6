#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "os/Process.h"

namespace multiviewer::os
{

void InitCleanSignalAttributes(posix_spawnattr_t& attributes, short extraFlags)
{
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extraFlags);
}

std::string ExecutablePath(int& error)
{
    // readlink does not report truncation: grow the buffer until the link fits with room left.
    for (size_t size = 256;; size *= 2)
    {
        std::string path(size, '\0');
        const ssize_t length = readlink("/proc/self/exe", path.data(), size);
        if (length < 0)
        {
            error = errno;
            return {};
        }
        if (static_cast<size_t>(length) < size)
        {
            path.resize(static_cast<size_t>(length));
            return path;
        }
    }
}

SpawnResult StartDetached(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors of this process (sockets, log files, devices) must not live on in the new one.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    InitCleanSignalAttributes(attributes);

    SpawnResult result;
    result.error = posix_spawn(&result.pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    if (result.error != 0)
        result.pid = -1;

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

SpawnResult RestartSelf(std::string_view arguments)
{
    int error = 0;
    std::string self = ExecutablePath(error);
    if (self.empty())
        return {-1, error};
    std::vector<std::string> argv{std::move(self)};
    for (std::string& word : SplitCommandLine(arguments))
        argv.push_back(std::move(word));
    // The running image itself, even when its file has been replaced or removed since it started.
    return StartDetached("/proc/self/exe", argv);
}

}  // namespace multiviewer::os
