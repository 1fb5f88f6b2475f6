// Throughput and CPU cost of one GPU compositor over N in-memory sources into a 1080p picture,
// with the arguments of the CPU compositor's benchmark (bench_Compositor) so the two read side by
// side: frames per second and CPU milliseconds (all threads of the process) per frame, unpaced,
// the share of one core that a compositor paced at 60 frames per second takes, and the device
// time of a tick from events on its main stream. The preview argument has no effect on the GPU
// compositor (it has no preview) and is kept for the comparison. Runs on the emulated runtime are
// labelled so: their figures measure the emulation on the CPU, not a GPU.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <CudaRuntime.h>

#include "Cuda.h"
#include "Logging.h"
#include "MultiTransmitterGpu.h"
#include "NdiReceiver.h"
#include "OverlayFont.h"
#include "CompositorBenchSupport.h"
#include "ResolutionPresets.h"

#if !MV_CUDA_REAL
#include <CudaEmulation.h>
#endif

namespace
{

using namespace multiviewer;
using namespace multiviewer::bench;

constexpr auto kRunTime = std::chrono::seconds(3);

// The device the compositor runs on: on the emulated runtime one emulated device.
bool StartCuda()
{
#if !MV_CUDA_REAL
    mvcuemu::SetDevices({mvcuemu::EmulatedDevice{}});
#endif
    char program[] = "bench_CompositorGpu";
    const char* argv[] = {program, nullptr};
    return CCuda::Instance()->Init(1, argv, false, false);
}

// Arguments: number of sources, source height (720 or 1080), preview on (0 or 1, no effect),
// overlays on (0 or 1), paced by the system clock (1) or unpaced (0).
void ComposeGpu(benchmark::State& state)
{
    char program[] = "bench_CompositorGpu";
    char* argv[] = {program, nullptr};
    InitLogging(1, argv, "", "", false);
    multiviewer::testing::UseSystemOverlayFont();
    if (!StartCuda())
    {
        state.SkipWithError("no CUDA device");
        return;
    }
    state.SetLabel(MV_CUDA_REAL ? "CUDA device" : "emulated CUDA runtime (CPU)");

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
    // Each distinct source is captured once per tick; the empty cells share one.
    const int capturesPerTick = sourceCount + (static_cast<int>(settings.Sources.size()) > sourceCount ? 1 : 0);

    for (auto _ : state)
    {
        CMultiTransmitterGpu compositor(0, &settings, settings.Name, nullptr, seams);
        compositor.SetPreviewEnabled(preview);
        compositor.UpdateSettings(settings);
        for (int i = 0; i < sourceCount; ++i)
        {
            compositor.GetReceiver(i)->SetAudioLevels(std::vector<float>(8, 0.7f));
            compositor.GetReceiver(i)->SetTally(true, false);
        }
        compositor.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // warm-up: streams and buffers
        const int64_t firstCaptures = captures;
        const double firstCpu = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kRunTime);
        const double cpu = ProcessCpuSeconds() - firstCpu;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double frames = static_cast<double>(captures - firstCaptures) / capturesPerTick;
        state.counters["fps"] = frames / seconds;
        state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / frames;
        state.counters["cores"] = cpu / seconds;
        state.counters["gpu_ms_per_frame"] = compositor.GetLastTickDeviceMilliseconds();
        state.counters["output_height"] = GetResolutionPreset(settings.VevizerorResolution).Height;
    }
}

BENCHMARK(ComposeGpu)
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
