// Helpers for tests of the network video layer: a private registry folder per test, tool
// processes with their output, and polling with a deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "NDIlib.h"
#include "TempFolder.h"

namespace ndi_test
{

// A fresh registry folder, made the process's NDI_LAYER_DIR for the test's life.
class ScopedRegistry
{
public:
    ScopedRegistry();
    ~ScopedRegistry();
    const std::string& Folder() const { return folder_.Path(); }

private:
    CTempFolder folder_;
};

// A tool of the build started with arguments; its standard output is read line by line.
class ToolProcess
{
public:
    // tool: "ndi-testsrc" or "ndi-sink".
    ToolProcess(const std::string& tool, const std::vector<std::string>& arguments);
    ~ToolProcess();  // kills the process if it still runs
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Reads output until a line starts with prefix; the line, or "" when the deadline passes or
    // the output ends.
    std::string WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout);
    // Everything read so far.
    const std::string& Output() const { return output_; }
    void Signal(int signal);
    // Waits for the end; the exit status, or -1 after the deadline or for a signal.
    int Wait(std::chrono::milliseconds timeout);
    bool Running();

private:
    bool ReadSome(int timeoutMs);
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    std::string output_;
    size_t scanned_ = 0;
    bool exited_ = false;
    int status_ = 0;
};

// Polls until the condition holds or the time-out passes; the condition's last value.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A sender that sends as fast as it is called (no pacing to the frame rate).
NDIlib_send_instance_t CreateSender(const char* name);

// Senders that only announce a source each, "CAM 001", "CAM 002" and so on, and send nothing:
// a network with a long list of sources.
class SilentSenders
{
public:
    explicit SilentSenders(int count);
    ~SilentSenders();
    SilentSenders(const SilentSenders&) = delete;
    SilentSenders& operator=(const SilentSenders&) = delete;

    // How many were announced.
    size_t Size() const { return senders_.size(); }

private:
    std::vector<NDIlib_send_instance_t> senders_;
};

// A receiver of the source's own pixels (colour format fastest) at the given bandwidth.
NDIlib_recv_instance_t CreateReceiver(const std::string& fullName,
                                      NDIlib_recv_bandwidth_e bandwidth = NDIlib_recv_bandwidth_highest);

// "HOST (name)" as this machine's senders call a source.
std::string FullSourceName(const std::string& name);

}  // namespace ndi_test
