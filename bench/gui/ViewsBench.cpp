// What the views cost the GUI thread per turn, in the application's own window filling a private
// Xvfb screen of 1920 x 1080 (MV_BENCH_SCREEN=WIDTHxHEIGHT for another; Mesa's software
// renderer), with six multiviews whose compositors hand the GUI a new preview
// picture every turn: each compositor's preview thread makes it from a composed picture of the
// slot's output size, as in the program (rows with /1080 and /2160 set the six slots to 1080p30
// and 2160p30; the others run at 1080p30). Rows with previews report where a turn's CPU time
// goes (milliseconds per turn: update, uploads, mipmaps, draw, swap; TurnPhases.h) and the
// megabytes uploaded per turn. Rows side by side:
// - the overview: its own work (Update) idle and with new pictures, and a whole turn (input,
//   update, layout, drawing) idle and with new pictures;
// - whole turns with the settings dialog or the synchronized-recording dialog open over it, and
//   with the session manager open over it listing a dozen sessions;
// - the source editor in front with 500 sources on the network: idle, while a filter is typed
//   (each key rebuilds the list), and the list rebuilt, laid out and drawn.
// - whole turns with a message box over the overview, and with one slot full screen while four
//   of its sources are monitored on the local audio output.
#include <benchmark/benchmark.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "App.h"
#include "Clock.h"
#include "GuiTestContext.h"
#include "NdiFinder.h"
#include "NdiTestSupport.h"
#include "Rocket.h"
#include "SdlHelpers.h"
#include "ScreenGrab.h"
#include "SdlInput.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TestCompositors.h"
#include "TurnPhases.h"
#include "VevizerorSettings.h"
#include "View.h"
#include "ViewEditVevizerorer.h"
#include "ViewFullscreen.h"
#include "ViewMessagebox.h"

using namespace multiviewer;

namespace
{

constexpr int kNetworkSources = 500;
constexpr int32_t kPreset1080p30 = 13;
constexpr int32_t kPreset2160p30 = 21;

// A packed 4:2:2 picture (Y0 Cb Y1 Cr) of vertical colour bars, with a fine luma grating in the
// lower third so that a reduction has detail to filter.
std::vector<uint8_t> TestPicture(int width, int height)
{
    constexpr uint8_t bars[8][3] = {{180, 128, 128}, {168, 44, 136}, {145, 147, 44}, {133, 63, 52},
                                    {63, 193, 204},  {51, 109, 212}, {28, 212, 120}, {16, 128, 128}};
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 2)
        {
            const uint8_t* bar = bars[x * 8 / width];
            uint8_t* pair = &picture[(static_cast<size_t>(y) * width + x) * 2];
            const bool grating = y > height * 2 / 3;
            pair[0] = grating ? 16 : bar[0];
            pair[1] = bar[1];
            pair[2] = grating ? 235 : bar[0];
            pair[3] = bar[2];
        }
    return picture;
}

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

// The window's size: 1920 x 1080, or the size MV_BENCH_SCREEN gives as WIDTHxHEIGHT (the rows
// at another screen size, e.g. 3840x2160).
WindowPlacement BenchWindow()
{
    int width = 1920, height = 1080;
    if (const char* screen = std::getenv("MV_BENCH_SCREEN"))
        if (std::sscanf(screen, "%dx%d", &width, &height) != 2 || width < 640 || height < 360)
        {
            std::fprintf(stderr, "MV_BENCH_SCREEN=%s is not WIDTHxHEIGHT\n", screen);
            std::exit(2);
        }
    return WindowPlacement{0, 0, width, height};
}

// The application filling its screen with six 2 x 2 multiviews, the overview in front. Slot 0 records
// synchronized into a folder, so its record button opens the synchronized-recording dialog.
struct ViewsApp
{
    CTempFolder folder;
    CTempFolder registry;
    CTempFolder recordings;
    CSettings settings{folder.Path()};
    CUnpacedClock clock;
    std::unique_ptr<CApp> app;
    // Senders on the bench's own registry folder, so that the source list is long.
    std::unique_ptr<ndi_test::SilentSenders> sources;
    int outputHeight = 1080;
    std::vector<uint8_t> picture = TestPicture(1920, 1080);

