#pragma once

#include <cstdint>

namespace multiviewer
{

// The time source of stopwatches and loop timers. Tests hand in a fake that moves its counter
// forward when asked to sleep, so pacing is checked without waiting.
class IClock
{
public:
    virtual ~IClock() = default;
    // Monotonic counter value; counts Frequency() per second.
    virtual int64_t Counter() = 0;
    virtual int64_t Frequency() = 0;
    virtual void SleepMilliseconds(int milliseconds) = 0;
};

// The process's monotonic clock (nanosecond counter) with real sleeps.
IClock& SystemClock();

}  // namespace multiviewer
