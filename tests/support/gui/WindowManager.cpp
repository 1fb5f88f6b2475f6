/*
 * Starts openbox on a display and waits until it truly shows windows, in two steps that share one
 * deadline: first its announcement on the root window, then probe windows mapped until one is
 * shown and managed. Each wait also stops as soon as the manager's process ends, read through
 * CTiedProcess::HasEnded. UseWindowManager keeps one such manager per process in a static, stopped
 * when the process's statics are destroyed.
 */
#include "WindowManager.h"

// Before Xlib, whose macros (None, Bool) clash with the test framework's names.
#include "GuiTestContext.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

using Connection = std::unique_ptr<Display, int (*)(Display*)>;

Connection Connect(const std::string& display)
{
    return Connection(XOpenDisplay(display.c_str()), XCloseDisplay);
}

// Whether the window has the property, of any type.
bool HasProperty(Display* x, Window window, const char* name)
{
    // Passing True means an atom not yet interned comes back as None, and then no window can carry
    // the property.
    const Atom property = XInternAtom(x, name, True);
    if (property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reading one long is enough; a missing property comes back with type None.
    const bool read = XGetWindowProperty(x, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count,
                                         &after, &data) == Success;
    if (data)
        XFree(data);
    return read && type != None;
}

// Waits until the window is mapped and its window manager has marked it managed (WM_STATE,
// which a manager sets on every window it takes); the window's events are already selected.
bool WaitUntilShownAndManaged(Display* x, Window window, Clock::time_point deadline)
{
    bool mapped = false;
    while (true)
    {
        XEvent event;
        // Drains the queued events; mapped stays true once a MapNotify was seen.
        while (XCheckWindowEvent(x, window, StructureNotifyMask | PropertyChangeMask, &event))
            mapped = mapped || event.type == MapNotify;
        if (mapped && HasProperty(x, window, "WM_STATE"))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd readable{ConnectionNumber(x), POLLIN, 0};
        // Sleeps until the server sends something or the deadline passes, then checks again.
        poll(&readable, 1, static_cast<int>(left));
    }
}

}  // namespace

std::unique_ptr<CTiedProcess> StartOpenbox(const std::string& display)
{
    // beforeExec runs in the child while CTiedProcess's constructor runs, so the captured
    // reference is still alive.
    return std::make_unique<CTiedProcess>(std::vector<std::string>{"openbox", "--sm-disable"},
                                          [&display] { setenv("DISPLAY", display.c_str(), 1); });
}

void WaitUntilAnnounced(const std::string& display, Clock::time_point deadline,
                        const std::function<bool()>& managerEnded)
{
    while (true)
    {
        Connection x = Connect(display);
        // A new connection each try; the property is checked before managerEnded, so a manager
        // that announced and then ended still counts.
        if (x && HasProperty(x.get(), DefaultRootWindow(x.get()), "_NET_SUPPORTING_WM_CHECK"))
            return;
        if (managerEnded() || Clock::now() > deadline)
            throw std::runtime_error("the window manager did not announce itself on " + display +
                                     " (is the openbox package installed?)");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool MapsWindowWithin(const std::string& display, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    Connection connection = Connect(display);
    if (!connection)
        return false;
    Display* x = connection.get();
    const Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 16, 16, 0, 0, 0);
    // Events are selected before mapping so the MapNotify cannot be missed.
    XSelectInput(x, probe, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(x, probe);
    XFlush(x);
    const bool shown = WaitUntilShownAndManaged(x, probe, deadline);
    XDestroyWindow(x, probe);
    // XSync makes the server handle the destroy before the connection closes.
    XSync(x, False);
    return shown;
}

int WaitUntilManagingWindows(const std::string& display, Clock::time_point deadline,
                             const std::function<bool()>& managerEnded)
{
    // A manager that is ready maps a window in milliseconds; a lost probe is never mapped. The
    // wait grows so that a machine too busy for a short one still gets there.
    std::chrono::milliseconds patience(250);
    int retried = 0;
    while (true)
    {
        if (managerEnded())
            throw std::runtime_error("the window manager on " + display + " ended before it mapped a window");
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            throw std::runtime_error("the window manager on " + display + " did not map any of " +
                                     std::to_string(retried) + " probe windows: it is not managing windows");
        // Waits grow 250, 500, 1000, 2000, then 4000 ms for every later probe, each cut to the
        // time left.
        if (MapsWindowWithin(display, std::min(patience, left)))
            return retried;
        ++retried;
        patience = std::min(patience * 2, std::chrono::milliseconds(4000));
    }
}

CWindowManager::CWindowManager(const std::string& display) : m_process(StartOpenbox(display))
{
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(1);
    // m_process is set in the initialiser list, so the lambda can use it; the one minute covers
    // both waits.
    const auto ended = [this] { return m_process->HasEnded(); };
    WaitUntilAnnounced(display, deadline, ended);
    m_retriedProbes = WaitUntilManagingWindows(display, deadline, ended);
}

void UseWindowManager()
{
    // Asking for the display name starts the default Xvfb screen if none is running yet.
    static const CWindowManager manager(XvfbDisplayName());
}
