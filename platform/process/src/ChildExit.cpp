/*
 * Tracks the end of one child process. Watch starts a reaper thread whose lambda holds a
 * shared_ptr to the object, so the object lives until the reap is done. AlreadyEnded records a
 * status and starts no thread. Reaping, reading the status and signalling the group all take the
 * one mutex, and Reap wakes WaitUntil through the condition variable.
 */
#include "ChildExit.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

namespace process
{
namespace
{

int DecodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::shared_ptr<ChildExit> ChildExit::Watch(pid_t pid)
{
    auto exit = std::make_shared<ChildExit>();
    exit->m_pid = pid;
    exit->m_reaper = std::thread([exit] { exit->Reap(); });
    return exit;
}

std::shared_ptr<ChildExit> ChildExit::AlreadyEnded(int status)
{
    auto exit = std::make_shared<ChildExit>();
    exit->m_status = status;
    return exit;
}

void ChildExit::Reap()
{
    // Wait without reaping first, so the id stays the child's until the lock is held.
    siginfo_t info{};
    // WNOWAIT leaves the child a zombie, so its id cannot be reused while KillGroup may still
    // signal it; the real reap follows under the lock.
    while (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR)
    {}
    std::lock_guard lock(m_mutex);
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(m_pid, &status, 0)) < 0 && errno == EINTR)
    {}
    // -1 when waitpid did not return this child.
    m_status = reaped == m_pid ? DecodeStatus(status) : -1;
    m_ended.notify_all();
}

std::optional<int> ChildExit::Status()
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::optional<int> ChildExit::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_ended.wait_until(lock, deadline, [this] { return m_status.has_value(); });
    return m_status;
}

void ChildExit::KillGroup()
{
    std::lock_guard lock(m_mutex);
    if (!m_status)
        kill(-m_pid, SIGKILL);
}

void ChildExit::Release()
{
    if (!m_reaper.joinable())
        return;
    // Once a status is set, the reaper has only its notify left, so this join is short.
    if (Status())
        m_reaper.join();
    else
        m_reaper.detach();
}

}  // namespace process
