// The full-screen view in the application's window on a private X server: the cells and their
// controls, recording by the stand-in recorder, the fade-out, the speakers, the mixer and the
// audio-swap dialog, and monitored audio on SDL's disk driver.

#include <gtest/gtest.h>

#include <SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <Rml/ElementFormControlSelect.h>
#include <Rml/ElementText.h>
#include <Rml/Event.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "App.h"
#include "AudioMonitorTestSupport.h"
#include "Clock.h"
#include "FullscreenFixture.h"
#include "FullscreenPictureArea.h"
#include "FileText.h"
#include "LogLines.h"
#include "Messages.h"
#include "MessageDispatcher.h"
#include "MultiTransmitter.h"
#include "NdiTestSupport.h"
#include "PlayedSound.h"
#include "RecordingHandler.h"
#include "SdlInput.h"
#include "SdlMonitorOutput.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TestCompositors.h"
#include "VevizerorSettings.h"
#include "ViewFullscreen.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;
using audio_monitor_test::COutputLog;
using audio_monitor_test::MonitorThreads;

const std::vector<std::string> kCellControls = {"btn-record",      "btn-stop",       "timer-record",
                                                "btn-speaker",     "btn-mixer",      "btn-audio-swap",
                                                "recording-indicator"};

class FullscreenView : public CFullscreenTest
{
protected:
    std::string SavedSettings() { return ReadTextFile(Settings().PrefPath + "settings.json"); }
};

// A 2 x 2 of a source, an empty cell, a clock and the source again, whose audio source is that
// source: controls on the real cells only, under the layout's indexes; both speakers lit and both
// mixers shown, monitoring the first; a second Show keeps one audio thread; a new window size
// moves the boxes; leaving switches preview, monitoring and devices off; Escape leaves.
TEST_F(FullscreenView, CellsGetControlsAndTheAudioSourceIsMonitored)
{
    const auto source = StartTestSource({"-n", "CAM 1", "--width", "64", "--height", "36", "--fps", "10", "--audio"});
    const std::string cam = source->WaitForLine("ready ", 60s).substr(6);
    VevizerorSettings settings = Multiview(2, {cam, "", "CLOCK 24h", cam});
    settings.AudioSource = cam;
    StartWith(settings);

    EXPECT_EQ(El("img-fullscreen")->GetAttribute<std::string>("src", ""), "video://0");
    Rml::Element* container = El("container");
    ASSERT_EQ(container->GetNumChildren(), 4);
    for (int cell = 0; cell < 4; ++cell)
    {
        SCOPED_TRACE(cell);
        Rml::Element* box = container->GetChild(cell);
        const bool real = cell == 0 || cell == 3;
        ASSERT_EQ(box->GetNumChildren(), real ? 7 : 0);
        for (int i = 0; real && i < 7; ++i)
        {
            EXPECT_TRUE(box->GetChild(i)->IsClassSet(kCellControls[i])) << kCellControls[i];
            EXPECT_EQ(box->GetChild(i)->GetAttribute<int>("data-source", -1), cell);
        }
    }
    // The picture stands below the title bar; the boxes share its place.
    const int barBottom = static_cast<int>(std::ceil(App().GetTitlebarBottom()));
    ASSERT_GT(barBottom, 0);
    Rectangle picture = FullscreenPictureArea(1920, 1080, barBottom);
    EXPECT_EQ(El("img-fullscreen")->GetAbsoluteTop(), picture.y1);
    EXPECT_EQ(container->GetChild(3)->GetAbsoluteLeft(), picture.x1 + (picture.x2 - picture.x1) / 2);
    EXPECT_EQ(container->GetChild(3)->GetAbsoluteTop(), picture.y1 + (picture.y2 - picture.y1) / 2);
    for (int cell : {0, 3})
    {
        EXPECT_TRUE(Has("btn-speaker", cell, "active"));
        EXPECT_FALSE(Has("btn-mixer", cell, "hidden"));
        EXPECT_TRUE(Has("btn-audio-swap", cell, "hidden"));
    }
    EXPECT_EQ(View().GetMonitoredSources(), std::vector<int>{0});
    EXPECT_TRUE(App().GetTransmitter(0)->IsPreviewEnabled());
    EXPECT_EQ(MonitorThreads(), 1);
    ASSERT_TRUE(TurnUntil([&] { return m_outputs.OpenOutputs() == 1 && !m_outputs.Blocks().empty(); }));

    View().Show();
    EXPECT_EQ(MonitorThreads(), 1) << "Show without Hide";
    EXPECT_EQ(View().GetMonitoredSources(), std::vector<int>{0});

    PublishMessage(MakeDrawableSizeMessage(960, 540));
    Turn();
    picture = FullscreenPictureArea(960, 540, barBottom);
    EXPECT_EQ(container->GetChild(3)->GetAbsoluteLeft(), picture.x1 + (picture.x2 - picture.x1) / 2);
    EXPECT_EQ(container->GetChild(3)->GetAbsoluteTop(), picture.y1 + (picture.y2 - picture.y1) / 2);
    EXPECT_EQ(container->GetChild(3)->GetClientWidth(), (picture.x2 - picture.x1) - (picture.x2 - picture.x1) / 2);

    // Leaving for a screen that leaves the previews alone (the overview switches them on).
    App().EditVevizeror(0);
    Turn();
    EXPECT_FALSE(App().IsFullscreenViewActive());
    EXPECT_FALSE(App().GetTransmitter(0)->IsPreviewEnabled());
    EXPECT_FALSE(View().IsAudioRunning());
    EXPECT_EQ(MonitorThreads(), 0);
    EXPECT_TRUE(View().GetMonitoredSources().empty());
    EXPECT_EQ(m_outputs.OpenOutputs(), 0);

    ShowSlot(0);
    ASSERT_TRUE(App().IsFullscreenViewActive());
    EXPECT_EQ(MonitorThreads(), 1);
    PressKey(SDLK_ESCAPE);
    Turn(2);
    EXPECT_FALSE(App().IsFullscreenViewActive()) << "Escape goes back to the overview";
    EXPECT_EQ(MonitorThreads(), 0);
}

