#pragma once

#include <atomic>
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
    // Sleeps until Counter() reaches the value; returns at once when it has.
    virtual void SleepUntil(int64_t counter) = 0;
};

// The process's monotonic clock (nanosecond counter) with real sleeps.
IClock& SystemClock();

// A clock that moves a whole second forward on every reading and never sleeps: a loop paced by
// it runs as fast as its work allows (benchmarks, and tests that need many ticks).
class CRunawayClock final : public IClock
{
public:
    int64_t Counter() override { return m_counter.fetch_add(Frequency()); }
    int64_t Frequency() override { return 1000; }
    void SleepMilliseconds(int) override {}
    void SleepUntil(int64_t) override {}

private:
    std::atomic<int64_t> m_counter{0};
};

}  // namespace multiviewer
