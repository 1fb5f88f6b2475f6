#include <gtest/gtest.h>

#include <algorithm>

#include "FramePacer.h"

namespace multiviewer
{
namespace
{

// A microsecond clock that moves only when the loop works or sleeps.
class CFakeClock final : public IClock
{
public:
    int64_t Counter() override { return m_now; }
    int64_t Frequency() override { return 1000000; }
    void SleepMilliseconds(int milliseconds) override
    {
        ++Sleeps;
        m_now += int64_t{milliseconds} * 1000;
    }
    void SleepUntil(int64_t counter) override { m_now = std::max(m_now, counter); }
    void Work(int64_t microseconds) { m_now += microseconds; }
    int Sleeps = 0;

private:
    int64_t m_now = 5000000;
};

struct PacingCase
{
    int64_t workMicroseconds;
    int minTurns;
    int maxTurns;
    bool sleeps;
};

// Turns that fit within one second of clock time.
TEST(FramePacer, RunsAtMostSixtyTurnsASecond)
{
    const PacingCase cases[] = {
        {0, 59, 60, true},       // nothing to do: every turn sleeps out its share
        {16000, 59, 60, true},   // nearly a whole share of work
        {16700, 59, 59, false},  // a little more than a share: never sleeps
        {40000, 24, 25, false},  // slow turns follow one another at once
    };
    for (const PacingCase& pacing : cases)
    {
        CFakeClock clock;
        const int64_t start = clock.Counter();
        CFramePacer pacer(clock);
        int turns = 0;
        while (true)
        {
            clock.Work(pacing.workMicroseconds);
            pacer.WaitForNextTurn();
            if (clock.Counter() - start > 1000000)
                break;
            ++turns;
        }
        EXPECT_GE(turns, pacing.minTurns) << pacing.workMicroseconds;
        EXPECT_LE(turns, pacing.maxTurns) << pacing.workMicroseconds;
        EXPECT_EQ(clock.Sleeps > 0, pacing.sleeps) << pacing.workMicroseconds;
    }
}

}  // namespace
}  // namespace multiviewer
