#include "SdlHelpers.h"
#include "WindowManager.h"
#include "WindowWatchdog.h"
#include "XvfbDisplay.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace std::chrono_literals;

namespace
{

// Each case has a display of its own, so that what a window manager does there is the case's
// alone.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// A window manager that announces itself and takes every map request without ever mapping the
// window, as openbox does in the moments after it announced itself.
class CManagerThatNeverMaps
{
public:
    explicit CManagerThatNeverMaps(const std::string& display) : m_x(XOpenDisplay(display.c_str()))
    {
        if (!m_x)
            throw std::runtime_error("cannot open " + display);
        const Window root = DefaultRootWindow(m_x);
        const Window check = XCreateSimpleWindow(m_x, root, -1, -1, 1, 1, 0, 0, 0);
        const Atom supporting = XInternAtom(m_x, "_NET_SUPPORTING_WM_CHECK", False);
        for (Window window : {check, root})
            XChangeProperty(m_x, window, supporting, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&check), 1);
        XSelectInput(m_x, root, SubstructureRedirectMask);
        XSync(m_x, False);
    }
    ~CManagerThatNeverMaps() { XCloseDisplay(m_x); }
    CManagerThatNeverMaps(const CManagerThatNeverMaps&) = delete;
    CManagerThatNeverMaps& operator=(const CManagerThatNeverMaps&) = delete;

private:
    Display* m_x;
};

// In a process of its own (SDL's video belongs to one display per process): an SDL window shown
// under the manager that never maps it, watched. Exits with 0 after printing the failure, 1 when
// there was none.
[[noreturn]] void ShowSdlWindowUnderAManagerThatNeverMaps()
{
    CXvfbDisplay display(kScreenWidth, kScreenHeight);
    CManagerThatNeverMaps manager(display.Name());
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    try
    {
        ShowWindowWatched(
            display.Name(), [] { multiviewer::CreateSdlWindow(320, 240, "never mapped", false, false, false, -1); },
            500ms);
    }
    catch (const std::runtime_error& failure)
    {
        std::fprintf(stderr, "%s\n", failure.what());
        std::fflush(stderr);
        std::_Exit(0);
    }
    std::_Exit(1);
}

}  // namespace

TEST(WindowManagerTest, OpenboxOnceReadyMapsAWindowMappedAtOnce)
{
    CXvfbDisplay display(kScreenWidth, kScreenHeight);
    CWindowManager manager(display.Name());
    // The window comes right after the start, where a window mapped too early is lost for good;
    // the limit is only a hang guard.
    EXPECT_TRUE(MapsWindowWithin(display.Name(), 30s));
}

TEST(WindowManagerTest, AManagerThatNeverMapsIsNotReady)
{
    CXvfbDisplay display(kScreenWidth, kScreenHeight);
    CManagerThatNeverMaps manager(display.Name());
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    const auto ended = [] { return false; };
    WaitUntilAnnounced(display.Name(), deadline, ended);
    try
    {
        WaitUntilManagingWindows(display.Name(), deadline, ended);
        ADD_FAILURE() << "taken as ready";
    }
    catch (const std::runtime_error& failure)
    {
        EXPECT_THAT(failure.what(), testing::HasSubstr("it is not managing windows"));
    }
}

TEST(WindowManagerTest, AWindowTheManagerNeverMapsFailsNamingTheCause)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShowSdlWindowUnderAManagerThatNeverMaps(), testing::ExitedWithCode(0),
                "window 0x[0-9a-f]+ of this process was not mapped: it is unmapped and not reparented; window "
                "manager not managing: it announced itself and took the map request but manages no window "
                "\\(_NET_CLIENT_LIST is empty\\)");
}
