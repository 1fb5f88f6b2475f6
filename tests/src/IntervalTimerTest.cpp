#include "IntervalTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "LogLines.h"

using multiviewer::CStopwatch;
using multiviewer::DurationHistory;

namespace
{

// A clock that moves only when the code under test sleeps or reads it, or when the test says
// work was done. Every reading costs a little time, as a real one does, so spinning ends.
class CFakeClock : public multiviewer::IClock
{
public:
    static constexpr int64_t kReadCostNanoseconds = 100;

    int64_t Counter() override
    {
        const int64_t value = m_nanoseconds;
        m_nanoseconds += kReadCostNanoseconds;
        return value;
    }

    int64_t Frequency() override { return 1'000'000'000; }

    void SleepMilliseconds(int milliseconds) override
    {
        ++m_sleeps;
        m_nanoseconds += int64_t{milliseconds} * 1'000'000;
    }

    // Ends the sleep the given overshoot after the wanted counter, as a loaded system does.
    void SleepUntil(int64_t counter) override
    {
        ++m_sleeps;
        m_nanoseconds = std::max(m_nanoseconds, counter) + m_overshootNanoseconds;
        m_lastWake = m_nanoseconds;
    }

    void Advance(double seconds) { m_nanoseconds += std::llround(seconds * 1e9); }
    void SetOvershoot(double seconds) { m_overshootNanoseconds = std::llround(seconds * 1e9); }
    double Seconds() const { return static_cast<double>(m_nanoseconds) / 1e9; }
    // Time since the last sleep ended: what the wait spun after it.
    double SinceLastWake() const { return static_cast<double>(m_nanoseconds - m_lastWake) / 1e9; }
    int Sleeps() const { return m_sleeps; }

private:
    // Far from 0, so a stopwatch that forgot its start count would show it.
    int64_t m_nanoseconds = 5'000'000'000'000;
    int64_t m_overshootNanoseconds = 0;
    int64_t m_lastWake = 0;
    int m_sleeps = 0;
};

struct HistoryCase
{
    const char* name;
    std::vector<int64_t> values;  // pushed with counts 1, 2, 3, ...
    double lastAverage;
};

}  // namespace

TEST(DurationHistory, AveragesThePushedValuesThenTheLastFifty)
{
    std::vector<int64_t> fiftyTensThenThousand(50, 10);
    fiftyTensThenThousand.push_back(1000);
    const HistoryCase cases[] = {
        {"ten pushes: the ten so far", std::vector<int64_t>(10, 20000), 20000.0},
        {"sixty pushes: the last fifty", std::vector<int64_t>(60, 20000), 20000.0},
        {"the oldest entry is replaced", fiftyTensThenThousand, (49 * 10 + 1000) / 50.0},
        {"partial history is not diluted", {1000, 3000}, 2000.0},
    };
    for (const HistoryCase& c : cases)
    {
        DurationHistory history(50);
        double average = 0;
        for (size_t i = 0; i < c.values.size(); ++i)
            average = history.Push(static_cast<int64_t>(i + 1), c.values[i]);
        EXPECT_DOUBLE_EQ(average, c.lastAverage) << c.name;
    }
}

TEST(DurationHistory, CountZeroGivesNotANumber)
{
    DurationHistory history(50);
    EXPECT_TRUE(std::isnan(history.Push(0, 0)));
}

TEST(Stopwatch, MeasuresFromRestartAndFreezesWhenStopped)
{
    CFakeClock clock;
    CStopwatch stopwatch(clock);
    stopwatch.Restart();
    clock.Advance(0.25);
    EXPECT_NEAR(stopwatch.ElapsedSeconds(), 0.25, 1e-6);
    EXPECT_NEAR(stopwatch.ElapsedMilliseconds(), 250.0, 1e-3);
    EXPECT_NEAR(stopwatch.ElapsedMicroseconds(), 250000.0, 1.0);

    stopwatch.Stop();
    clock.Advance(1.0);
    EXPECT_NEAR(stopwatch.ElapsedSeconds(), 0.25, 1e-6);

    stopwatch.Restart();
    clock.Advance(0.5);
    EXPECT_NEAR(stopwatch.ElapsedSeconds(), 0.5, 1e-6);
}

TEST(GetSeconds, CountsSecondsOfTheMonotonicClock)
{
    const double steady = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const double first = multiviewer::GetSeconds();
    EXPECT_NEAR(first, steady, 1.0);
    EXPECT_GE(multiviewer::GetSeconds(), first);
}

class IntervalTimerTest : public testing::Test
{
protected:
    static constexpr double kRate = 50;
    static constexpr double kPeriod = 1 / kRate;

    // One loop turn; returns when its wait ended, in seconds after the timer was made.
    double Turn(double workSeconds)
    {
        m_timer.BeginTick();
        m_clock.Advance(workSeconds);
        m_timer.WaitForNextTick();
        return m_clock.Seconds() - m_origin;
    }