// A dialog left open when the view was left is closed when it is shown again; the exit button
// goes back to the overview.
TEST_F(FullscreenView, ADialogLeftOpenClosesAtTheNextShow)
{
    StartWith(Multiview(2, {"CAM 1"}));
    Click(El("btn-menu"));
    ASSERT_FALSE(El("modal-edit-multiviewer")->IsClassSet("hidden"));
    App().ShowOverview();
    Turn();
    ShowSlot(0);
    EXPECT_TRUE(El("modal-edit-multiviewer")->IsClassSet("hidden"));
    EXPECT_TRUE(El("modal")->IsClassSet("hidden"));
    Click(El("btn-exit"));
    Turn();
    EXPECT_FALSE(App().IsFullscreenViewActive());
    EXPECT_NE(App().GetCurrentView(), nullptr);
}

// The controls fade more than 5 s after the last mouse movement, not at 5 s; a movement brings
// them back; an open dialog holds the fade-out off.
TEST_F(FullscreenView, ControlsFadeFiveSecondsAfterTheMouseStops)
{
    StartWith(Multiview(2, {"CAM 1"}));
    m_now = 100.0;
    MoveTo(700, 300);
    Turn();
    m_now = 105.0;
    Turn();
    EXPECT_FALSE(Faded()) << "at 5.0 s";
    m_now = 105.001;
    Turn();
    EXPECT_TRUE(Faded()) << "past 5 s";
    m_now = 200.0;
    Turn();
    EXPECT_TRUE(Faded()) << "until the mouse moves";
    MoveTo(710, 310);
    Turn();
    EXPECT_FALSE(Faded());

    Click(El("btn-menu"));
    ASSERT_FALSE(El("modal-edit-multiviewer")->IsClassSet("hidden"));
    m_now = 300.0;
    Turn();
    EXPECT_FALSE(Faded()) << "with the settings dialog open";
}

