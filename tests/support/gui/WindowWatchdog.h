#pragma once

#include <chrono>
#include <functional>
#include <string>

// SDL shows a new window by mapping it and then waits for the window's MapNotify without a time
// limit, so a window manager that takes the map request and never maps the window (openbox in
// the moments after it announced itself) would hang a test until the test runner kills it.
//
// Runs create, which makes and shows a window of this process on the display. While it runs, a
// watchdog with a connection of its own looks at the display every `patience`: a new top-level
// window of this process that is unmapped and not reparented at two looks in a row is stuck.
// The watchdog reads the cause from the display, and a MapNotify it sends the window ends SDL's
// wait; once create has returned, this throws std::runtime_error naming the cause. Should create
// still not return a minute later, the cause is printed and the process aborts.
void ShowWindowWatched(const std::string& display, const std::function<void()>& create,
                       std::chrono::milliseconds patience = std::chrono::seconds(15));
