#pragma once

#include "TiedProcess.h"

#include <memory>
#include <string>

// A private X server (Xvfb) for one test process: it picks a free display itself (-displayfd),
// so several test processes and other users of Xvfb never collide, and it ends with the process
// that started it, even after a crash.
class CXvfbDisplay
{
public:
    // Starts the server with one screen of the given size and waits until it accepts clients.
    // Throws std::runtime_error when it cannot be started.
    CXvfbDisplay(int width, int height);
    ~CXvfbDisplay();
    CXvfbDisplay(const CXvfbDisplay&) = delete;
    CXvfbDisplay& operator=(const CXvfbDisplay&) = delete;

    // ":N"
    const std::string& Name() const { return m_name; }

private:
    std::unique_ptr<CTiedProcess> m_server;
    std::string m_name;
};
