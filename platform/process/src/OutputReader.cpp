/*
 * Reads each of a child's output streams on its own thread and hands what arrives to that stream's
 * callback. Every reader polls its stream together with one shared eventfd. The destructor writes
 * the eventfd to stop all readers, joins their threads, then closes the streams. A reader that
 * reaches end of file or an error increments m_ended, and WaitForEnd waits until every started
 * reader has done so.
 */
#include "OutputReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace process
{

OutputReaders::~OutputReaders()
{
    const uint64_t one = 1;
    // An eventfd stays readable once written, so every reader sees it.
    while (write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR)
    {}
    for (std::thread& thread : m_threads)
        thread.join();
    for (int fd : m_fds)
        close(fd);
    close(m_wakeFd);
}

void OutputReaders::Start(int fd, size_t blockBytes, Callback callback)
{
    m_fds.push_back(fd);
    m_threads.emplace_back([this, fd, blockBytes, callback = std::move(callback)] { Read(fd, blockBytes, callback); });
}

void OutputReaders::Read(int fd, size_t blockBytes, const Callback& callback)
{
    const auto block = std::make_unique<char[]>(blockBytes);
    pollfd watched[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;)
    {
        if (poll(watched, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        // The wake is checked first, so a stop wins even over data still waiting to be read.
        if (watched[1].revents != 0)
            return;  // stopped: the owner is going, the stream is not at its end
        if (watched[0].revents == 0)
            continue;
        const ssize_t got = read(fd, block.get(), blockBytes);
        // Zero bytes means end of file. EINTR and EAGAIN go back to poll, and any other error ends
        // the stream as end of file does.
        if (got > 0)
            callback(block.get(), static_cast<size_t>(got));
        else if (got == 0 || (errno != EINTR && errno != EAGAIN))
            break;
    }
    // A reader stopped by the wake returns earlier and is never counted as ended.
    std::lock_guard lock(m_mutex);
    ++m_ended;
    m_streamEnded.notify_all();
}

bool OutputReaders::WaitForEnd(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    return m_streamEnded.wait_until(lock, deadline, [this] { return m_ended == m_threads.size(); });
}

}  // namespace process