// The recording controls that Show sets, by recording folder, synchronized recording and the
// cell's recording state.
TEST_F(FullscreenView, RecordButtonsByFolderSynchronizedRecordingAndState)
{
    StartWith(Multiview(5, {"CAM 1"}));
    using S = RecordingState;
    struct Case
    {
        bool folder, synchronized;
        RecordingState state;
        // Both buttons blink while the recording starts or stops, shown or not.
        bool recordShown, recordBlinks, stopShown, stopBlinks, timerShown, synchronizedShown;
    };
    const Case cases[] = {
        {true, false, S::Idle, true, false, false, false, true, false},
        {true, false, S::StartRequested, true, true, false, true, true, false},
        {true, false, S::Recording, false, false, true, false, true, false},
        {true, false, S::Stopping, false, true, true, true, true, false},
        {true, true, S::Idle, false, false, false, false, false, true},
        {true, true, S::StartRequested, false, true, false, true, false, true},
        {true, true, S::Recording, false, false, true, false, false, true},
        {true, true, S::Stopping, false, true, true, true, false, true},
        {false, false, S::Idle, false, false, false, false, false, false},
        {false, false, S::Recording, false, false, true, false, false, false},
        {false, false, S::Stopping, false, true, true, true, false, false},
        {false, true, S::Idle, false, false, false, false, false, false},
        {false, true, S::StartRequested, false, true, false, true, false, false},
        {false, true, S::Recording, false, false, true, false, false, false},
    };
    CTempFolder folder;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(::testing::Message() << "folder " << test.folder << ", synchronized " << test.synchronized
                                          << ", state " << static_cast<int>(test.state));
        Live().RecordingDirectory = test.folder ? folder.Path() : "";
        Live().SynchronizedRecording = test.synchronized;
        Live().Sources[0].Recording->State = test.state;
        Live().Sources[0].Recording->PreviousState = test.state;
        View().Hide();
        View().Show();
        EXPECT_EQ(!Has("btn-record", 0, "hidden"), test.recordShown);
        EXPECT_EQ(Has("btn-record", 0, "btn-blink"), test.recordBlinks);
        EXPECT_EQ(!Has("btn-stop", 0, "hidden"), test.stopShown);
        EXPECT_EQ(Has("btn-stop", 0, "btn-blink"), test.stopBlinks);
        EXPECT_EQ(!Has("timer-record", 0, "hidden"), test.timerShown);
        EXPECT_EQ(!El("btn-synchronized-record")->IsClassSet("hidden"), test.synchronizedShown);
        EXPECT_TRUE(El("btn-synchronized-record-stop")->IsClassSet("hidden"));
    }
}

