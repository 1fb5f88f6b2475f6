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
#include "ComposeBenchJob.h"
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

// Arguments: see ComposeBenchJob (preview has no effect here).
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

    ComposeBenchJob job(state);
    // Each distinct source is captured once per tick; the empty cells share one.
    const int capturesPerTick = job.SourceCount() + (job.CellCount() > job.SourceCount() ? 1 : 0);
    for (auto _ : state)
    {
        CMultiTransmitterGpu compositor(0, &job.Settings(), job.Settings().Name, nullptr, job.Seams());
        job.Run(state, compositor, capturesPerTick, kRunTime);
        state.counters["gpu_ms_per_frame"] = compositor.GetLastTickDeviceMilliseconds();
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
