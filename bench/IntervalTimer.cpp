// How close the loop timer's ticks land to their deadlines on this machine, for margins of 0, 1
// and 2 ms spun before each deadline (the margin trades CPU time for steadiness).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "IntervalTimer.h"
#include "Logging.h"

namespace
{

void IntervalTimerLateness(benchmark::State& state)
{
    // Late ticks are logged at DEBUG; keep them out of the table.
    char program[] = "bench_IntervalTimer";
    char* argv[] = {program, nullptr};
    multiviewer::InitLogging(1, argv, "", "", false);

    constexpr double kRate = 200;
    CIntervalTimer timer(kRate, static_cast<int>(state.range(0)));
    const double origin = multiviewer::GetSeconds();
    double maxLate = 0;
    double totalLate = 0;
    int64_t ticks = 0;
    for (auto _ : state)
    {
        timer.BeginTick();
        timer.WaitForNextTick();
        const double late = multiviewer::GetSeconds() - origin - static_cast<double>(ticks) / kRate;
        if (ticks > 0)
        {  // the first tick is due at once
            maxLate = std::max(maxLate, late);
            totalLate += late;
        }
        ++ticks;
    }
    state.counters["mean_late_us"] = ticks > 1 ? totalLate / static_cast<double>(ticks - 1) * 1e6 : 0;
    state.counters["max_late_us"] = maxLate * 1e6;
    state.counters["measured_rate"] = timer.GetMeasuredRate();
}

}  // namespace

BENCHMARK(IntervalTimerLateness)->Arg(0)->Arg(1)->Arg(2)->Iterations(400)->UseRealTime();

BENCHMARK_MAIN();
