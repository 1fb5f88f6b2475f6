#include "XvfbDisplay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

CXvfbDisplay::CXvfbDisplay(int width, int height)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed for Xvfb");
    // The write end is the only descriptor the server inherits on purpose: the child clears its
    // close-on-exec flag.
    const int writeEnd = fds[1];
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    m_server = std::make_unique<CTiedProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(writeEnd), "-screen", "0", screen, "-nolisten",
                                 "tcp", "-noreset"},
        [writeEnd] { fcntl(writeEnd, F_SETFD, 0); });
    close(fds[1]);
    // The server writes its display number and a line feed once it accepts clients.
    std::string number;
    char c = 0;
    while (true)
    {
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty())
    {
        m_server.reset();
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    m_name = ":" + number;
}

CXvfbDisplay::~CXvfbDisplay() = default;
