// Throughput and CPU cost of one CPU compositor running over N in-memory sources into a 1080p
// picture: frames per second and CPU milliseconds (all threads of the process) per frame,
// unpaced, and the share of one core that a compositor paced at 60 frames per second takes.
// With overlays on, every cell shows eight audio meters, its name box and a program tally, and
// the picture carries the analytics texts; with them off a cell gets its idle ring only.
// Sources are fed straight into the cells, so no network transport is counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Logging.h"
#include "MultiTransmitter.h"
#include "NdiReceiver.h"
#include "OverlayFont.h"
#include "ComposeBenchJob.h"
#include "ResolutionPresets.h"

namespace
{

using namespace multiviewer;
using namespace multiviewer::bench;

constexpr auto kRunTime = std::chrono::seconds(3);

// Arguments: see ComposeBenchJob.
void Compose(benchmark::State& state)
{
    char program[] = "bench_Compositor";
    char* argv[] = {program, nullptr};
    InitLogging(1, argv, "", "", false);
    multiviewer::testing::UseSystemOverlayFont();

    ComposeBenchJob job(state);
    for (auto _ : state)
    {
        CMultiTransmitter compositor(&job.Settings(), job.Settings().Name, job.Seams());
        // Every cell is captured once a tick.
        job.Run(state, compositor, job.CellCount(), kRunTime);
        state.counters["compose_threads"] = compositor.GetComposeThreadCount();
        // Keep the previews from piling up in the queue nobody pops.
        for (bool empty = false; !empty;)
            compositor.GetPreviewQueue().TryPop(empty);
    }
}

BENCHMARK(Compose)
    ->ArgNames({"sources", "height", "preview", "overlays", "paced"})
    ->ArgsProduct({{4, 9, 16}, {720, 1080}, {0}, {0, 1}, {0}})
    ->Args({16, 1080, 1, 0, 0})
    ->Args({16, 1080, 1, 1, 0})
    ->Args({16, 1080, 0, 0, 1})
    ->Args({16, 1080, 0, 1, 1})
    ->Args({16, 1080, 1, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
