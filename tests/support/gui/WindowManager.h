#pragma once

// A window manager on the process's private X display (openbox), so that windows can be
// maximised and restored as on a desktop. Started once per process, after the display; it ends
// with the process. Throws std::runtime_error when it cannot be started.
void UseWindowManager();
