// What the views cost the GUI thread per turn, in the application's own window on a private Xvfb
// (Mesa's software renderer): the overview with six multiviews whose compositors hand it a new
// preview picture every turn, and the same overview idle. Rows side by side: the view's own work
// (Update) with and without new pictures, and a whole turn (input, update, layout, drawing).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>

#include "App.h"
#include "Clock.h"
#include "GuiTestContext.h"
#include "SdlHelpers.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TestCompositors.h"
#include "VevizerorSettings.h"
#include "View.h"

using namespace multiviewer;

namespace
{

// Turns follow each other without waiting for the frame rate.
class CUnpacedClock : public IClock
{
public:
    int64_t Counter() override { return ++m_counter * 1000000; }
    int64_t Frequency() override { return 1000000000; }
    void SleepMilliseconds(int) override {}
    void SleepUntil(int64_t) override {}

private:
    int64_t m_counter = 0;
};

// The application at 1920 x 1080 with six 2 x 2 multiviews, the overview in front.
struct OverviewApp
{
    CTempFolder folder;
    CSettings settings{folder.Path()};
    CUnpacedClock clock;
    std::unique_ptr<CApp> app;
    VideoFrame preview = SolidPreviewFrame(480, 270, 0x30a46c);

    OverviewApp()
    {
        UseXvfbDisplay(1920, 1080);
        KeepSoftwareGlDriverLoaded();
        settings.FullScreen = false;
        settings.Window = WindowPlacement{0, 0, 1920, 1080};
        for (int slot = 0; slot < 6; ++slot)
        {
            settings.Vevizerors[slot] = VevizerorSettings(2);
            settings.Vevizerors[slot].Name = "studio " + std::to_string(slot + 1);
        }
        AppSeams seams;
        seams.MakeCompositor = IdleCompositors();
        seams.Clock = &clock;
        app = std::make_unique<CApp>(settings, seams);
        app->Init();
        for (int turn = 0; turn < 3; ++turn)
        {
            FeedPreviews();
            app->RunTurn();
        }
    }

    ~OverviewApp()
    {
        QuitRequested = true;
        app->Run(false);
        QuitRequested = false;
    }

    void FeedPreviews()
    {
        for (int slot = 0; slot < 6; ++slot)
            PushPreview(*app->GetTransmitter(slot), preview);
    }

    CView& Overview() { return *app->GetCurrentView(); }
};

OverviewApp& Shared()
{
    static OverviewApp shared;
    return shared;
}

void Overview_UpdateIdle(benchmark::State& state)
{
    OverviewApp& fixture = Shared();
    for (auto _ : state)
        fixture.Overview().Update();
}

void Overview_UpdateSixPreviews(benchmark::State& state)
{
    OverviewApp& fixture = Shared();
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.FeedPreviews();
        state.ResumeTiming();
        fixture.Overview().Update();
    }
}

void Overview_TurnSixPreviews(benchmark::State& state)
{
    OverviewApp& fixture = Shared();
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.FeedPreviews();
        state.ResumeTiming();
        fixture.app->RunTurn();
    }
}

}  // namespace

BENCHMARK(Overview_UpdateIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(Overview_UpdateSixPreviews)->Unit(benchmark::kMicrosecond);
BENCHMARK(Overview_TurnSixPreviews)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
