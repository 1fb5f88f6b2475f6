#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A helper program (an X server, a window manager) started for one test process. It ends with
// that process however the process ends, even after a crash, so no test run leaves one behind;
// its output goes nowhere. Dropping the object stops and reaps it.
class CTiedProcess
{
public:
    // Runs argv[0] from PATH. beforeExec runs in the child just before the program replaces it
    // (environment, descriptors to hand on). Throws std::runtime_error when fork fails.
    explicit CTiedProcess(const std::vector<std::string>& argv, const std::function<void()>& beforeExec = {});
    ~CTiedProcess();
    CTiedProcess(const CTiedProcess&) = delete;
    CTiedProcess& operator=(const CTiedProcess&) = delete;

    // Whether the program has ended on its own (it is reaped then).
    bool HasEnded();

private:
    pid_t m_pid = -1;
};
