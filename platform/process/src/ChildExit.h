#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace process
{

// The end of one child process. A thread of its own waits for the child and reaps it the moment
// it ends; signals to the child's process group are sent under the same lock as the reaping, so
// they never reach a group whose leader has been reaped and whose id may be reused.
class ChildExit : public std::enable_shared_from_this<ChildExit>
{
public:
    // Starts watching a running child.
    static std::shared_ptr<ChildExit> Watch(pid_t pid);
    // A child that never ran: ended from the start with this status.
    static std::shared_ptr<ChildExit> AlreadyEnded(int status);

    std::optional<int> Status();
    // Waits until the child has ended or the deadline passes; its status when it ended.
    std::optional<int> WaitUntil(std::chrono::steady_clock::time_point deadline);
    void KillGroup();
    // Lets the owner go: joins the reaper when the child has ended, else leaves it running
    // (it keeps this object alive) until the child ends.
    void Release();

private:
    void Reap();

    std::mutex m_mutex;
    std::condition_variable m_ended;
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::thread m_reaper;
};

}  // namespace process
