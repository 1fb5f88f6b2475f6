#pragma once

#include <atomic>
#include <cstdint>

namespace multiviewer
{

// The once-a-second moment at which a compositor refreshes its analytics texts. The transmit
// thread advances it between ticks; the compose workers of a tick read it, so in the tick in
// which it passes every cell refreshes once and the next refresh falls one second later.
class CStatisticsDeadline
{
public:
    // True when the deadline lies before nowMs (milliseconds since 1970).
    bool IsDue(int64_t nowMs) const { return m_deadlineMs.load(std::memory_order_relaxed) < nowMs; }

    // Once due, the next refresh is one second after nowMs.
    void Advance(int64_t nowMs)
    {
        if (IsDue(nowMs))
        {
            m_deadlineMs.store(nowMs + 1000, std::memory_order_relaxed);
        }
    }

private:
    std::atomic<int64_t> m_deadlineMs{0};
};

}  // namespace multiviewer