    ViewsApp()
    {
        const WindowPlacement window = BenchWindow();
        UseXvfbDisplay(window.Right, window.Bottom);
        KeepSoftwareGlDriverLoaded();
        setenv("NDI_LAYER_DIR", registry.Path().c_str(), 1);
        settings.FullScreen = false;
        settings.Window = window;
        for (int slot = 0; slot < 6; ++slot)
        {
            settings.Vevizerors[slot] = VevizerorSettings(2);
            settings.Vevizerors[slot].Name = "studio " + std::to_string(slot + 1);
        }
        // The synchronized-recording dialog lists the cells that name a source.
        for (int cell = 0; cell < 4; ++cell)
            settings.Vevizerors[0].Sources[cell].SourceName = "HOST (CAM " + std::to_string(cell + 1) + ")";
        settings.Vevizerors[0].SynchronizedRecording = true;
        settings.Vevizerors[0].RecordingDirectory = recordings.Path();
        AppSeams seams;
        seams.MakeCompositor = PreviewingCompositors();
        seams.Clock = &clock;
        app = std::make_unique<CApp>(settings, seams);
        app->Init();
        Turns(3);
    }

    ~ViewsApp()
    {
        QuitRequested = true;
        app->Run(false);
        QuitRequested = false;
    }

    // Each slot's preview thread makes a new preview picture; back once all six are queued.
    void FeedPreviews()
    {
        for (int slot = 0; slot < 6; ++slot)
            dynamic_cast<CPreviewingCompositor&>(*app->GetTransmitter(slot)).PushComposed(picture);
        ndi_test::WaitUntil(
            [this] {
                for (int slot = 0; slot < 6; ++slot)
                    if (app->GetTransmitter(slot)->GetPreviewBacklog() != 0)
                        return false;
                return true;
            },
            std::chrono::seconds(10));
    }

    // The six slots at 1080p30 (height 1080) or 2160p30 (2160); their compositors are made anew
    // when the size changes.
    void SetOutputHeight(int height)
    {
        if (height == outputHeight)
            return;
        outputHeight = height;
        picture = TestPicture(height * 16 / 9, height);
        for (int slot = 0; slot < 6; ++slot)
        {
            VevizerorSettings record = app->GetVevizerorSettings(slot);
            record.VevizerorResolution = height == 2160 ? kPreset2160p30 : kPreset1080p30;
            app->SetVevizeror(slot, record);
        }
        Turns(3);
    }

    void Turns(int count)
    {
        for (int turn = 0; turn < count; ++turn)
        {
            FeedPreviews();
            app->RunTurn();
        }
    }

    CView& Front() { return *app->GetCurrentView(); }

    // The overview in front with nothing open over it.
    void ShowOverview()
    {
        app->ShowOverview();
        Turns(2);
    }

    // Clicks the first element of the class in the front view's document.
    void ClickFirst(const std::string& className)
    {
        Rml::ElementList elements;
        Front().GetDocument()->GetElementsByClassName(elements, className);
        elements.at(0)->Click();
        Turns(2);
    }

    // Closes the open dialogs of the overview through their first dismiss element.
    void Dismiss(const std::string& dialogId)
    {
        Rml::ElementList dismiss;
        Front().GetElementById(dialogId)->GetElementsByClassName(dismiss, "dismiss-modal");
        dismiss.at(0)->Click();
        Turns(2);
    }

    // The source editor of slot 0 in front, with the network's 500 sources listed.
    CViewEditVevizerorer& ShowEditor()
    {
        if (!sources)
        {
            sources = std::make_unique<ndi_test::SilentSenders>(kNetworkSources);
            // Discovery runs on its own thread; the bench waits until it lists every sender.
            ndi_test::WaitUntil(
                [] {
                    std::shared_lock lock(CNdiFinder::Instance()->GetSourcesLock());
                    return CNdiFinder::Instance()->GetSources().size() >= kNetworkSources;
                },
                std::chrono::seconds(60));
        }
        app->EditVevizeror(0);
        Turns(2);
        auto* editor = dynamic_cast<CViewEditVevizerorer*>(&Front());
        Rml::Element* filter = editor->GetElementById("source-name-filter");
        PushClickOn(app->GetWindow(), filter);
        Turns(1);
        return *editor;
    }

