// What the views cost the GUI thread per turn, in the application's own window on a private Xvfb
// (Mesa's software renderer): the overview with six multiviews whose compositors hand it a new
// preview picture every turn, and the same overview idle; then the full-screen view of one of them
// with four sources monitored. Rows side by side: the view's own work (Update) with and without new
// pictures, and a whole turn (input, update, layout, drawing).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "Clock.h"
#include "GuiTestContext.h"
#include "NdiTestSupport.h"
#include "SdlHelpers.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TestCompositors.h"
#include "VevizerorSettings.h"
#include "View.h"
#include "ViewFullscreen.h"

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
    CTempFolder registry;  // the network sources of this process
    CTempFolder folder;
    CSettings settings{folder.Path()};
    CUnpacedClock clock;
    std::unique_ptr<CApp> app;
    VideoFrame preview = SolidPreviewFrame(480, 270, 0x30a46c);

    OverviewApp()
    {
        setenv("NDI_LAYER_DIR", registry.Path().c_str(), 1);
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

// Slot 0 full screen: its four cells show test sources that send eight channels of audio, all four
// monitored on the (dummy) local output, while the six compositors hand out previews.
struct FullscreenScene
{
    std::unique_ptr<ndi_test::ToolProcess> sources;
    CViewFullscreen* view = nullptr;
};

FullscreenScene& Fullscreen()
{
    static FullscreenScene scene = [] {
        OverviewApp& fixture = Shared();
        setenv("MV_TEST_BINARY_DIR", MV_BINARY_DIR, 0);
        FullscreenScene made;
        made.sources = std::make_unique<ndi_test::ToolProcess>(
            "ndi-testsrc", std::vector<std::string>{"-n", "CAM 1", "-n", "CAM 2", "-n", "CAM 3", "-n", "CAM 4", "--width",
                                                    "64", "--height", "36", "--fps", "25", "--audio", "--levels",
                                                    "-20,-20,-20,-20,-20,-20,-20,-20"});
        VevizerorSettings record = fixture.app->GetVevizerorSettings(0);
        for (int i = 0; i < 4; ++i)
            record.Sources[i].SourceName = made.sources->WaitForLine("ready ", std::chrono::seconds(60)).substr(6);
        record.AudioSource = record.Sources[0].SourceName;
        fixture.app->SetVevizeror(0, record);
        fixture.app->ShowFullscreen(0);
        fixture.app->RunTurn();
        made.view = dynamic_cast<CViewFullscreen*>(fixture.app->GetCurrentView());
        for (int i = 1; i < 4; ++i)
            made.view->PlayAudio(i, record.NdiMode, false);
        return made;
    }();
    return scene;
}

// Runs after the overview's rows: it leaves the full-screen view in front.
void Fullscreen_TurnFourMonitoredSixPreviews(benchmark::State& state)
{
    OverviewApp& fixture = Shared();
    FullscreenScene& scene = Fullscreen();
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.FeedPreviews();
        state.ResumeTiming();
        fixture.app->RunTurn();
    }
    state.counters["monitored"] = static_cast<double>(scene.view->GetMonitoredSources().size());
}

}  // namespace

BENCHMARK(Overview_UpdateIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(Overview_UpdateSixPreviews)->Unit(benchmark::kMicrosecond);
BENCHMARK(Overview_TurnSixPreviews)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fullscreen_TurnFourMonitoredSixPreviews)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
