#include "XvfbDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

CXvfbDisplay::CXvfbDisplay(int width, int height)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed for Xvfb");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed for Xvfb");
    if (m_pid == 0)
    {
        // The server goes when the test process goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        // The write end is the only descriptor the server inherits on purpose.
        const int displayFd = dup(fds[1]);
        const std::string displayFdText = std::to_string(displayFd);
        std::vector<const char*> argv = {"Xvfb",     "-displayfd",   displayFdText.c_str(), "-screen",
                                         "0",        screen.c_str(), "-nolisten",           "tcp",
                                         "-noreset", nullptr};
        execvp("Xvfb", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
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
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    m_name = ":" + number;
}

CXvfbDisplay::~CXvfbDisplay()
{
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}
