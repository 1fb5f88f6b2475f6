#pragma once

#include <atomic>
#include <string>
#include <unordered_map>

struct SDL_Window;

namespace multiviewer
{

// The stop flag of the frame loop; set by the window's quit event and never cleared.
extern std::atomic<bool> QuitRequested;

// Starts SDL (timer, audio, video) and opens the one borderless OpenGL window with its context
// current and no vertical sync. Maximised windows take the size of the chosen display's mode.
// display < 0 centres the window; other values are clamped to the displays present. Publishes
// the drawable size. Ends the process with exit code 1 when SDL or the window cannot be set up.
SDL_Window* CreateSdlWindow(int width, int height, const std::string& title, bool relativeMouse, bool maximised,
                            bool glDebugContext, int display);

// Drains SDL's event queue onto the message bus; once per GUI turn.
void ProcessSdlEvents();

// Index to name of every display and of every audio playback device, each logged at INFO.
std::unordered_map<int, std::string> GetDisplays();
std::unordered_map<int, std::string> GetAudioPlaybackDevices();

// Index of an existing display: above the last gives the last, below 0 gives 0.
int ClampDisplayIndex(int display, int displayCount);
// Top-left corner of the (clamped) display's bounds.
void GetDisplayPosition(int display, int& x, int& y);

// The desktop's scale factor. This platform has no desktop-wide scale, so it is 1 unless the
// environment variable MV_DESKTOP_SCALE holds a positive number (tests, and trying out scaled
// layouts).
float GetDesktopScale();

// SDL's performance counter in seconds.
double GetSdlTimeSeconds();

// True while either Shift key is held, from SDL's keyboard state.
bool IsShiftKeyDown();

// Relative mouse mode with a hidden cursor, and back.
void GrabMouse();
void ReleaseMouse();

}  // namespace multiviewer
