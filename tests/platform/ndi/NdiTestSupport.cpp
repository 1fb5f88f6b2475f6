/*
 * Provides the helpers the network video layer tests share. ScopedRegistry points NDI_LAYER_DIR at
 * a temporary folder for as long as it lives. ToolProcess starts a tool binary with its standard
 * output piped back. It collects that output in output_, and WaitForLine consumes it line by line
 * from the offset scanned_. Running, Wait and the destructor share the reaped state
 * exited_/status_, so the child is waited for only once. WaitUntil polls a condition every 10 ms
 * until a deadline. The sender and receiver factories set only a few fields before calling the
 * library.
 */
#include "NdiTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "Environment.h"

// Passed to posix_spawn so the tool inherits this process's environment, including the
// NDI_LAYER_DIR a live ScopedRegistry has set.
extern char** environ;

namespace ndi_test
{

ScopedRegistry::ScopedRegistry()
{
    // The environment is process-wide, so the library and any tools spawned while this object
    // lives all use this folder; the 1 overwrites an existing value.
    setenv("NDI_LAYER_DIR", folder_.Path().c_str(), 1);
}

ScopedRegistry::~ScopedRegistry()
{
    // Unsets rather than restoring, so any value set before the object was made is gone
    // afterwards.
    unsetenv("NDI_LAYER_DIR");
}

ToolProcess::ToolProcess(const std::string& tool, const std::vector<std::string>& arguments)
{
    const char* binaryDir = std::getenv("MV_TEST_BINARY_DIR");
    // For example, with MV_TEST_BINARY_DIR unset, tool "ndi-sink" resolves to
    // "./tools/ndi-sink/ndi-sink".
    const std::string path = std::string(binaryDir ? binaryDir : ".") + "/tools/" + tool + "/" + tool;
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; only the dup2 copy on stdout, which dup2
    // creates without that flag, survives the exec.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // argv[0] is the full path; argv below holds pointers into these strings, so argvStrings must
    // outlive the posix_spawn call.
    std::vector<std::string> argvStrings{path};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argvStrings)
        argv.push_back(argument.data());
    // posix_spawn requires a null-terminated argument array.
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so the child becomes the only writer; read then returns 0
    // once the child exits, which ReadSome reports as end of output.
    close(pipeFds[1]);
    stdoutFd_ = pipeFds[0];
    if (failed != 0)
        throw std::runtime_error("cannot start " + path);
}

ToolProcess::~ToolProcess()
{
    // Running reaps the child if it has already ended, so an exited child is not signalled.
    if (Running())
    {
        kill(pid_, SIGKILL);
        // SIGKILL cannot be caught; Wait then reaps the child and drains what it wrote.
        Wait(std::chrono::seconds(20));
    }
    close(stdoutFd_);
}

// Returns false only when read reports end of output or an error; a poll that times out or fails
// returns true, so callers keep waiting until their own deadline.
bool ToolProcess::ReadSome(int timeoutMs)
{
    pollfd waiting{stdoutFd_, POLLIN, 0};
    // A hung-up pipe also makes poll return a positive count; the read below then returns 0.
    if (poll(&waiting, 1, timeoutMs) <= 0)
        return true;
    char buffer[4096];
    const ssize_t got = read(stdoutFd_, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    output_.append(buffer, static_cast<size_t>(got));
    return true;
}

std::string ToolProcess::WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        size_t newline;
        // scanned_ is the start of the first unconsumed line, so a returned or skipped line is
        // never matched again; a trailing partial line without '\n' waits for more data.
        while ((newline = output_.find('\n', scanned_)) != std::string::npos)
        {
            const std::string line = output_.substr(scanned_, newline - scanned_);
            scanned_ = newline + 1;
            // rfind at position 0 is a starts-with test: prefix "READY" matches "READY 1920x1080",
            // and an empty prefix matches any line.
            if (line.rfind(prefix, 0) == 0)
                return line;
        }
        // Lines already buffered are scanned before the deadline is checked; after that, each read
        // waits at most 50 ms.
        if (std::chrono::steady_clock::now() >= deadline || !ReadSome(50))
            return "";
    }
}

void ToolProcess::Signal(int signal)
{
    // The Running guard stops the signal from going to a pid that has already been reaped.
    if (Running())
        kill(pid_, signal);
}

bool ToolProcess::Running()
{
    if (exited_)
        return false;
    // Once waitpid reaps the child, status_ is kept and exited_ stops any further waitpid on that
    // pid.
    if (waitpid(pid_, &status_, WNOHANG) == pid_)
        exited_ = true;
    return !exited_;
}

int ToolProcess::Wait(std::chrono::milliseconds timeout)
{
    // Output is drained meanwhile, so a chatty process never blocks on a full pipe.
    WaitUntil(
        [this] {
            ReadSome(0);
            return !Running();
        },
        timeout);
    // A child killed by a signal fails WIFEXITED, so it yields -1 just as a timeout does.
    if (!exited_ || !WIFEXITED(status_))
        return -1;
    return WEXITSTATUS(status_);
}

// The condition is tested before the deadline, so even a zero timeout evaluates it once.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

NDIlib_send_instance_t CreateSender(const char* name)
{
    NDIlib_send_create_t settings;
    settings.p_ndi_name = name;
    settings.clock_video = false;
    return NDIlib_send_create_v2(&settings);
}

SilentSenders::SilentSenders(int count)
{
    for (int i = 1; i <= count; ++i)
    {
        char name[16];
        // Zero-padded to three digits: i = 7 gives "CAM 007". A sender that fails to be created is
        // skipped, so Size() can be less than count.
        std::snprintf(name, sizeof name, "CAM %03d", i);
        if (NDIlib_send_instance_t sender = CreateSender(name))
            senders_.push_back(sender);
    }
}

SilentSenders::~SilentSenders()
{
    for (NDIlib_send_instance_t sender : senders_)
        NDIlib_send_destroy(sender);
}

NDIlib_recv_instance_t CreateReceiver(const std::string& fullName, NDIlib_recv_bandwidth_e bandwidth)
{
    NDIlib_recv_create_v3_t settings;
    // This pointer refers to fullName's buffer, which stays valid for the create call below.
    settings.source_to_connect_to.p_ndi_name = fullName.c_str();
    settings.color_format = NDIlib_recv_color_format_fastest;
    settings.bandwidth = bandwidth;
    return NDIlib_recv_create_v4(&settings);
}

std::string FullSourceName(const std::string& name)
{
    // For example, host "box" and name "cam" give "box (cam)".
    return ndi_layer::HostName() + " (" + name + ")";
}

}  // namespace ndi_test
