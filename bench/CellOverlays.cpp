// Cost of drawing every cell's overlays into a 1080p picture on one thread, beside the length of
// a tick at 60 frames a second. Overlays are drawn by the compose workers after each cell's
// resize, so this is the most they add to a tick when one worker draws every cell.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "AvPicture.h"
#include "CellFit.h"
#include "CellOverlays.h"
#include "OverlayFont.h"
#include "VevizerorLayout.h"

namespace
{

using namespace multiviewer;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kTickMs60 = 1000.0 / 60.0;

// Arguments: layout type (2: 4 cells, 4: 16 cells), meter channels per cell, every overlay on (0
// or 1; off leaves the idle ring alone).
void DrawAllCells(benchmark::State& state)
{
    multiviewer::testing::UseSystemOverlayFont();
    const VevizerorLayout layout(kWidth, kHeight, static_cast<int>(state.range(0)));
    const int channels = static_cast<int>(state.range(1));
    const bool on = state.range(2) != 0;

    std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * kHeight * 2, 128);
    AVPicture picture{};
    picture.data[0] = bytes.data();
    picture.linesize[0] = kWidth * 2;

    const std::vector<Rectangle>& cells = layout.GetTiles();
    std::vector<CCellOverlays> overlays(cells.size());
    std::vector<CellOverlayInput> inputs(cells.size());
    CFrameRateBox frameRateBox(kHeight);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const FittedArea fitted = FitSixteenByNine(cells[i]);
        CellOverlayInput& input = inputs[i];
        input.Cell = cells[i];
        input.CellIndex = static_cast<int>(i);
        input.FittedLeft = fitted.x;
        input.FittedWidth = fitted.width;
        input.MeterBarWidth = layout.GetMeterBarWidth(cells[i]);
        input.BorderWidth = layout.GetBorderWidth(cells[i]);
        input.ShowAudioMeter = input.ShowSourceName = input.ShowTallyIndicator = on;
        input.OnProgram = true;
        input.AudioLevels.assign(static_cast<size_t>(channels), 0.7f);
        input.ReceiverName = "BENCH SOURCE " + std::to_string(i);
        input.ShowAnalytics = on;
        input.FrameRateBox = &frameRateBox;
        input.MeasuredRate = 59.98;
        input.TargetRate = 60.0f;
        overlays[i].UpdateSourceLabel(SourceSettings(input.ReceiverName, "", "", on, on, on), on, true,
                                      {1920, 1080, 60, 1});
    }

    int64_t tick = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (size_t i = 0; i < cells.size(); ++i)
        {
            inputs[i].StatisticsDue = tick % 60 == 0;
            overlays[i].Draw(picture, inputs[i], tick * 166'667);
        }
        ++tick;
        benchmark::DoNotOptimize(bytes.data());
    }
    const double msPerPicture =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["ms_per_picture"] = msPerPicture;
    state.counters["percent_of_60fps_tick"] = 100.0 * msPerPicture / kTickMs60;
}

BENCHMARK(DrawAllCells)
    ->ArgNames({"layout", "channels", "on"})
    ->ArgsProduct({{2, 4}, {8, 32}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