// The controls follow each single-source state the record enters, at the next turn; entering
// Idle resets the recording, also when it ended while the overview was in front.
TEST_F(FullscreenView, UpdateFollowsTheRecordingStatesItSees)
{
    CTempFolder folder;
    VevizerorSettings settings = Multiview(5, {"CAM 1"});
    settings.RecordingDirectory = folder.Path();
    StartWith(settings);
    SourceRecording& recording = *Live().Sources[0].Recording;
    recording.StartTimeMs = HandlerNowMs();
    using S = RecordingState;
    struct Case
    {
        RecordingState state;
        bool recordShown, recordBlinks, stopShown, stopBlinks;
        const char* timer;
    };
    const Case cases[] = {
        {S::StartRequested, true, true, false, true, "Rec"},
        {S::Recording, false, false, true, false, "01:02:05"},
        {S::Launched, false, false, true, false, "01:02:05"},  // no change of the controls
        {S::Ready, false, false, true, false, "01:02:05"},
        {S::Idle, true, false, false, false, "Rec"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(static_cast<int>(test.state));
        if (test.state == S::Recording)
        {
            recording.FirstTimecode = 1;
            recording.LastTimecodeTimeMs = HandlerNowMs();
            recording.SecondsRecorded = 3725.7;
        }
        recording.State = test.state;
        Turn();
        EXPECT_EQ(recording.PreviousState, test.state);
        EXPECT_EQ(!Has("btn-record", 0, "hidden"), test.recordShown);
        EXPECT_EQ(Has("btn-record", 0, "btn-blink"), test.recordBlinks);
        EXPECT_EQ(!Has("btn-stop", 0, "hidden"), test.stopShown);
        EXPECT_EQ(Has("btn-stop", 0, "btn-blink"), test.stopBlinks);
        EXPECT_EQ(TextOf(Control("timer-record", 0)), test.timer);
    }
    EXPECT_EQ(recording.SecondsRecorded, 0) << "reset on entering Idle";
    EXPECT_EQ(recording.FirstTimecode, 0);

    // A recording that ends while the overview is in front.
    recording.FirstTimecode = 1;
    recording.LastTimecodeTimeMs = HandlerNowMs();
    recording.SecondsRecorded = 12;
    recording.State = S::Recording;
    Turn();
    App().ShowOverview();
    Turn();
    recording.State = S::Idle;
    Turn();
    EXPECT_EQ(recording.PreviousState, S::Recording) << "nobody tracks it while the view is hidden";
    App().ShowFullscreen(0);
    Turn();
    EXPECT_FALSE(Has("btn-record", 0, "hidden")) << "the record button at once";
    EXPECT_TRUE(Has("btn-stop", 0, "hidden"));
    EXPECT_EQ(recording.PreviousState, S::Idle);
    EXPECT_EQ(recording.SecondsRecorded, 0);
}

// A plain click monitors one source alone or, on the only monitored one, stops monitoring; Shift
// adds or removes one. Speakers light and mixers show for exactly the monitored sources.
TEST_F(FullscreenView, SpeakerClicksChooseTheMonitoredSources)
{
    StartWith(Multiview(2, {"CAM 1", "CAM 2", "CAM 3", "CAM 4"}));
    struct Case
    {
        std::set<int> before;
        int click;
        bool shift;
        std::set<int> after;
    };
    const Case cases[] = {
        {{}, 1, false, {1}},     {{}, 1, true, {1}},         {{1}, 1, false, {}},    {{1}, 1, true, {}},
        {{1}, 2, false, {2}},    {{1}, 2, true, {1, 2}},     {{1, 2}, 1, false, {1}}, {{1, 2}, 1, true, {2}},
        {{1, 2}, 3, false, {3}}, {{1, 2}, 3, true, {1, 2, 3}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(::testing::Message() << "click on " << test.click << (test.shift ? " with Shift" : "") << " over "
                                          << test.before.size() << " monitored");
        View().StopAudio();
        View().PlayAudio(-1, 1, true);
        for (int source : test.before)
            View().PlayAudio(source, 1, false);
        HoldShift(test.shift);
        ClickOn(Control("btn-speaker", test.click));
        Turn();
        HoldShift(false);
        const std::vector<int> monitored = View().GetMonitoredSources();
        EXPECT_EQ(std::set<int>(monitored.begin(), monitored.end()), test.after);
        for (int cell = 0; cell < 4; ++cell)
        {
            EXPECT_EQ(Has("btn-speaker", cell, "active"), test.after.contains(cell)) << "speaker " << cell;
            EXPECT_EQ(Has("btn-mixer", cell, "hidden"), !test.after.contains(cell)) << "mixer " << cell;
        }
    }
}

// The mixer of a 4 x 4's top right cell: one column per channel (at least 8 wide, at most 32
// columns), opened under its button, pointing at it and kept on screen; a channel goes left,
// right or nowhere, never both; closing it puts out the button; nothing is saved.
TEST_F(FullscreenView, MixerRoutesChannelsAndSavesNothing)
{
    VevizerorSettings settings = Multiview(4, {"", "", "", "CAM 4"});
    settings.AudioSource = "CAM 4";
    StartWith(settings);
    const std::string savedBefore = SavedSettings();
    Rml::Element* dialog = El("modal-mixing-matrix");
    const auto columns = [&] {
        Rml::ElementList found;
        El("mixing-matrix")->GetElementsByClassName(found, "col");
        return found;
    };
    const struct
    {
        int channels, columns, width;
    } cases[] = {
        {8, 8, 239}, {3, 3, 239}, {12, 12, 327}, {32, 32, 767}, {40, 32, 767},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.channels);
        Live().Sources[3].AudioChannelCount = test.channels;
        Click(Control("btn-mixer", 3));
        ASSERT_FALSE(dialog->IsClassSet("hidden"));
        EXPECT_FALSE(El("modal")->IsClassSet("hidden"));
        EXPECT_TRUE(Has("btn-mixer", 3, "active"));
        EXPECT_EQ(dialog->GetAttribute<int>("data-source", -1), 3);
        EXPECT_EQ(columns().size(), static_cast<size_t>(test.columns));
        EXPECT_EQ(El("modal-mixing-sizer")->GetClientWidth(), test.width);
        // The window is 1920 x 1080 at a dp ratio of 1: 15 dp from its right edge at the most.
        Rml::Element* button = Control("btn-mixer", 3);
        Rml::Element* arrow = El("modal-mixing-arrow");
        EXPECT_FLOAT_EQ(dialog->GetAbsoluteTop(), button->GetAbsoluteTop() + button->GetOffsetHeight() + 10)
            << "under the button, past the arrow";
        EXPECT_LE(dialog->GetAbsoluteLeft() + El("modal-mixing-sizer")->GetOffsetWidth(), 1905);
        EXPECT_NEAR(arrow->GetAbsoluteLeft() + arrow->GetOffsetWidth() / 2,
                    button->GetAbsoluteLeft() + button->GetOffsetWidth() / 2, 1.0f)
            << "the arrow points at the button";
        Dismiss();
        EXPECT_TRUE(dialog->IsClassSet("hidden"));
        EXPECT_FALSE(Has("btn-mixer", 3, "active")) << "closing puts the button out";
    }

    // Default routing: channel 1 left, channel 2 right.
    Live().Sources[3].AudioChannelCount = 8;
    Click(Control("btn-mixer", 3));
    const auto cell = [&](int channel, int row) { return columns().at(channel)->GetChild(1 + row); };
    EXPECT_TRUE(cell(0, 0)->IsClassSet("active"));
    EXPECT_TRUE(cell(1, 1)->IsClassSet("active"));
    EXPECT_EQ(TextOf(columns().at(3)->GetChild(0)), "4");
    Click(cell(3, 0));
    EXPECT_EQ(Live().Sources[3].AudioMixLeft, 0b1001u);
    EXPECT_TRUE(cell(3, 0)->IsClassSet("active"));
    Click(cell(3, 1));
    EXPECT_EQ(Live().Sources[3].AudioMixLeft, 0b0001u) << "the left bit goes";
    EXPECT_EQ(Live().Sources[3].AudioMixRight, 0b1010u);
    EXPECT_FALSE(cell(3, 0)->IsClassSet("active"));
    EXPECT_TRUE(cell(3, 1)->IsClassSet("active"));
    Click(cell(3, 1));
    EXPECT_EQ(Live().Sources[3].AudioMixRight, 0b0010u) << "an active cell clears its bit only";
    EXPECT_EQ(Live().Sources[3].AudioMixLeft, 0b0001u);
    Dismiss();
    EXPECT_EQ(SavedSettings(), savedBefore);
}

// The audio-swap list: "-" first, then the network's sources as they are named, never a
// multiview's own output; opening it changes nothing, a choice is saved and the compositor made
// anew once.
TEST_F(FullscreenView, AudioSwapListsSourcesAndSavesTheChoice)
{
    int compositorsMade = 0;
    CompositorFactory idle = IdleCompositors();
    Seams().MakeCompositor = [&](int slot, VevizerorSettings& live, const std::string& name) {
        ++compositorsMade;
        return idle(slot, live, name);
    };
    const auto sources =
        StartTestSource({"-n", "Mic & Line <2>", "-n", "Studio (MV_RETRANSMIT)", "--width", "64", "--height", "36"});
    const std::string mic = sources->WaitForLine("ready ", 60s).substr(6);
    sources->WaitForLine("ready ", 60s);
    StartWith(Multiview(2, {"CAM 1", "CAM 2"}));
    const int madeBefore = compositorsMade;
    const std::string savedBefore = SavedSettings();
    auto* select = dynamic_cast<Rml::ElementFormControlSelect*>(El("audio-swap-source"));
    ASSERT_NE(select, nullptr);
    const auto optionTexts = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < select->GetNumOptions(); ++i)
            texts.push_back(TextOf(select->GetOption(i)));
        return texts;
    };
    // The finder sees both sources before the list is read.
    ASSERT_TRUE(TurnUntil([&] {
        ClickByCode(Control("btn-audio-swap", 1));
        return optionTexts().size() == 2;
    }));
    EXPECT_EQ(optionTexts(), (std::vector<std::string>{"-", mic}));
    EXPECT_EQ(select->GetValue(), "");
    EXPECT_TRUE(Has("btn-audio-swap", 1, "active"));
    EXPECT_EQ(El("modal-audio-swap")->GetAttribute<int>("data-source", -1), 1);
    Turn();
    EXPECT_EQ(compositorsMade, madeBefore) << "opening changes nothing";
    EXPECT_EQ(SavedSettings(), savedBefore);

    select->SetSelection(1);
    Turn();
    EXPECT_EQ(Live().Sources[1].CustomAudioSourceName, mic);
    EXPECT_EQ(compositorsMade, madeBefore + 1);
    EXPECT_NE(SavedSettings().find("Mic & Line <2>"), std::string::npos);

    // Opened again: the choice is selected and nothing changes.
    Dismiss();
    EXPECT_FALSE(Has("btn-audio-swap", 1, "active"));
    ClickByCode(Control("btn-audio-swap", 1));
    Turn();
    EXPECT_EQ(select->GetValue(), mic);
    EXPECT_EQ(compositorsMade, madeBefore + 1);
}

