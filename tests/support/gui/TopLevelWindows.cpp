/*
 * Finds mapped top-level windows of an X display by their exact title, and either just reports
 * that one exists or sends each a WM_DELETE_WINDOW close request.
 */
#include "TopLevelWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <memory>

namespace
{

// Calls act for each mapped child of the root window with the title; true when there was one.
bool ForEachWindowTitled(const std::string& display, const std::string& title, const std::function<void(Display*, Window)>& act)
{
    // A fresh connection per call, closed on every return path.
    std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display.c_str()), XCloseDisplay);
    if (!connection)
        return false;
    Display* x = connection.get();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // If the window tree cannot be read, nothing is found.
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count; ++i)
    {
        // The title in any encoding: SDL names its windows in UTF-8, which XFetchName leaves out.
        XWindowAttributes attributes{};
        XTextProperty name{};
        // Only viewable children count, so an unmapped window with the title is not reported.
        if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
            XGetWMName(x, children[i], &name) && name.value)
        {
            // The whole title must match, byte for byte over nitems bytes.
            if (title == std::string(reinterpret_cast<const char*>(name.value), name.nitems))
            {
                act(x, children[i]);
                found = true;
            }
            XFree(name.value);
        }
    }
    if (children)
        XFree(children);
    // Sends any queued close requests before the connection is closed.
    XFlush(x);
    return found;
}

}  // namespace

bool TopLevelWindowShown(const std::string& display, const std::string& title)
{
    return ForEachWindowTitled(display, title, [](Display*, Window) {});
}

bool CloseTopLevelWindow(const std::string& display, const std::string& title)
{
    return ForEachWindowTitled(display, title, [](Display* x, Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        // With NoEventMask the event goes to the client that made the window, which sees a
        // standard close request.
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &event);
    });
}