    CLogLines m_log;
    CFakeClock m_clock;
    CIntervalTimer m_timer{kRate, 1, m_clock};
    double m_origin = m_clock.Seconds();
};

TEST_F(IntervalTimerTest, RateFiftyWithFiveMillisecondsOfWorkKeepsTheSchedule)
{
    EXPECT_NEAR(Turn(0.005), 0.005, 1e-4) << "the first wait returns at once";
    for (int k = 1; k < 200; ++k)
    {
        const double end = Turn(0.005);
        EXPECT_GE(end, k * kPeriod - 1e-6) << "tick " << k;
        EXPECT_LE(end, k * kPeriod + 0.001) << "tick " << k;
    }
    EXPECT_GT(m_clock.Sleeps(), 150) << "waits sleep rather than spin";
    EXPECT_NEAR(m_timer.GetMeasuredRate(), kRate, 0.1);
    EXPECT_TRUE(m_log.LinesWith("Too much work!").empty());
}

TEST_F(IntervalTimerTest, MeasuredRateAveragesThePeriodsSoFar)
{
    m_timer.BeginTick();
    EXPECT_TRUE(std::isnan(m_timer.GetMeasuredRate())) << "no period before the first wait";
    m_clock.Advance(0.005);
    m_timer.WaitForNextTick();  // returns at once: 5 ms after the start
    m_timer.BeginTick();
    EXPECT_NEAR(m_timer.GetMeasuredRate(), 200.0, 0.1);
    m_clock.Advance(0.005);
    m_timer.WaitForNextTick();  // ends on the second tick: a period of 15 ms
    m_timer.BeginTick();
    EXPECT_NEAR(m_timer.GetMeasuredRate(), 1e6 / ((5000 + 15000) / 2.0), 0.1);
}

TEST_F(IntervalTimerTest, TurnOfThreePeriodsIsCaughtUpWithoutWaiting)
{
    for (int k = 0; k < 10; ++k)
        Turn(0.005);

    // Turn 10 takes 60 ms; turns 11 and 12 start behind their deadlines as well.
    int sleepsBefore = m_clock.Sleeps();
    EXPECT_NEAR(Turn(0.060), 0.180 + 0.060, 1e-4);
    EXPECT_NEAR(Turn(0.005), 0.245, 1e-4);
    EXPECT_NEAR(Turn(0.005), 0.250, 1e-4);
    EXPECT_EQ(m_clock.Sleeps(), sleepsBefore) << "late waits return at once";

    for (int k = 13; k < 20; ++k)
    {
        const double end = Turn(0.005);
        EXPECT_GE(end, k * kPeriod - 1e-6) << "tick " << k;
        EXPECT_LE(end, k * kPeriod + 0.001) << "tick " << k;
    }

    const std::vector<std::string> lines = m_log.LinesWith(" Too much work! ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("DEBUG ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" Too much work! 16.6"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("/50"), std::string::npos) << lines[0];
}

TEST_F(IntervalTimerTest, StallOfSecondsRestartsTheScheduleInsteadOfBursting)
{
    for (int k = 0; k < 10; ++k)
        Turn(0.005);
    double previous = Turn(5.0);
    EXPECT_NEAR(previous, 0.180 + 5.0, 1e-4) << "the stalled turn's wait returns at once";

    for (int k = 0; k < 20; ++k)
    {
        const double end = Turn(0.005);
        EXPECT_NEAR(end - previous, kPeriod, 0.001) << "turn " << k << " after the stall";
        previous = end;
    }
}

struct OvershootCase
{
    const char* name;
    double overshoot;  // how late every sleep ends, seconds
    int margin;        // milliseconds
    double late;       // how late the settled ticks end, seconds
    double maxSpin;    // the most a settled wait spins after its sleep, seconds
};

// The wait spins only as long as sleeps overshoot, never longer than the margin, and lands on
// the deadline whenever the margin covers the overshoot.
TEST(IntervalTimer, SpinsOnlyWhatTheSleepsOvershootWithinTheMargin)
{
    const OvershootCase cases[] = {
        {"exact sleeps: no spinning", 0.0, 1, 0.0, 25e-6},
        {"200 us overshoot is spun away", 200e-6, 1, 0.0, 25e-6},
        {"900 us overshoot is spun away", 900e-6, 1, 0.0, 25e-6},
        {"overshoot past a 1 ms margin ends late", 1500e-6, 1, 500e-6, 0.0},
        {"margin 0 never spins", 200e-6, 0, 200e-6, 0.0},
        {"a 2 ms margin covers 1.5 ms", 1500e-6, 2, 0.0, 25e-6},
    };
    constexpr double kRate = 30;
    for (const OvershootCase& c : cases)
    {
        CFakeClock clock;
        clock.SetOvershoot(c.overshoot);
        CIntervalTimer timer(kRate, c.margin, clock);
        const double origin = clock.Seconds();
        for (int k = 0; k < 300; ++k)
        {
            timer.BeginTick();
            clock.Advance(0.005);
            timer.WaitForNextTick();
            if (k < 200)
                continue;  // the lead has settled by now
            const double late = clock.Seconds() - origin - k / kRate;
            EXPECT_NEAR(late, c.late, 5e-6) << c.name << ", tick " << k;
            EXPECT_LE(clock.SinceLastWake(), c.maxSpin + 1e-6) << c.name << ", tick " << k;
        }
    }
}