// One cell recorded by the stand-in recorder: the record button blinks until the first timecode,
// then the stop button and the elapsed time show; stopping blinks the stop button until the
// recorder has ended, and the record button comes back. The recorder's gates hold it starting and
// stopping while the test looks (a stop has no limit, so it is held a few turns).
TEST_F(FullscreenView, RecordsAndStopsOneSource)
{
    CRecorderOnPath recorder;
    const CRecorderGate startGate, exitGate;
    const CScopedRecorderFaults faults("start-gate=" + startGate.Path() + ",exit-gate=" + exitGate.Path());
    CTempFolder recordings;
    const auto source = StartTestSource({"-n", "cam a", "--width", "64", "--height", "36", "--fps", "10"});
    VevizerorSettings settings = Multiview(5, {source->WaitForLine("ready ", 60s).substr(6)});
    settings.RecordingDirectory = recordings.Path();
    StartWith(settings);
    SourceRecording& recording = *Live().Sources[0].Recording;

    Click(Control("btn-record", 0));
    EXPECT_EQ(recording.State, RecordingState::StartRequested);
    EXPECT_FALSE(Has("btn-record", 0, "hidden"));
    EXPECT_TRUE(Has("btn-record", 0, "btn-blink"));
    startGate.Open();
    // The time counts up by whole seconds; a slow turn on a busy machine may step past one, so
    // the wait is for two seconds or more ("HH:MM:SS" sorts as it counts).
    ASSERT_TRUE(TurnUntil([&] {
        const std::string shown = TextOf(Control("timer-record", 0));
        return shown.size() == 8 && shown >= "00:00:02";
    })) << TextOf(Control("timer-record", 0));
    EXPECT_TRUE(Has("btn-record", 0, "hidden"));
    EXPECT_FALSE(Has("btn-stop", 0, "hidden"));
    EXPECT_FALSE(Has("btn-stop", 0, "btn-blink"));

    Click(Control("btn-stop", 0));
    Turn(3);
    EXPECT_EQ(recording.State, RecordingState::Stopping);
    EXPECT_TRUE(Has("btn-stop", 0, "btn-blink"));
    EXPECT_TRUE(Has("btn-record", 0, "hidden"));
    exitGate.Open();
    ASSERT_TRUE(TurnUntil([&] { return !Has("btn-record", 0, "hidden"); }));
    EXPECT_TRUE(Has("btn-stop", 0, "hidden"));
    EXPECT_FALSE(Has("btn-record", 0, "btn-blink"));
    EXPECT_EQ(recording.State, RecordingState::Idle);
}

