#include "WindowManager.h"

// Before Xlib, whose macros (None, Bool) clash with the test framework's names.
#include "GuiTestContext.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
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

class CWindowManagerProcess
{
public:
    explicit CWindowManagerProcess(const std::string& displayName)
    {
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid < 0)
            throw std::runtime_error("fork failed for the window manager");
        if (m_pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            setenv("DISPLAY", displayName.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        // It announces itself once it manages the screen; a manager that never does is of no use.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ManagerAnnounced(displayName))
        {
            const bool ended = waitpid(m_pid, nullptr, WNOHANG) == m_pid;
            if (ended || std::chrono::steady_clock::now() > deadline)
            {
                if (!ended)
                {
                    kill(m_pid, SIGTERM);
                    waitpid(m_pid, nullptr, 0);
                }
                m_pid = -1;
                throw std::runtime_error("openbox did not start (is the openbox package installed?)");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    ~CWindowManagerProcess()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
};

}  // namespace

void UseWindowManager()
{
    static const std::unique_ptr<CWindowManagerProcess> manager =
        std::make_unique<CWindowManagerProcess>(XvfbDisplayName());
}