    // The number of entries in the editor's list.
    int ListedSources()
    {
        Rml::Element* list = Front().GetElementById("sources");
        return list ? list->GetNumChildren() : 0;
    }
};

// With MV_BENCH_GRABS naming a folder, what the window shows as the row leaves it, as a PNG there.
void SaveGrab(ViewsApp& fixture, const std::string& name)
{
    const char* folder = std::getenv("MV_BENCH_GRABS");
    if (folder && *folder)
    {
        const ScreenPicture picture = GrabWindow(fixture.app->GetWindow());
        SavePng(std::string(folder) + "/" + name + ".png", picture.rgba, picture.width, picture.height);
    }
}

ViewsApp& Shared()
{
    static ViewsApp shared;
    return shared;
}

void Overview_UpdateIdle(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    fixture.ShowOverview();
    for (auto _ : state)
        fixture.Front().Update();
}

void Overview_UpdateSixPreviews(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    fixture.SetOutputHeight(static_cast<int>(state.range(0)));
    fixture.ShowOverview();
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.FeedPreviews();
        state.ResumeTiming();
        fixture.Front().Update();
    }
}

// A whole turn of the window in the state the fixture left it, with six new pictures; the
// turns' phases as counters.
void TurnsWithSixPreviews(benchmark::State& state, ViewsApp& fixture)
{
    TurnPhases::Reset();
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.FeedPreviews();
        state.ResumeTiming();
        TurnPhases::BeginTurn();
        fixture.app->RunTurn();
        TurnPhases::EndTurn();
    }
    const TurnPhases& phases = TurnPhases::Totals();
    const auto perTurnMs = [&](int64_t nanoseconds) {
        return benchmark::Counter(static_cast<double>(nanoseconds) / 1e6, benchmark::Counter::kAvgIterations);
    };
    state.counters["update_ms"] = perTurnMs(phases.update);
    state.counters["uploads_ms"] = perTurnMs(phases.uploads);
    state.counters["mipmaps_ms"] = perTurnMs(phases.mipmaps);
    state.counters["draw_ms"] = perTurnMs(phases.draw);
    state.counters["swap_ms"] = perTurnMs(phases.swap);
    state.counters["uploaded_MB"] = benchmark::Counter(static_cast<double>(phases.uploadedBytes) / 1e6,
                                                       benchmark::Counter::kAvgIterations);
}

// A whole turn with nothing new to show: nothing is laid out or drawn.
void Overview_TurnIdle(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    fixture.ShowOverview();
    fixture.app->RunTurn();
    for (auto _ : state)
        fixture.app->RunTurn();
}

void Overview_TurnSixPreviews(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    fixture.SetOutputHeight(static_cast<int>(state.range(0)));
    fixture.ShowOverview();
    TurnsWithSixPreviews(state, fixture);
    SaveGrab(fixture, "overview-" + std::to_string(state.range(0)));
}

// The session manager in load mode over the overview, then left by its cancel button.
void SessionManager_TurnSixPreviews(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    fixture.ShowOverview();
    for (int i = 1; i <= 12; ++i)
        fixture.settings.SaveSession("studio day " + std::to_string(i));
    fixture.app->ShowSessionManager(true);
    fixture.Turns(2);
    TurnsWithSixPreviews(state, fixture);
    Rml::Context* context = fixture.app->GetRocket()->GetContext();
    for (int i = 0; i < context->GetNumDocuments(); ++i)
    {
        Rml::ElementDocument* document = context->GetDocument(i);
        if (document->IsVisible() && document->GetElementById("session-list"))
            document->GetElementById("btn-cancel")->Click();
    }
    fixture.Turns(2);
}