// A recorder that dies is reported in an error box whichever view is in front and whichever slot
// it recorded.
TEST_F(FullscreenView, RecorderFailuresOfAnySlotShowAnErrorBox)
{
    CRecorderOnPath recorder;
    const CScopedRecorderFaults faults("die-after=3");
    CTempFolder recordings;
    const auto sources = StartTestSource({"-n", "cam a", "-n", "cam b", "--width", "64", "--height", "36", "--fps", "10"});
    VevizerorSettings first = Multiview(5, {sources->WaitForLine("ready ", 60s).substr(6)});
    VevizerorSettings second = Multiview(5, {sources->WaitForLine("ready ", 60s).substr(6)});
    first.RecordingDirectory = second.RecordingDirectory = recordings.Path();
    Settings().Vevizerors[1] = second;
    StartWith(first);
    CRecordingHandler& handler = *CRecordingHandler::Instance();
    const auto record = [&](int slot) {
        handler.StartRecording(Live(slot).Sources[0], handler.MakeRecordingFileName(Live(slot), 0, false), false);
    };
    const auto boxAppears = [&] {
        return TurnUntil([&] { return BoxMessage().rfind("Recording terminated unexpectedly:", 0) == 0; });
    };

    record(1);
    EXPECT_TRUE(boxAppears()) << "another slot's recorder";
    EXPECT_NE(BoxMessage().find("cam b"), std::string::npos);
    AnswerBox();
    App().ShowOverview();
    Turn();
    record(0);
    EXPECT_TRUE(boxAppears()) << "over the overview";
    AnswerBox();
}

