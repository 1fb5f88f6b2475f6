#include "Clock.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <sys/prctl.h>
#include <thread>

namespace multiviewer
{
namespace
{

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

// CLOCK_MONOTONIC both for readings and for absolute sleeps, so a sleep ends on the reading it
// was given.
class CSteadyClock final : public IClock
{
public:
    int64_t Counter() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t{now.tv_sec} * kNanosecondsPerSecond + now.tv_nsec;
    }

    int64_t Frequency() override { return kNanosecondsPerSecond; }

    void SleepMilliseconds(int milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    void SleepUntil(int64_t counter) override
    {
        // A thread that sleeps to deadlines wants its wake-ups on time rather than gathered
        // with others: the kernel may otherwise defer each one by up to 50 microseconds.
        thread_local const bool preciseWakeUps = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
        (void)preciseWakeUps;
        const timespec until{static_cast<time_t>(counter / kNanosecondsPerSecond),
                             static_cast<long>(counter % kNanosecondsPerSecond)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
        {}
    }
};

}  // namespace

IClock& SystemClock()
{
    // Never destroyed: threads that are still pacing while the process exits may use it.
    static CSteadyClock* const clock = new CSteadyClock();
    return *clock;
}

}  // namespace multiviewer
