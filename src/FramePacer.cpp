#include "FramePacer.h"

namespace multiviewer
{

CFramePacer::CFramePacer(IClock& clock, int turnsPerSecond)
    : m_clock(clock), m_turnTicks((clock.Frequency() + turnsPerSecond - 1) / turnsPerSecond),
      m_deadline(Now() + m_turnTicks)
{}

void CFramePacer::WaitForNextTurn()
{
    const int64_t now = Now();
    if (now < m_deadline)
    {
        // Whole milliseconds rounded up: the wake-up is at most a millisecond late, and the next
        // deadline follows this one, so the rate holds on average and is never exceeded.
        const int64_t frequency = m_clock.Frequency();
        const int64_t milliseconds = ((m_deadline - now) * 1000 + frequency - 1) / frequency;
        m_clock.SleepMilliseconds(static_cast<int>(milliseconds));
        m_deadline += m_turnTicks;
    }
    else
    {
        // A turn that took longer is followed at once; lost time is not made up.
        m_deadline = now + m_turnTicks;
    }
}

}  // namespace multiviewer
