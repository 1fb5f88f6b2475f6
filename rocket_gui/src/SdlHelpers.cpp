/*
 * Starts SDL and opens the single OpenGL window. If SDL, video, the window or its context cannot
 * be made, it prints a message on standard error and ends the process. A missing display is
 * explained through DISPLAY and WAYLAND_DISPLAY. Window creation ends by handing the window to the
 * global event pump, which takes its drawable size; ProcessSdlEvents later drains events through
 * the same pump. The rest are small queries over SDL: display and audio device lists, display
 * clamping and position, the desktop scale from the environment, the clock, Shift state and mouse
 * grabbing.
 */
#include "SdlHelpers.h"

#include "SdlEventPump.h"

#include <SDL.h>
#include <easylogging++.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace multiviewer
{

// Atomic, so it can be read from threads other than the one that polls events.
std::atomic<bool> QuitRequested{false};

namespace
{

[[noreturn]] void ExitWithSdlError(const char* format)
{
    // The format must hold one %s, which receives SDL's last error text.
    std::fprintf(stderr, format, SDL_GetError());
    std::exit(1);
}

// SDL's video drivers that show nothing anyone could see; SDL falls back to them when no display
// server answers.
bool ShowsNothing(const char* videoDriver)
{
    return videoDriver && (std::strcmp(videoDriver, "offscreen") == 0 || std::strcmp(videoDriver, "dummy") == 0);
}

// Says that there is no display and how to get one, and ends the process.
[[noreturn]] void ExitWithoutDisplay()
{
    // DISPLAY is checked first, so when both are set the message names the X display.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string reason;
    if (display && *display)
        reason = std::string("DISPLAY=") + display + " names no display server that answers";
    else if (wayland && *wayland)
        reason = std::string("WAYLAND_DISPLAY=") + wayland + " names no display server that answers";
    else
        reason = "DISPLAY is not set";
    std::fprintf(stderr,
                 "no display: %s. The multiviewer shows its multiviews in a window: start it in a desktop session, "
                 "or on a virtual X server (xvfb-run -a multiviewer). scripts/run composes its demo without a "
                 "display.\n",
                 reason.c_str());
    std::exit(1);
}

int ChosenDisplay(int display)
{
    // A negative index asks for no display, so the maximised size comes from display 0's mode.
    return display < 0 ? 0 : ClampDisplayIndex(display, SDL_GetNumVideoDisplays());
}

}  // namespace

SDL_Window* CreateSdlWindow(int width, int height, const std::string& title, bool relativeMouse, bool maximised,
                            bool glDebugContext, int display)
{
    // Timer and audio come first, and a failure there is reported with SDL's plain error, not as a
    // missing display.
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO) != 0)
        ExitWithSdlError("error initializing sdl: %s\n");
    // Video on its own, so that a failure there is known to be the display's.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "error initializing sdl: %s\n", SDL_GetError());
        ExitWithoutDisplay();
    }
    // Without a display SDL draws into memory, where the window would never be seen and its
    // OpenGL cannot be set up.
    if (ShowsNothing(SDL_GetCurrentVideoDriver()))
        ExitWithoutDisplay();

    // HIGHDPI lets the drawable be larger than the window, which is why the pump scales mouse
    // positions by DrawableScale.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALLOW_HIGHDPI;
    if (maximised)
    {
        flags |= SDL_WINDOW_MAXIMIZED;
        SDL_DisplayMode mode;
        // If the mode cannot be read, the caller's width and height stay.
        if (SDL_GetCurrentDisplayMode(ChosenDisplay(display), &mode) == 0)
        {
            width = mode.w;
            height = mode.h;
        }
    }

    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    // Only a display index of 0 or more moves the window to that display's top-left corner;
    // otherwise it stays centred.
    if (display >= 0)
        GetDisplayPosition(display, x, y);

    // No depth buffer is requested.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    if (glDebugContext)
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
    // Version 1.0 asks for the driver's default (compatibility) context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    // A click that activates the window also reaches the GUI.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

    SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (window == nullptr)
        ExitWithSdlError("error creating window: %s\n");
    // The context is made current on this thread, so later GL calls, including the shader
    // manager's, have to run on it.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0)
        ExitWithSdlError("error creating the OpenGL context: %s\n");
    // The frame loop paces itself.
    SDL_GL_SetSwapInterval(0);

    if (relativeMouse)
        GrabMouse();

    // Sets the pump's scale and publishes the starting drawable size before any event is handled.
    GlobalSdlEventPump().PublishDrawableSize(window);
    return window;
}

void ProcessSdlEvents()
{
    GlobalSdlEventPump().ProcessEvents();
}

std::unordered_map<int, std::string> GetDisplays()
{
    std::unordered_map<int, std::string> displays;
    LOG(INFO) << "Detected Displays:";
    // Keys run from 0 to the count minus 1, and a display without a name maps to an empty string.
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i)
    {
        const char* name = SDL_GetDisplayName(i);
        displays[i] = name ? name : "";
        LOG(INFO) << "  " << i << ": " << displays[i];
    }
    return displays;
}

std::unordered_map<int, std::string> GetAudioPlaybackDevices()
{
    std::unordered_map<int, std::string> devices;
    LOG(INFO) << "Detected Audio Playback Devices:";
    // The 0 asks SDL for playback devices, not capture devices.
    for (int i = 0; i < SDL_GetNumAudioDevices(0); ++i)
    {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        devices[i] = name ? name : "";
        LOG(INFO) << "  " << i << ": " << devices[i];
    }
    if (devices.empty())
        LOG(INFO) << "  (none)";
    return devices;
}

int ClampDisplayIndex(int display, int displayCount)
{
    // The max keeps the range valid when SDL reports no displays: a count of 0 gives 0, and index
    // 7 with 3 displays gives 2.
    return std::clamp(display, 0, std::max(displayCount - 1, 0));
}

void GetDisplayPosition(int display, int& x, int& y)
{
    SDL_Rect bounds{0, 0, 0, 0};
    // If SDL cannot give the bounds they stay zero, so the corner is 0,0.
    SDL_GetDisplayBounds(ClampDisplayIndex(display, SDL_GetNumVideoDisplays()), &bounds);
    x = bounds.x;
    y = bounds.y;
}

float GetDesktopScale()
{
    if (const char* text = std::getenv("MV_DESKTOP_SCALE"))
    {
        char* end = nullptr;
        const float scale = std::strtof(text, &end);
        // The whole value must parse as a positive number: "1.5" gives 1.5, while "1.5x", "0" and
        // "-2" give 1.
        if (end != text && *end == '\0' && scale > 0.0f)
            return scale;
    }
    return 1.0f;
}

double GetSdlTimeSeconds()
{
    // The frequency is read once, on the first call, and kept.
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

bool IsShiftKeyDown()
{
    // KMOD_SHIFT covers both the left and the right Shift key.
    return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

void GrabMouse()
{
    // In relative mode SDL reports motion as deltas and keeps the pointer inside the window.
    SDL_SetRelativeMouseMode(SDL_TRUE);
    SDL_ShowCursor(SDL_DISABLE);
}

void ReleaseMouse()
{
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace multiviewer
