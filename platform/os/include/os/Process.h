#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace multiviewer::os
{

// Outcome of starting a process: its id, or the errno value that explains the failure.
struct SpawnResult
{
    pid_t pid = -1;
    int error = 0;
};

// Words of a command-line string as an argument vector, without any shell: words are separated
// by blanks and tabs; double quotes group blanks into a word and "" gives an empty word. There
// are no escapes and no expansions.
std::vector<std::string> SplitCommandLine(std::string_view text);

// Absolute path of the running program, of any length; empty with `error` set on failure.
std::string ExecutablePath(int& error);

// Initialises spawn attributes under which the child starts with every signal at its default
// action and none blocked: handlers vanish with exec, but ignored and blocked signals would be
// inherited. `extraFlags` adds further POSIX_SPAWN_* flags whose values the caller sets. The
// caller destroys the attributes.
void InitCleanSignalAttributes(posix_spawnattr_t& attributes, short extraFlags = 0);

// Starts `path` with `arguments` as its argv (argv[0] included), this process's environment and
// current folder, every signal at its default action and unblocked, and only descriptors 0, 1
// and 2 open. Nobody waits for it.
SpawnResult StartDetached(const std::string& path, const std::vector<std::string>& arguments);

// Starts a new process of the running program's own executable with the executable's path as
// argv[0] followed by the words of `arguments` (SplitCommandLine), as StartDetached does.
SpawnResult RestartSelf(std::string_view arguments);

// Parent of the given process, read from /proc; empty when there is no such process.
std::optional<pid_t> ParentProcessId(pid_t pid);

}  // namespace multiviewer::os
