// How close the loop timer's ticks land to their deadlines on this machine, and what the wait
// costs (the CPU column, per tick), for margins of 0, 1 and 2 ms before each deadline within
// which the timer may spin instead of sleep.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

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
    std::vector<double> lateness;
    lateness.reserve(static_cast<size_t>(state.max_iterations));
    int64_t ticks = 0;
    for (auto _ : state)
    {
        timer.BeginTick();
        timer.WaitForNextTick();
        const double late = multiviewer::GetSeconds() - origin - static_cast<double>(ticks) / kRate;
        if (ticks > 0)  // the first tick is due at once
            lateness.push_back(late * 1e6);
        ++ticks;
    }
    if (lateness.empty())
        return;
    double total = 0;
    for (double late : lateness)
        total += late;
    std::sort(lateness.begin(), lateness.end());
    const auto quantile = [&](double q) { return lateness[static_cast<size_t>(q * (lateness.size() - 1))]; };
    state.counters["mean_late_us"] = total / static_cast<double>(lateness.size());
    state.counters["median_late_us"] = quantile(0.5);
    state.counters["p90_late_us"] = quantile(0.9);
    state.counters["max_late_us"] = lateness.back();
    state.counters["measured_rate"] = timer.GetMeasuredRate();
}

}  // namespace

BENCHMARK(IntervalTimerLateness)->Arg(0)->Arg(1)->Arg(2)->Iterations(400)->UseRealTime();

BENCHMARK_MAIN();
