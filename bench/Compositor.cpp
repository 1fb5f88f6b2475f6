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
#include "CompositorBenchSupport.h"
#include "ResolutionPresets.h"

namespace
{

using namespace multiviewer;
using namespace multiviewer::bench;

constexpr auto kRunTime = std::chrono::seconds(3);

// Arguments: number of sources, source height (720 or 1080), preview on (0 or 1), overlays on
// (0 or 1), paced by the system clock (1) or unpaced (0).
void Compose(benchmark::State& state)
{
    char program[] = "bench_Compositor";
    char* argv[] = {program, nullptr};
    InitLogging(1, argv, "", "", false);
    multiviewer::testing::UseSystemOverlayFont();

    const int sourceCount = static_cast<int>(state.range(0));
    const int sourceHeight = static_cast<int>(state.range(1));
    const bool preview = state.range(2) != 0;
    const bool overlays = state.range(3) != 0;
    const bool paced = state.range(4) != 0;
    std::vector<VideoFrame> sources;
    for (int i = 0; i < sourceCount; ++i)
        sources.push_back(MakeSource(sourceHeight * 16 / 9, sourceHeight, i));

    VevizerorSettings settings(LayoutFor(sourceCount));
    settings.Name = "bench";
    settings.VevizerorResolution = PresetIndex("1080p60");
    settings.NdiMode = 0;
    settings.ShowAnalytics = overlays;
    for (int i = 0; i < sourceCount; ++i)
        settings.Sources[i] = SourceSettings("BENCH SOURCE " + std::to_string(i), "", "", overlays, overlays, overlays);

    CRunawayClock clock;
    std::atomic<int64_t> captures{0};
    MultiTransmitterSeams seams;
    seams.Clock = paced ? nullptr : &clock;
    seams.Capture = [&](int cell, CNdiReceiver&, VideoFrame& frame) {
        if (cell < sourceCount)
            frame = sources[cell];
        ++captures;
    };
    const int cells = static_cast<int>(settings.Sources.size());

    for (auto _ : state)
    {
        CMultiTransmitter compositor(&settings, settings.Name, seams);
        compositor.SetPreviewEnabled(preview);
        compositor.UpdateSettings(settings);
        for (int i = 0; i < sourceCount; ++i)
        {
            compositor.GetReceiver(i)->SetAudioLevels(std::vector<float>(8, 0.7f));
            compositor.GetReceiver(i)->SetTally(true, false);
        }
        compositor.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // warm-up: pools and buffers
        const int64_t firstCaptures = captures;
        const double firstCpu = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kRunTime);
        const double cpu = ProcessCpuSeconds() - firstCpu;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double frames = static_cast<double>(captures - firstCaptures) / cells;
        state.counters["fps"] = frames / seconds;
        state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / frames;
        state.counters["cores"] = cpu / seconds;
        state.counters["compose_threads"] = compositor.GetComposeThreadCount();
        state.counters["output_height"] = GetResolutionPreset(settings.VevizerorResolution).Height;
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
