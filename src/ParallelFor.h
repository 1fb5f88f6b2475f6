#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace multiviewer
{

// A team of threads that runs loops over indices with a static schedule: of n members, member
// t runs one contiguous run of indices, the first count % n members one index more than the
// others, and the calling thread is member 0. The helpers sleep between loops, so a team costs
// no processor time while its owner waits for the next tick.
class CParallelFor
{
public:
    // threads: the team's size, at least 1; threads - 1 helper threads start here.
    explicit CParallelFor(int threads);
    ~CParallelFor();
    CParallelFor(const CParallelFor&) = delete;
    CParallelFor& operator=(const CParallelFor&) = delete;

    int GetThreadCount() const { return m_threads; }

    // Runs body(i) for every i from 0 to count - 1 and returns when all are done. Called by one
    // thread at a time.
    template <class Body>
    void Run(int count, const Body& body)
    {
        RunErased(
            count, [](const void* context, int index) { (*static_cast<const Body*>(context))(index); }, &body);
    }

private:
    using Invoke = void (*)(const void* context, int index);

    void RunErased(int count, Invoke invoke, const void* context);
    void RunShare(int member);
    void Helper(int member);

    const int m_threads;
    std::mutex m_mutex;
    std::condition_variable m_started;
    std::condition_variable m_finished;
    std::uint64_t m_loop = 0;  // counts the loops begun, so a helper sees each one once
    int m_unfinished = 0;      // helpers still running the current loop
    bool m_stop = false;
    int m_count = 0;
    Invoke m_invoke = nullptr;
    const void* m_context = nullptr;
    std::vector<std::thread> m_helpers;
};

}  // namespace multiviewer
