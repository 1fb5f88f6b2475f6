// Cost of the GPU compositor's per-tick overlay pass for 16 cells at 1080p, beside the length of
// a tick at 60 frames a second: in steady state, where only the clock and the analytics texts
// are re-rendered once a second, and with every cell's name changing on every tick, which is
// what rendering the label images on each tick would cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "MultiTransmitter.h"
#include "NdiReceiver.h"
#include "OverlayFont.h"
#include "OverlayState.h"

namespace
{

using namespace multiviewer;

constexpr int k1080p60 = 15;
constexpr int kSixteenCells = 4;
constexpr double kTickMs60 = 1000.0 / 60.0;
constexpr int64_t kTickTicks60 = 10'000'000 / 60;

class SteppedWallClock : public IWallClock
{
public:
    int64_t NowTicks() override { return now; }
    int64_t now = 0;
};

// A compositor that is never started; the benchmark runs its ticks as its GPU subclass does.
class HandTickedCompositor : public CMultiTransmitter
{
public:
    HandTickedCompositor(VevizerorSettings* settings, IWallClock& clock)
        : CMultiTransmitter(settings, settings->Name, Seams{nullptr, &clock, {}})
    {}

    void Tick(COverlayState& state)
    {
        ReadTickWallClock();
        state.Update();
        UpdateStatsTimer();
    }
};

// Argument: 1 when every cell's name changes on every tick.
void OverlayPass(benchmark::State& state)
{
    multiviewer::testing::UseSystemOverlayFont();
    const bool namesChange = state.range(0) != 0;
    VevizerorSettings settings(kSixteenCells);
    settings.Name = "Overlay state bench";
    settings.VevizerorResolution = k1080p60;
    settings.ShowAnalytics = true;
    for (size_t i = 0; i < settings.Sources.size(); ++i)
        settings.Sources[i].CustomSourceName = "BENCH SOURCE " + std::to_string(i);
    SteppedWallClock clock;
    HandTickedCompositor compositor(&settings, clock);
    for (size_t i = 0; i < settings.Sources.size(); ++i)
    {
        CNdiReceiver& receiver = *compositor.GetReceiver(static_cast<int>(i));
        receiver.SetShowAudioMeter(true);
        receiver.SetShowSourceName(true);
        receiver.SetShowTallyIndicator(true);
        receiver.SetTally(i % 2 == 0, i % 3 == 0);
        receiver.SetAudioLevels(std::vector<float>(8, 0.7f));
    }
    COverlayState overlays(compositor);

    int64_t tick = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (namesChange)
        {
            auto lock = compositor.LockSettings();
            for (size_t i = 0; i < settings.Sources.size(); ++i)
                settings.Sources[i].CustomSourceName = (tick % 2 == 0 ? "CAM " : "CAMERA ") + std::to_string(i);
        }
        clock.now = ++tick * kTickTicks60;
        compositor.Tick(overlays);
        benchmark::DoNotOptimize(overlays.GetMeterBars().data());
    }
    const double msPerTick =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["ms_per_tick"] = msPerTick;
    state.counters["share_of_60fps_tick"] = msPerTick / kTickMs60;
}
BENCHMARK(OverlayPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
