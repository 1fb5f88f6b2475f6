#include "IntervalTimer.h"

#include <algorithm>
#include <cmath>

#include <easylogging++.h>

namespace multiviewer
{

DurationHistory::DurationHistory(int64_t size) : m_entries(static_cast<size_t>(size), 0) {}

double DurationHistory::Push(int64_t count, int64_t value)
{
    const auto size = static_cast<int64_t>(m_entries.size());
    m_total += value - m_entries[m_position];
    m_entries[m_position] = value;
    m_position = (m_position + 1) % size;
    return static_cast<double>(m_total) / static_cast<double>(count < size ? count : size);
}

CStopwatch::CStopwatch(IClock& clock) : m_clock(clock), m_frequency(clock.Frequency()) {}

void CStopwatch::Restart()
{
    m_stopped = false;
    m_startCount = m_clock.Counter();
    m_endCount = m_startCount;
}

void CStopwatch::Stop()
{
    m_stopped = true;
    m_endCount = m_clock.Counter();
}

double CStopwatch::ElapsedSeconds()
{
    if (!m_stopped)
        m_endCount = m_clock.Counter();
    return static_cast<double>(m_endCount - m_startCount) / static_cast<double>(m_frequency);
}

double CStopwatch::ElapsedMilliseconds()
{
    return ElapsedSeconds() * 1e3;
}

double CStopwatch::ElapsedMicroseconds()
{
    return ElapsedSeconds() * 1e6;
}

int64_t CStopwatch::CounterAt(double elapsedSeconds) const
{
    return m_startCount + std::llround(elapsedSeconds * static_cast<double>(m_frequency));
}

double GetSeconds()
{
    IClock& clock = SystemClock();
    return static_cast<double>(clock.Counter()) / static_cast<double>(clock.Frequency());
}

}  // namespace multiviewer

namespace
{

constexpr int64_t kHistorySize = 50;
// A loop this far behind its schedule has stalled; catching up would send a burst of ticks.
constexpr double kReanchorAfterSeconds = 1.0;
// The spin lead grows by kLeadRise when a sleep overshoots it and shrinks by a nineteenth of that
// when one does not, so it settles where about one sleep in twenty overshoots.
constexpr double kLeadRise = 20e-6;
constexpr double kLeadFall = kLeadRise / 19;

}  // namespace

CIntervalTimer::CIntervalTimer(double rate, int margin, multiviewer::IClock& clock)
    : m_clock(clock), m_stopwatch(clock), m_history(kHistorySize), m_rate(rate), m_margin(margin)
{
    m_stopwatch.Restart();
    m_now = m_previous = m_start = m_stopwatch.ElapsedSeconds();
}

void CIntervalTimer::BeginTick()
{
    // The period runs from the end of one wait to the end of the next; the clock is not read.
    const double period = m_now - m_previous;
    m_previous = m_now;
    m_measuredRate = 1e6 / m_history.Push(m_tickCount, static_cast<int64_t>(period * 1e6));
    if (std::round(1.0 / period) < std::round(m_rate))
        LOG(DEBUG) << this << " Too much work! " << 1.0 / period << "/" << m_rate;
}

void CIntervalTimer::WaitForNextTick()
{
    const double deadline = static_cast<double>(m_tickCount) / m_rate;
    ++m_tickCount;
    m_now = m_stopwatch.ElapsedSeconds();
    if (m_now - m_start - deadline > kReanchorAfterSeconds)
    {
        // Let this tick be now and pace the following ones from here.
        m_start = m_now - deadline;
        return;
    }
    const double wakeAt = deadline - m_spinLead;
    if (wakeAt > m_now - m_start)
    {
        m_clock.SleepUntil(m_stopwatch.CounterAt(m_start + wakeAt));
        m_now = m_stopwatch.ElapsedSeconds();
        const double overshoot = m_now - m_start - wakeAt;
        const double maxLead = std::max(0, m_margin) / 1000.0;
        m_spinLead = std::clamp(overshoot > m_spinLead ? m_spinLead + kLeadRise : m_spinLead - kLeadFall, 0.0, maxLead);
    }
    // The last stretch is spun: re-reading the clock ends the wait on the deadline.
    while (deadline > m_now - m_start)
        m_now = m_stopwatch.ElapsedSeconds();
}
