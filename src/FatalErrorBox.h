#pragma once

struct SDL_Window;

namespace multiviewer
{

// Shows the system's message box over the window and ends the process with exit code 1 once
// the box is closed, or at once when SIGTERM or SIGINT arrives while it is up (an unattended
// start fails instead of waiting for a user). The box goes with the process however the process
// ends, SIGKILL included. The log is flushed before the box is shown.
[[noreturn]] void ExitAfterFatalErrorBox(const char* title, const char* text, SDL_Window* window);

}  // namespace multiviewer
