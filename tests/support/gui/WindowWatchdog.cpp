#include "WindowWatchdog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

using Connection = std::unique_ptr<Display, int (*)(Display*)>;

// The values of a 32-bit property (a process id, a list of windows); empty when it is not set.
std::vector<unsigned long> LongsOf(Display* x, Window window, const char* name, Atom type)
{
    std::vector<unsigned long> values;
    const Atom property = XInternAtom(x, name, True);
    if (property == None)
        return values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, property, 0, 4096, False, type, &actualType, &format, &count, &after, &data) ==
            Success &&
        data)
    {
        if (actualType == type && format == 32)
            values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        XFree(data);
    }
    return values;
}

// Top-level windows of this process that are not shown: unmapped children of the root window.
// A window manager that took a window has reparented it into a frame of its own.
std::set<Window> UnshownWindowsOfThisProcess(Display* x)
{
    std::set<Window> unshown;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        return unshown;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsUnmapped &&
            LongsOf(x, children[i], "_NET_WM_PID", XA_CARDINAL) ==
                std::vector<unsigned long>{static_cast<unsigned long>(getpid())})
            unshown.insert(children[i]);
    }
    if (children)
        XFree(children);
    return unshown;
}

// Why the window is not shown, from what the display says of its window manager.
std::string StuckCause(Display* x, Window window)
{
    const Window root = DefaultRootWindow(x);
    XWindowAttributes rootAttributes{};
    XGetWindowAttributes(x, root, &rootAttributes);
    const bool redirected = (rootAttributes.all_event_masks & SubstructureRedirectMask) != 0;
    const bool announced = !LongsOf(x, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
    const size_t managed = LongsOf(x, root, "_NET_CLIENT_LIST", XA_WINDOW).size();
    std::ostringstream cause;
    cause << "window 0x" << std::hex << window << std::dec
          << " of this process was not mapped: it is unmapped and not reparented; ";
    if (!redirected)
        cause << "no window manager takes map requests on the display";
    else if (managed == 0)
        cause << "window manager not managing: " << (announced ? "it announced itself and " : "it ")
              << "took the map request but manages no window (_NET_CLIENT_LIST is empty)";
    else
        cause << "the window manager took the map request and left the window out of the " << managed
              << " windows it manages";
    return cause.str();
}

// What the X server sends a window's clients when it is mapped: SDL's wait takes any MapNotify
// of the window.
void SendMapNotify(Display* x, Window window)
{
    XEvent event{};
    event.xmap.type = MapNotify;
    event.xmap.event = window;
    event.xmap.window = window;
    XSendEvent(x, window, False, StructureNotifyMask, &event);
    XFlush(x);
}

// How long creation may still take after the stuck window was let go by a MapNotify.
constexpr std::chrono::seconds kGraceAfterRelease(60);

}  // namespace

void ShowWindowWatched(const std::string& display, const std::function<void()>& create,
                       std::chrono::milliseconds patience)
{
    Connection connection(XOpenDisplay(display.c_str()), XCloseDisplay);
    if (!connection)
        throw std::runtime_error("cannot open the X display " + display);
    Display* x = connection.get();
    // Windows of this process that were hidden before are not the new one.
    const std::set<Window> before = UnshownWindowsOfThisProcess(x);

    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    std::string cause;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        std::set<Window> lastLook;
        // Once the window is let go, creating it still has the GL context and the first frame to
        // make, which take seconds on a busy machine: only a wait far past that counts as a hang.
        while (!changed.wait_for(lock, cause.empty() ? patience : kGraceAfterRelease, [&] { return returned; }))
        {
            if (!cause.empty())
            {
                std::fprintf(stderr, "%s, and showing it did not return after that\n", cause.c_str());
                std::abort();
            }
            std::set<Window> unshown;
            for (Window window : UnshownWindowsOfThisProcess(x))
                if (!before.count(window))
                    unshown.insert(window);
            for (Window window : unshown)
            {
                if (!lastLook.count(window))
                    continue;
                if (cause.empty())
                    cause = StuckCause(x, window);
                SendMapNotify(x, window);
            }
            lastLook = unshown;
        }
    });
    // The watchdog ends however create ends.
    struct StopWatchdog
    {
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& returned;
        std::thread& watchdog;
        ~StopWatchdog()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                returned = true;
            }
            changed.notify_one();
            watchdog.join();
        }
    };
    {
        StopWatchdog stop{mutex, changed, returned, watchdog};
        create();
    }
    if (!cause.empty())
        throw std::runtime_error(cause);
}
