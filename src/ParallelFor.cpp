/*
 * Runs parallel loops on a fixed team. The caller stores the loop's count, function and context
 * under the mutex, bumps m_loop and wakes the helpers. It then runs its own share and waits until
 * m_unfinished reaches 0, while the destructor sets m_stop and joins every helper.
 */
#include "ParallelFor.h"

#include <algorithm>

namespace multiviewer
{

CParallelFor::CParallelFor(int threads) : m_threads(std::max(1, threads))
{
    for (int member = 1; member < m_threads; ++member)
        m_helpers.emplace_back(&CParallelFor::Helper, this, member);
}

CParallelFor::~CParallelFor()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_started.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void CParallelFor::RunErased(int count, Invoke invoke, const void* context)
{
    {
        std::lock_guard lock(m_mutex);
        m_count = count;
        m_invoke = invoke;
        m_context = context;
        // Only helpers are counted, because the caller finishes its share before it waits.
        m_unfinished = m_threads - 1;
        ++m_loop;
    }
    m_started.notify_all();
    RunShare(0);
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_unfinished == 0; });
}

void CParallelFor::RunShare(int member)
{
    // For count 10 and 4 threads, base is 2 and extra is 2. The members then get indices 0-2, 3-5,
    // 6-7 and 8-9.
    const int base = m_count / m_threads;
    const int extra = m_count % m_threads;
    const int begin = member * base + std::min(member, extra);
    const int end = begin + base + (member < extra ? 1 : 0);
    for (int index = begin; index < end; ++index)
        m_invoke(m_context, index);
}

void CParallelFor::Helper(int member)
{
    std::uint64_t seen = 0;
    for (;;)
    {
        {
            std::unique_lock lock(m_mutex);
            // Comparing m_loop with seen makes each loop run once per helper, even when a wakeup
            // is spurious or missed. Taking the lock also makes m_count, m_invoke and m_context
            // visible to the helper.
            m_started.wait(lock, [&] { return m_stop || m_loop != seen; });
            if (m_stop)
                return;
            seen = m_loop;
        }
        RunShare(member);
        bool last = false;
        {
            std::lock_guard lock(m_mutex);
            // The decrement happens under the mutex, so the caller's wait predicate cannot miss
            // the last helper.
            last = --m_unfinished == 0;
        }
        if (last)
            m_finished.notify_one();
    }
}

}  // namespace multiviewer
