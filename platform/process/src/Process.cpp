#include "process/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "ChildExit.h"
#include "os/Process.h"
#include "OutputReader.h"

extern char** environ;

namespace process
{
namespace
{

// Both ends of one of the child's standard streams; -1 where there is none.
struct StreamEnds
{
    int parent = -1;
    int child = -1;
};

// Standard input is a socket rather than a pipe: a send with MSG_NOSIGNAL reports a vanished
// reader as EPIPE without raising SIGPIPE in this process. This side never blocks.
int OpenStdin(StreamEnds& ends)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return errno;
    ends = {fds[0], fds[1]};
    if (fcntl(ends.parent, F_SETFL, O_NONBLOCK) != 0)
        return errno;
    // The child only reads it; this side only writes.
    shutdown(ends.parent, SHUT_RD);
    shutdown(ends.child, SHUT_WR);
    return 0;
}

int OpenOutput(StreamEnds& ends)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    ends = {fds[0], fds[1]};
    return 0;
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Every descriptor made here is close-on-exec, but other parts of the program may not be as
// careful: the child gets its three streams and nothing else.
int Spawn(const std::vector<std::string>& arguments, int stdinFd, int stdoutFd, int stderrFd, pid_t& pid)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (stderrFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // A group of its own lets Kill reach the programs the child starts, and keeps a terminal's
    // signals away.
    posix_spawnattr_t attributes;
    multiviewer::os::InitCleanSignalAttributes(attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    const int error =
        arguments.empty() ? EINVAL : posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

}  // namespace

Process::Process(const std::vector<std::string>& arguments, OutputCallback onStdout, OutputCallback onStderr)
{
    StreamEnds input, output, errors;
    int error = OpenStdin(input);
    if (error == 0 && onStdout)
        error = OpenOutput(output);
    if (error == 0 && onStderr)
        error = OpenOutput(errors);
    const int wakeFd = error == 0 ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (error == 0 && wakeFd < 0)
        error = errno;
    if (error == 0)
        error = Spawn(arguments, input.child, output.child, errors.child, m_pid);

    CloseIfOpen(input.child);
    CloseIfOpen(output.child);
    CloseIfOpen(errors.child);
    if (error != 0)
    {
        m_pid = -1;
        m_startError = error;
        m_exit = ChildExit::AlreadyEnded(kNotStartedStatus);
        CloseIfOpen(input.parent);
        CloseIfOpen(output.parent);
        CloseIfOpen(errors.parent);
        if (wakeFd >= 0)
            close(wakeFd);
        return;
    }

    m_stdinFd = input.parent;
    m_exit = ChildExit::Watch(m_pid);
    m_readers = std::make_unique<OutputReaders>(wakeFd);
    if (onStdout)
        m_readers->Start(output.parent, kReadBlockBytes, std::move(onStdout));
    if (onStderr)
        m_readers->Start(errors.parent, kReadBlockBytes, std::move(onStderr));
}

Process::~Process()
{
    m_readers.reset();
    CloseStdin();
    m_exit->Release();
}

bool Process::Write(std::string_view bytes)
{
    size_t sent = 0;
    while (m_stdinFd >= 0 && sent < bytes.size())
    {
        const ssize_t got = send(m_stdinFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (got > 0)
            sent += static_cast<size_t>(got);
        else if (got < 0 && errno != EINTR)
            break;
    }
    return sent == bytes.size();
}

void Process::CloseStdin()
{
    CloseIfOpen(m_stdinFd);
}

std::optional<int> Process::TryGetExitStatus()
{
    return m_exit->Status();
}

std::optional<int> Process::GetExitStatus(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::optional<int> status = m_exit->WaitUntil(deadline);
    if (status && m_readers)
        m_readers->WaitForEnd(deadline);
    return status;
}

void Process::Kill()
{
    if (m_pid > 0)
        m_exit->KillGroup();
}

}  // namespace process
