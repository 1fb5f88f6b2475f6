#pragma once

#include "TiedProcess.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// A window manager on the process's private X display (openbox), so that windows can be
// maximised and restored as on a desktop. Started once per process, after the display; it ends
// with the process. Throws std::runtime_error when it cannot be started.
void UseWindowManager();

// openbox on a display, ready: it has mapped a window. openbox announces itself on the root
// window before it takes map requests, and a window mapped in that gap is never shown, so
// the announcement alone is not enough.
class CWindowManager
{
public:
    // Starts openbox and waits until it is ready; throws std::runtime_error when it does not
    // get there within a minute.
    explicit CWindowManager(const std::string& display);

    // How many probe windows the manager lost before it mapped one.
    int RetriedProbes() const { return m_retriedProbes; }

private:
    std::unique_ptr<CTiedProcess> m_process;
    int m_retriedProbes = 0;
};

// The steps CWindowManager takes, for a measurement that takes them apart. managerEnded says
// whether the manager's process has gone, which ends a wait at once.

// openbox on the display, not waited for.
std::unique_ptr<CTiedProcess> StartOpenbox(const std::string& display);
// Waits until a window manager has announced itself (_NET_SUPPORTING_WM_CHECK on the root
// window); throws std::runtime_error at the deadline.
void WaitUntilAnnounced(const std::string& display, std::chrono::steady_clock::time_point deadline,
                        const std::function<bool()>& managerEnded);
// Waits until the display's window manager maps windows: a small probe window is mapped until
// one is shown and managed (WM_STATE); a probe that is not shown in time is destroyed and a new
// one tried, each with a longer wait. The number of probes tried again; throws
// std::runtime_error at the deadline.
int WaitUntilManagingWindows(const std::string& display, std::chrono::steady_clock::time_point deadline,
                             const std::function<bool()>& managerEnded);
// Maps a new top-level window and waits until it is shown; destroys it again. Whether it was
// shown within the limit.
bool MapsWindowWithin(const std::string& display, std::chrono::milliseconds limit);
