#include "WindowManager.h"

// Before Xlib, whose macros (None, Bool) clash with the test framework's names.
#include "GuiTestContext.h"

#include "TiedProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{

// Whether a window manager has announced itself on the root window, as EWMH asks of one.
bool ManagerAnnounced(const std::string& displayName)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    bool announced = false;
    if (check != None)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success)
        {
            announced = type == XA_WINDOW && count == 1;
            if (data)
                XFree(data);
        }
    }
    XCloseDisplay(display);
    return announced;
}

// Starts openbox on the display and waits until it manages the screen: a manager that never
// announces itself is of no use.
std::unique_ptr<CTiedProcess> StartWindowManager(const std::string& displayName)
{
    auto manager = std::make_unique<CTiedProcess>(std::vector<std::string>{"openbox", "--sm-disable"},
                                                  [&displayName] { setenv("DISPLAY", displayName.c_str(), 1); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ManagerAnnounced(displayName))
    {
        if (manager->HasEnded() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("openbox did not start (is the openbox package installed?)");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return manager;
}

}  // namespace

void UseWindowManager()
{
    static const std::unique_ptr<CTiedProcess> manager = StartWindowManager(XvfbDisplayName());
}
