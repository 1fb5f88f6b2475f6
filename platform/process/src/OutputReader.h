#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace process
{

// Threads that read a child's output streams until end of file and hand every block to a
// callback. Each also watches a wake-up descriptor, so Stop ends them even while a descendant
// of the child still holds a stream open.
class OutputReaders
{
public:
    using Callback = std::function<void(const char* bytes, size_t length)>;

    // Takes over the wake-up descriptor.
    explicit OutputReaders(int wakeFd) : m_wakeFd(wakeFd) {}
    // Stops and joins the readers and closes every descriptor.
    ~OutputReaders();

    OutputReaders(const OutputReaders&) = delete;
    OutputReaders& operator=(const OutputReaders&) = delete;

    // Starts a thread that reads fd (taken over) in blocks of at most blockBytes.
    void Start(int fd, size_t blockBytes, Callback callback);
    // Waits until every stream has reached end of file or the deadline passes; true when all did.
    bool WaitForEnd(std::chrono::steady_clock::time_point deadline);

private:
    void Read(int fd, size_t blockBytes, const Callback& callback);

    const int m_wakeFd;
    std::vector<int> m_fds;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_streamEnded;
    size_t m_ended = 0;
};

}  // namespace process
