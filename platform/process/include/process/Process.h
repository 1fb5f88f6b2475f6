#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace process
{

class ChildExit;
class OutputReaders;

// A program run as a child process: its standard input stays open for Write, and its standard
// output and standard error are read on two threads of their own and handed to callbacks in
// blocks of at most kReadBlockBytes.
//
// The child runs in a process group of its own, with every signal at its default action and
// unblocked, and with descriptors 0, 1 and 2 only: nothing else of this process leaks into it.
// A thread of its own reaps it as soon as it ends, so it never lingers as a zombie. Nothing here
// raises SIGPIPE in this process, and no call waits without a limit.
class Process
{
public:
    static constexpr size_t kReadBlockBytes = 131072;
    // Exit status of a program that could not be started (the shell's "command not found").
    static constexpr int kNotStartedStatus = 127;

    using OutputCallback = std::function<void(const char* bytes, size_t length)>;

    // Starts arguments[0], searched on PATH when it holds no slash, with arguments as its argv and
    // this process's environment and current folder. An empty callback discards that stream.
    // A program that cannot be started leaves StartError set; the object then behaves as for a
    // program that ended at once with kNotStartedStatus, and calls no callback.
    Process(const std::vector<std::string>& arguments, OutputCallback onStdout, OutputCallback onStderr);

    // Stops the reader threads and closes this side of the child's standard streams; returns
    // without waiting for the child, even when a descendant still holds the streams open. The
    // callbacks are never called after it. A child still running is not signalled; it is reaped
    // when it ends.
    ~Process();

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The child's process id, -1 when it was not started.
    pid_t GetId() const { return m_pid; }
    // The errno value that explains why the program could not be started; 0 when it runs.
    int StartError() const { return m_startError; }

    // Hands bytes to the child's standard input without waiting: false when they could not all
    // be handed over now (the child is gone, its input is closed or full).
    bool Write(std::string_view bytes);
    // Closes the child's standard input; it reads end of file.
    void CloseStdin();

    // The exit status when the child has ended: its exit code, or 128 + the signal that ended it.
    std::optional<int> TryGetExitStatus();
    // Waits at most `limit` for the child to end and for its output to be delivered up to end of
    // file; the exit status when the child ended within the limit (its output may still be open
    // when a descendant holds it), else nothing.
    std::optional<int> GetExitStatus(std::chrono::milliseconds limit);

    // Sends SIGKILL to the child's process group (the child and every descendant that stayed in
    // it), unless the child has already been reaped, so the signal never reaches a process that
    // took over its id.
    void Kill();

private:
    pid_t m_pid = -1;
    int m_startError = 0;
    int m_stdinFd = -1;
    std::shared_ptr<ChildExit> m_exit;
    std::unique_ptr<OutputReaders> m_readers;
};

}  // namespace process