// A dialog of the first card over the overview, opened by the first button of its class and
// dismissed afterwards.
void CardDialog_TurnSixPreviews(benchmark::State& state, const char* openButtonClass, const char* dialogId)
{
    ViewsApp& fixture = Shared();
    fixture.SetOutputHeight(static_cast<int>(state.range(0)));
    fixture.ShowOverview();
    fixture.ClickFirst(openButtonClass);
    TurnsWithSixPreviews(state, fixture);
    fixture.Dismiss(dialogId);
}

void Editor_TurnIdle500Sources(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    fixture.ShowEditor();
    state.counters["listed"] = fixture.ListedSources();
    TurnsWithSixPreviews(state, fixture);
}

// Counts the changes of the editor's filter and the rebuilds of its list that turns make: a
// change event heard on the filter, and the list's first entry found without the mark the
// previous turn left on it (a rebuild replaces every entry).
class CFilterWork
{
public:
    explicit CFilterWork(CView& editor)
        : m_filter(editor.GetElementById("source-name-filter")), m_list(editor.GetElementById("sources")),
          m_listener(CView::CEventListener::CreatePinned([this](Rml::Event&) { ++changes; }))
    {
        m_filter->AddEventListener(Rml::EventId::Change, m_listener.get());
        MarkList();
    }
    ~CFilterWork() { m_filter->RemoveEventListener(Rml::EventId::Change, m_listener.get()); }
    CFilterWork(const CFilterWork&) = delete;
    CFilterWork& operator=(const CFilterWork&) = delete;

    // After each turn: counts a rebuild when the list's entries are new.
    void AfterTurn()
    {
        Rml::Element* first = m_list->GetFirstChild();
        if (first && !first->HasAttribute("data-bench-seen"))
            ++rebuilds;
        MarkList();
    }

    int64_t changes = 0;
    int64_t rebuilds = 0;

private:
    void MarkList()
    {
        if (Rml::Element* first = m_list->GetFirstChild())
            first->SetAttribute("data-bench-seen", 1);
    }

    Rml::Element* m_filter;
    Rml::Element* m_list;
    CView::CEventListener::Pinned m_listener;
};

// Each turn one key of the filter: "C" (every source still matches) and Backspace in turn, so
// every turn rebuilds the list of all 500. The row reports the filter changes and list rebuilds
// per turn, and fails when the keys changed nothing: it would time idle turns.
void Editor_TurnTypingFilter500Sources(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    CView& editor = fixture.ShowEditor();
    SDL_Window* window = fixture.app->GetWindow();
    CFilterWork work(editor);
    bool typed = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.FeedPreviews();
        if (typed)
            PushKey(window, SDLK_BACKSPACE);
        else
            PushText(window, "C");
        typed = !typed;
        state.ResumeTiming();
        fixture.app->RunTurn();
        state.PauseTiming();
        work.AfterTurn();
        state.ResumeTiming();
    }
    state.counters["listed"] = fixture.ListedSources();
    state.counters["filter_changes_per_turn"] =
        benchmark::Counter(static_cast<double>(work.changes), benchmark::Counter::kAvgIterations);
    state.counters["rebuilds_per_turn"] =
        benchmark::Counter(static_cast<double>(work.rebuilds), benchmark::Counter::kAvgIterations);
    if (work.changes == 0 || work.rebuilds == 0)
        state.SkipWithError("the typed keys changed no filter and rebuilt no list: the turns timed nothing of it");
}

// The list rebuilt from the network's 500 sources and laid out, without drawing.
void Editor_RebuildAndLayOutList500Sources(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    CViewEditVevizerorer& editor = fixture.ShowEditor();
    for (auto _ : state)
    {
        editor.UpdateSourceList();
        fixture.app->GetRocket()->GetContext()->Update();
    }
    state.counters["listed"] = fixture.ListedSources();
}

// The list rebuilt from the network's 500 sources, then laid out and drawn by a turn.
void Editor_RebuildList500Sources(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    CViewEditVevizerorer& editor = fixture.ShowEditor();
    for (auto _ : state)
    {
        editor.UpdateSourceList();
        fixture.app->RunTurn();
    }
    state.counters["listed"] = fixture.ListedSources();
    fixture.ShowOverview();
}

