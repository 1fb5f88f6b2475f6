#include "Clock.h"

#include <chrono>
#include <thread>

namespace multiviewer
{
namespace
{

class CSteadyClock final : public IClock
{
public:
    int64_t Counter() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    int64_t Frequency() override { return 1'000'000'000; }

    void SleepMilliseconds(int milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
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
