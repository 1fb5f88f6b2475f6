#pragma once

#include <string>

// The top-level windows of another process on an X display, as a user sees and closes them.

// True when a window with this title is shown on the display.
bool TopLevelWindowShown(const std::string& display, const std::string& title);

// Asks every window with this title to close, as a window manager's close button does
// (WM_DELETE_WINDOW); true when there was one.
bool CloseTopLevelWindow(const std::string& display, const std::string& title);