// Eight channels at -20 dBFS (channel c at 250 Hz x (c + 1)) monitored on SDL's disk driver: by
// default channel 1 plays left and channel 2 right, each at -40 dBFS; routing channel 4 left
// adds its 1000 Hz there.
TEST_F(FullscreenView, MonitoredAudioPlaysOnTheDeviceByItsRouting)
{
    Seams().MonitorOutputs = nullptr;  // the real local output
    CTempFolder folder;
    const std::string played = folder.File("played.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    const auto source = StartTestSource({"-n", "cam a", "--width", "64", "--height", "36", "--fps", "25", "--audio",
                                         "--levels", "-20,-20,-20,-20,-20,-20,-20,-20"});
    const std::string cam = source->WaitForLine("ready ", 60s).substr(6);
    VevizerorSettings settings = Multiview(5, {cam});
    settings.AudioSource = cam;
    StartWith(settings);
    // The device plays silence until the monitor has its first chunks, which a busy machine may
    // take more than a second for: the levels are read once the tone is there.
    std::optional<ToneLevels> levels;
    ASSERT_TRUE(TurnUntil([&] {
        levels = LastSecondLevels(PlayedSamples(played));
        return levels && levels->present[0][0] > -60.0;
    }));
    EXPECT_NEAR(levels->present[0][0], -40.0, 0.5) << "channel 1 left";
    EXPECT_NEAR(levels->present[1][1], -40.0, 0.5) << "channel 2 right";
    EXPECT_LT(levels->median[0][1], -60.0);
    EXPECT_LT(levels->median[0][2], -60.0);
    EXPECT_LT(levels->median[1][0], -60.0);

    Live().Sources[0].AudioChannelCount = 8;
    Click(Control("btn-mixer", 0));
    Rml::ElementList columns;
    El("mixing-matrix")->GetElementsByClassName(columns, "col");
    ASSERT_EQ(columns.size(), 8u);
    Click(columns[3]->GetChild(1));
    // Chunks mixed before the click may still be queued: a second and a half of the new routing.
    const size_t clickedAt = PlayedSamples(played).size();
    ASSERT_TRUE(TurnUntil([&] {
        levels = LastSecondLevels(PlayedSamples(played));
        return PlayedSamples(played).size() > clickedAt + 3 * 48000 && levels->present[0][2] > -60.0;
    }));
    EXPECT_NEAR(levels->present[0][0], -40.0, 0.5);
    EXPECT_NEAR(levels->present[0][2], -40.0, 0.5) << "channel 4 left";
    EXPECT_NEAR(levels->present[1][1], -40.0, 0.5);
    EXPECT_LT(levels->median[1][2], -60.0);
    Dismiss();

    Click(El("btn-exit"));
    Turn();
    EXPECT_FALSE(View().IsAudioRunning());
    EXPECT_EQ(MonitorThreads(), 0);
}

