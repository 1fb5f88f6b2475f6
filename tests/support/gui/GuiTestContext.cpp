/*
 * Starts one private Xvfb display per test process, points SDL and Mesa at it through the
 * environment, and lazily builds one shared SDL window and GL context for all drawing tests. The
 * display's size is fixed by whichever call starts it, and SharedContext starts it before making
 * the window. CGlTest::SetUp hands each test that window, cleared, and ReadPixelsTopDown turns
 * GL's bottom-up rows into top-down ones.
 */
#include "GuiTestContext.h"

#include "GLHelpers.h"
#include "SdlHelpers.h"
#include "WindowWatchdog.h"
#include "XvfbDisplay.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace
{

struct GlTestContext
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

GlTestContext& SharedContext()
{
    static GlTestContext context = [] {
        UseXvfbDisplay();
        GlTestContext made;
        ShowWindowWatched(XvfbDisplayName(), [&made] {
            made.window =
                multiviewer::CreateSdlWindow(GlTestWindowWidth, GlTestWindowHeight, "tests", false, false, false, -1);
        });
        // Read as the context current right after the window is made, so nothing may switch
        // contexts between these two steps.
        made.context = SDL_GL_GetCurrentContext();
        multiviewer::GL::Init();
        return made;
    }();
    return context;
}

}  // namespace

// LeakSanitizer reads this when the process ends: the D-Bus library that SDL loads on a real X
// display and Mesa's software driver keep buffers they never free; that is not ours to fix.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:swrast_dri.so\n";
}

namespace
{

struct StartedDisplay
{
    std::unique_ptr<CXvfbDisplay> display;
    int width = 0;
    int height = 0;
};

StartedDisplay& ProcessDisplay()
{
    static StartedDisplay started;
    return started;
}

}  // namespace

void UseXvfbDisplay()
{
    // Checking first lets a process that started a screen of another size call this without
    // throwing.
    if (!ProcessDisplay().display)
        UseXvfbDisplay(XvfbScreenWidth, XvfbScreenHeight);
}

void UseXvfbDisplay(int width, int height)
{
    StartedDisplay& started = ProcessDisplay();
    if (started.display)
    {
        if (started.width != width || started.height != height)
            throw std::runtime_error("this process's X screen is " + std::to_string(started.width) + "x" +
                                     std::to_string(started.height));
        return;
    }
    started.display = std::make_unique<CXvfbDisplay>(width, height);
    started.width = width;
    started.height = height;
    setenv("DISPLAY", started.display->Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The thread count below is set with overwrite off, so a value already in the environment
    // wins.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Mesa's software rasteriser draws the tests' small windows on the calling thread
    // instead of starting a thread per core in every test process.
    setenv("LP_NUM_THREADS", "0", 0);
}

std::string XvfbDisplayName()
{
    UseXvfbDisplay();
    return ProcessDisplay().display->Name();
}

SDL_Window* GlTestWindow()
{
    return SharedContext().window;
}

void MakeGlTestContextCurrent()
{
    const GlTestContext& context = SharedContext();
    SDL_GL_MakeCurrent(context.window, context.context);
}

std::vector<uint8_t> ReadPixelsTopDown(int x, int y, int width, int height)
{
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(GlTestWindow(), &windowWidth, &windowHeight);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(height));
    // GL counts rows from the bottom: in a 720-pixel-high window, y 10 and height 100 read GL rows
    // 610 to 709, which are window rows 10 to 109 from the top.
    glReadPixels(x, windowHeight - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < height; ++row)
    {
        // Output row 0 takes the last row read, which is the region's top row.
        std::copy_n(bottomUp.begin() + static_cast<ptrdiff_t>(rowBytes * static_cast<size_t>(height - 1 - row)),
                    rowBytes, topDown.begin() + static_cast<ptrdiff_t>(rowBytes * static_cast<size_t>(row)));
    }
    return topDown;
}

std::string SoftwareGlDriverPath()
{
    return MV_SOFTWARE_GL_DRIVER;
}

void KeepSoftwareGlDriverLoaded()
{
    // RTLD_NODELETE keeps the library mapped even after its last handle is closed.
    if (!SoftwareGlDriverPath().empty())
        dlopen(SoftwareGlDriverPath().c_str(), RTLD_NOW | RTLD_NODELETE);
}

void CGlTest::SetUp()
{
    m_window = GlTestWindow();
    MakeGlTestContextCurrent();
    // Each test starts from the same viewport and transparent black, whatever the test before it
    // left.
    glViewport(0, 0, GlTestWindowWidth, GlTestWindowHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}
