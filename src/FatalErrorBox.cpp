#include "FatalErrorBox.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <SDL.h>

#include <easylogging++.h>

#include "FatalExit.h"

namespace multiviewer
{
namespace
{

// The process group of the box; 0 until the box's process has one.
std::atomic<pid_t> BoxGroup = 0;
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

// Ends the box's whole group, then the process. In the program it stands in for SDL's handler,
// which only queues a quit event that nobody reads while the box is up; in the box's process (and
// in the one SDL shows the box from, which inherits it) it ends the box however it is asked to go.
void EndBoxAndExit(int)
{
    if (const pid_t group = BoxGroup.load(); group > 0)
        kill(-group, SIGKILL);
    _exit(1);
}

}  // namespace

// On X11 SDL shows the box from a process that it forks and waits for without limit; that
// process ignores SIGTERM (it inherits SDL's handler) and outlives the program when the program
// is killed. So the box is shown from a process of our own that leads a group of its own, which
// SDL's process joins: it asks for SIGTERM when the thread that made it dies (this one, which
// only waits here until the process ends), and on SIGTERM ends its whole group. Forking in a
// threaded process is what SDL does here anyway; the child only shows the box and leaves with
// _exit. Without a process for the box the program ends without one: the log has said why.
void ExitAfterFatalErrorBox(const char* title, const char* text, SDL_Window* window)
{
    el::Loggers::flushAll();
    struct sigaction ending{};
    ending.sa_handler = EndBoxAndExit;
    sigemptyset(&ending.sa_mask);
    sigaddset(&ending.sa_mask, SIGTERM);
    sigaddset(&ending.sa_mask, SIGINT);
    sigaction(SIGTERM, &ending, nullptr);
    sigaction(SIGINT, &ending, nullptr);

    const pid_t program = getpid();
    const pid_t box = fork();
    if (box == 0)
    {
        setpgid(0, 0);
        BoxGroup = getpid();
        // A program that died before the request was made is seen in the parent's id.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != program)
            _exit(1);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, window);
        _exit(0);
    }
    if (box > 0)
    {
        // Made the group's leader here too, so that a signal right after the fork finds the group.
        setpgid(box, box);
        BoxGroup = box;
        while (waitpid(box, nullptr, 0) < 0 && errno == EINTR)
        {}
        // Its id is free for another process now.
        BoxGroup = 0;
    }
    ExitAfterFatalError();
}

}  // namespace multiviewer
