#include "StandinFaults.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace recorder_standin
{

std::optional<Faults> ReadFaults()
{
    Faults faults;
    if (const char* argvFile = std::getenv("RECORDER_STANDIN_ARGV_FILE"))
        faults.argvFile = argvFile;
    const char* list = std::getenv("RECORDER_STANDIN_FAULTS");
    std::istringstream names(list ? list : "");
    for (std::string name; std::getline(names, name, ',');)
    {
        if (name.empty())
            continue;
        else if (name == "silent")
            faults.silent = true;
        else if (name.rfind("die-after=", 0) == 0 && std::atoi(name.c_str() + 10) > 0)
            faults.dieAfterLines = std::atoi(name.c_str() + 10);
        else if (name == "ignore-exit")
            faults.ignoreExit = true;
        else if (name == "no-stderr")
            faults.noStderr = true;
        else if (name == "split-lines")
            faults.splitLines = true;
        else if (name == "merged-lines")
            faults.mergedLines = true;
        else if (name == "long-timecode")
            faults.longTimecode = true;
        else if (name == "grandchild")
            faults.grandchild = true;
        else if (name == "exit-at-once")
            faults.exitAtOnce = true;
        else if (name.rfind("start-gate=", 0) == 0 && name.size() > 11)
            faults.startGate = name.substr(11);
        else if (name.rfind("exit-gate=", 0) == 0 && name.size() > 10)
            faults.exitGate = name.substr(10);
        else if (name.rfind("die-at-gate=", 0) == 0 && name.size() > 12)
            faults.dieGate = name.substr(12);
        else
        {
            std::fprintf(stderr, "recorder-standin: unknown fault %s\n", name.c_str());
            return std::nullopt;
        }
    }
    return faults;
}

void LeavePipeHolderBehind()
{
    // The recorder goes on only once the helper has left its process group: a kill of the group
    // that came first would take the helper with it on a busy machine.
    int left[2];
    if (pipe(left) != 0)
        return;
    const pid_t helper = fork();
    if (helper != 0)
    {
        close(left[1]);
        char done;
        while (helper > 0 && read(left[0], &done, 1) < 0 && errno == EINTR)
        {}
        close(left[0]);
        return;
    }
    // A session of its own puts it out of reach of signals to the recorder's group. It keeps
    // standard input, output and error, and ends when the other side closes standard input
    // (a socket: the hang-up shows without reading the recorder's commands), or after a while.
    close(left[0]);
    setsid();
    close(left[1]);
    alarm(300);
    pollfd input{STDIN_FILENO, POLLRDHUP, 0};
    while (poll(&input, 1, -1) < 0)
    {}
    _exit(0);
}

bool GateOpen(const std::string& gate)
{
    return gate.empty() || access(gate.c_str(), F_OK) == 0;
}

void WaitForGateOrEndOfInput(const std::string& gate)
{
    // The end of input is the caller letting go of the recorder (a test that ends early): the
    // recorder never outlives it waiting.
    for (;;)
    {
        if (GateOpen(gate))
            return;
        pollfd input{STDIN_FILENO, POLLIN | POLLRDHUP, 0};
        if (poll(&input, 1, 10) > 0)
        {
            char scratch[256];
            const ssize_t got = read(STDIN_FILENO, scratch, sizeof scratch);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                return;
        }
    }
}

}  // namespace recorder_standin
