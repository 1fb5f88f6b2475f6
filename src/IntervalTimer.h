#pragma once

#include <cstdint>
#include <vector>

#include "Clock.h"

namespace multiviewer
{

// Ring of the last N durations with their running sum, for a moving average that needs no
// allocation after construction.
class DurationHistory
{
public:
    explicit DurationHistory(int64_t size);

    // Stores value over the oldest entry and returns the average of the `count` values pushed
    // so far, or of all N entries once count has reached N. A count of 0 gives NaN or infinity.
    double Push(int64_t count, int64_t value);

private:
    std::vector<int64_t> m_entries;
    int64_t m_position = 0;
    int64_t m_total = 0;
};

// Measures elapsed time on a clock's counter since the last Restart.
class CStopwatch
{
public:
    explicit CStopwatch(IClock& clock = SystemClock());

    void Restart();
    // While stopped, readings keep the time of Stop.
    void Stop();
    double ElapsedSeconds();
    double ElapsedMilliseconds();
    double ElapsedMicroseconds();
    // The counter value at which ElapsedSeconds reads the given seconds.
    int64_t CounterAt(double elapsedSeconds) const;

private:
    IClock& m_clock;
    bool m_stopped = false;
    int64_t m_frequency;
    int64_t m_startCount = 0;
    int64_t m_endCount = 0;
};

// Seconds on the process's monotonic clock; only differences are meaningful.
double GetSeconds();

}  // namespace multiviewer

// Paces a loop to a fixed rate on an absolute schedule (start + k / rate) and reports the rate
// it achieves. A loop calls BeginTick, does its work, then WaitForNextTick.
class CIntervalTimer
{
public:
    // margin: the most milliseconds before each deadline that are spun on the clock instead of
    // slept, since a sleep may overshoot. The timer sleeps to an absolute time and spins only
    // as long as its sleeps have been overshooting lately, never longer than the margin.
    CIntervalTimer(double rate, int margin, multiviewer::IClock& clock = multiviewer::SystemClock());

    void BeginTick();
    void WaitForNextTick();
    // Moving average over the last 50 periods; NaN before the first wait.
    double GetMeasuredRate() const { return m_measuredRate; }

private:
    multiviewer::IClock& m_clock;
    multiviewer::CStopwatch m_stopwatch;
    multiviewer::DurationHistory m_history;
    double m_rate;
    double m_measuredRate = 0;
    double m_now = 0;
    double m_previous = 0;
    double m_start = 0;
    int64_t m_tickCount = 0;
    int m_margin;
    // Seconds before a deadline at which the sleep ends and spinning begins: follows how late
    // the sleeps wake (about nineteen in twenty within it), at most the margin.
    double m_spinLead = 0;
};