// SDL keeps the text of its last error per thread, and frees it on its own only on threads it
// started. The monitor's thread, started again at each showing, meets an error at each start
// when its device is refused (the dummy driver has one device, held here): twenty starts leave
// nothing behind.
TEST_F(FullscreenView, MonitorThreadsWhoseDeviceIsRefusedLeaveNothingBehind)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::atomic<int> opened = 0;
    Seams().MonitorOutputs = [&opened, outputs = SdlMonitorOutputs(Settings())](int channels, int rate) {
        std::unique_ptr<IMonitorOutput> output = outputs(channels, rate);
        ++opened;
        return output;
    };
    const auto source = StartTestSource({"-n", "cam a", "--width", "64", "--height", "36", "--fps", "25", "--audio"});
    const std::string cam = source->WaitForLine("ready ", 60s).substr(6);
    VevizerorSettings settings = Multiview(5, {cam});
    settings.AudioSource = cam;
    StartWith(settings);
    ASSERT_TRUE(TurnUntil([&] { return opened > 0; }));
    Click(El("btn-exit"));
    Turn();

    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    const SDL_AudioDeviceID held = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    ASSERT_NE(held, 0u) << SDL_GetError();
    CLogLines log;
    // Each click on OVERVIEW is made on purpose, a while after the one before, not as the next
    // click of a double click (which a switch of screens drops).
    for (int start = 1; start <= 20; ++start)
    {
        const int before = opened;
        ShowSlot(0);
        ASSERT_TRUE(View().IsAudioRunning());
        ASSERT_TRUE(TurnUntil([&] { return opened > before; })) << "start " << start;
        PushClickOn(Window(), El("btn-exit"));
        Turn(2);
        ASSERT_EQ(MonitorThreads(), 0) << "start " << start;
    }
    SDL_CloseAudioDevice(held);
    EXPECT_GE(log.LinesWith("Audio device already open").size(), 20u);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leak report above names what was left";
#endif
}

}  // namespace
}  // namespace multiviewer