// A message box over the overview, answered by Return afterwards.
void Messagebox_TurnSixPreviews(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    fixture.ShowOverview();
    CViewMessagebox::Open("Error", "The recording could not be started: the folder /srv/recordings is not writable.",
                          {"retry", "cancel"}, 0, [](int) {});
    fixture.Turns(2);
    TurnsWithSixPreviews(state, fixture);
    PushKey(fixture.app->GetWindow(), SDLK_RETURN);
    fixture.Turns(2);
}

// Slot 0 full screen: its four cells show test sources that send eight channels of audio, all
// four monitored on the local output (SDL's dummy driver), while the six compositors hand out
// previews. It runs last: it changes slot 0's cells.
void Fullscreen_TurnFourMonitoredSixPreviews(benchmark::State& state)
{
    ViewsApp& fixture = Shared();
    fixture.SetOutputHeight(static_cast<int>(state.range(0)));
    setenv("MV_TEST_BINARY_DIR", MV_BINARY_DIR, 0);
    ndi_test::ToolProcess sources("ndi-testsrc",
                                  {"-n", "MON 1", "-n", "MON 2", "-n", "MON 3", "-n", "MON 4", "--width", "64",
                                   "--height", "36", "--fps", "25", "--audio", "--levels",
                                   "-20,-20,-20,-20,-20,-20,-20,-20"});
    VevizerorSettings record = fixture.app->GetVevizerorSettings(0);
    for (int cell = 0; cell < 4; ++cell)
        record.Sources[cell].SourceName = sources.WaitForLine("ready ", std::chrono::seconds(60)).substr(6);
    record.AudioSource = record.Sources[0].SourceName;
    fixture.app->SetVevizeror(0, record);
    fixture.app->ShowFullscreen(0);
    fixture.Turns(2);
    auto& view = dynamic_cast<CViewFullscreen&>(fixture.Front());
    for (int cell = 1; cell < 4; ++cell)
        view.PlayAudio(cell, record.NdiMode, false);
    TurnsWithSixPreviews(state, fixture);
    SaveGrab(fixture, "fullscreen-" + std::to_string(state.range(0)));
    state.counters["monitored"] = static_cast<double>(view.GetMonitoredSources().size());
    fixture.ShowOverview();
}

}  // namespace

BENCHMARK(Overview_UpdateIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(Overview_UpdateSixPreviews)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);
BENCHMARK(Overview_TurnIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(Overview_TurnSixPreviews)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);
// The two dialog rows run one function with their own button and dialog, registered by name in
// their place among the rows.
[[maybe_unused]] const benchmark::internal::Benchmark* const settingsDialogRow =
    benchmark::RegisterBenchmark("SettingsDialog_TurnSixPreviews", CardDialog_TurnSixPreviews, "btn-menu",
                                 "modal-edit-multiviewer")
        ->Arg(1080)
        ->Arg(2160)
        ->Unit(benchmark::kMicrosecond);
[[maybe_unused]] const benchmark::internal::Benchmark* const synchronizedRecordingDialogRow =
    benchmark::RegisterBenchmark("SynchronizedRecordingDialog_TurnSixPreviews", CardDialog_TurnSixPreviews,
                                 "btn-synchronized-record", "modal-synchronized-recording")
        ->Arg(1080)
        ->Arg(2160)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(SessionManager_TurnSixPreviews)->Unit(benchmark::kMicrosecond);
BENCHMARK(Editor_TurnIdle500Sources)->Unit(benchmark::kMicrosecond);
BENCHMARK(Editor_TurnTypingFilter500Sources)->Unit(benchmark::kMicrosecond);
BENCHMARK(Editor_RebuildAndLayOutList500Sources)->Unit(benchmark::kMicrosecond);
BENCHMARK(Editor_RebuildList500Sources)->Unit(benchmark::kMicrosecond);
BENCHMARK(Messagebox_TurnSixPreviews)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fullscreen_TurnFourMonitoredSixPreviews)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
