// The synchronized-recording dialog in a host view, in the application's window on a private X
// server: the list it shows, the selection it keeps, and real recordings of test sources by the
// stand-in recorder, started together and stopped.
#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>
#include <Rml/ElementFormControl.h>
#include <Rml/ElementText.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "App.h"
#include "DialogFixture.h"
#include "NdiTestSupport.h"
#include "RecorderOnPath.h"
#include "RecordingHandler.h"
#include "TempFolder.h"
#include "VevizerorSettings.h"

#include <process/Process.h>

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;

class SynchronizedRecordingDialog : public CDialogTest
{
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        StartHost();
    }

    Rml::Element* Dialog() { return Element("modal-synchronized-recording"); }
    bool DialogOpen() { return !Dialog()->IsClassSet("hidden"); }
    Rml::ElementList Switches()
    {
        Rml::ElementList switches;
        Element("source-list")->GetElementsByTagName(switches, "switch");
        return switches;
    }
    std::vector<std::string> ListedNames()
    {
        Rml::ElementList names;
        Element("source-list")->GetElementsByClassName(names, "source-name");
        std::vector<std::string> texts;
        for (Rml::Element* name : names)
        {
            auto* text = dynamic_cast<Rml::ElementText*>(name->GetFirstChild());
            texts.push_back(name->GetNumChildren() == 1 && text ? text->GetText() : "<markup>");
        }
        return texts;
    }
    // Stores the record in slot 1 and clicks its record button.
    void Open(const VevizerorSettings& settings)
    {
        App().SetVevizeror(1, settings);
        OpenSlot(1);
    }
    // The dialog opened and drawn, as a user sees it before the next click.
    void OpenSlot(int slot)
    {
        OfClass("btn-synchronized-record").at(slot)->Click();
        Turn();
    }
    VevizerorSettings& Stored() { return Slot(1); }
};

// The dialog lists the real sources under their shown names, each switch carrying its source's
// index; few sources in the overview make a low dialog, many or the full-screen view a high one.
TEST_F(SynchronizedRecordingDialog, ListsRealSourcesByIndexInALowOrHighDialog)
{
    const struct
    {
        std::vector<std::string> names;
        bool fullscreen;
        std::vector<int> switchSources;
        std::vector<std::string> listed;
        const char* size;
    } cases[] = {
        {{"", "A", "CLOCK 12h", "B", "C", "D"}, false, {1, 3, 4, 5}, {"A", "B", "C", "D"}, "low"},
        {{"A", "B", "C", "D", "", "E"}, false, {0, 1, 2, 3, 5}, {"A", "B", "C", "D", "E"}, "high"},
        {{"A", "CLOCK 24h"}, true, {0}, {"A"}, "high"},
        {{"<b>A & B</b>"}, false, {0}, {"<b>A & B</b>"}, "low"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.names.front());
        Host().SetFullscreen(c.fullscreen);
        Open(Multiview(3, c.names));
        ASSERT_TRUE(DialogOpen());
        EXPECT_TRUE(Dialog()->IsClassSet(c.size));
        EXPECT_FALSE(Dialog()->IsClassSet(std::string(c.size) == "low" ? "high" : "low"));
        std::vector<int> switchSources;
        for (Rml::Element* toggle : Switches())
            switchSources.push_back(toggle->GetAttribute<int>("data-source", -1));
        EXPECT_EQ(switchSources, c.switchSources);
        EXPECT_EQ(ListedNames(), c.listed);
        HideDialogs();
    }

    VevizerorSettings custom = Multiview(2, {"A", "B"});
    custom.Sources[1].CustomSourceName = "Wide";
    Open(custom);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A", "Wide"}));
}

// The switches select sources in the record; the start button is disabled while none is on.
TEST_F(SynchronizedRecordingDialog, SwitchesSelectSourcesAndEnableTheStart)
{
    VevizerorSettings settings = Multiview(2, {"A", "", "B", "C"});
    settings.Sources[2].SelectedForSynchronizedRecording = true;
    Open(settings);
    Rml::Element* start = Element("btn-start-synchronized-recording");
    EXPECT_FALSE(start->IsClassSet("disabled"));
    ASSERT_EQ(Switches().size(), 3u);
    EXPECT_TRUE(Switches()[1]->IsClassSet("on"));

    Click(Switches()[1]);
    EXPECT_FALSE(Stored().Sources[2].SelectedForSynchronizedRecording);
    EXPECT_TRUE(start->IsClassSet("disabled"));
    Click(Switches()[2]->GetParentNode());
    EXPECT_TRUE(Stored().Sources[3].SelectedForSynchronizedRecording) << "by its label";
    EXPECT_FALSE(start->IsClassSet("disabled"));

    // Reopened, the dialog shows the selection kept in the record.
    Element("modal")->SetClass("hidden", true);
    Dialog()->SetClass("hidden", true);
    OpenSlot(1);
    EXPECT_FALSE(Switches()[0]->IsClassSet("on"));
    EXPECT_FALSE(Switches()[1]->IsClassSet("on"));
    EXPECT_TRUE(Switches()[2]->IsClassSet("on"));
}

// A stop button stops no source that is idle or already stopping, nor one that is not selected.
TEST_F(SynchronizedRecordingDialog, StopLeavesIdleStoppingAndUnselectedSourcesAlone)
{
    VevizerorSettings settings = Multiview(2, {"A", "B", "C"});
    settings.Sources[0].SelectedForSynchronizedRecording = true;
    settings.Sources[1].SelectedForSynchronizedRecording = true;
    settings.Sources[1].Recording->State = RecordingState::Stopping;
    settings.Sources[2].Recording->State = RecordingState::Recording;
    App().SetVevizeror(1, settings);
    OfClass("btn-synchronized-record-stop").at(1)->Click();
    EXPECT_EQ(Host().Slot(), 1);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(Stored().Sources[0].Recording->State, RecordingState::Idle);
    EXPECT_EQ(Stored().Sources[1].Recording->State, RecordingState::Stopping);
    EXPECT_EQ(Stored().Sources[2].Recording->State, RecordingState::Recording);
    for (SourceSettings& source : Stored().Sources)
        source.Recording->State = RecordingState::Idle;
}

// Two selected sources of four start together through real recorders, with one common start,
// while neither the settings dialog's controls nor a second opening disturb them; the stop button
// ends the selected ones only. A selected source that already records on its own gets no second
// recorder, and the start of the others still comes.
TEST_F(SynchronizedRecordingDialog, StartsSelectedSourcesTogetherAndStopsThem)
{
    CRecorderOnPath recorder;
    CTempFolder recordings;
    const auto sources = StartTestSource(
        {"-n", "cam a", "-n", "cam b", "-n", "cam c", "-n", "cam d", "--width", "64", "--height", "16", "--fps", "10"});
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.push_back(sources->WaitForLine("ready ", 60s).substr(6));
    VevizerorSettings settings = Multiview(2, names);
    settings.RecordingDirectory = recordings.Path();
    settings.SynchronizedRecording = true;
    App().SetVevizeror(1, settings);
    const auto state = [&](int source) { return Stored().Sources[source].Recording->State.load(); };
    const auto process = [&](int source) { return Stored().Sources[source].Recording->Process; };
    CRecordingHandler& handler = *CRecordingHandler::Instance();
    handler.StartRecording(Stored().Sources[3], handler.MakeRecordingFileName(Stored(), 3, false), false);
    ASSERT_TRUE(TurnUntil([&] { return state(3) == RecordingState::Recording; }));
    process::Process* const aloneRecorder = process(3);

    OpenSlot(1);
    Click(Switches()[1]);
    Click(Switches()[2]);
    // Clicked on the element, so that no turn of the recording handler runs before the count is
    // read: the handler counts down as recorders become ready.
    Element("btn-start-synchronized-recording")->Click();
    EXPECT_FALSE(DialogOpen()) << "the start closes the dialog";
    EXPECT_EQ(Stored().PendingSynchronizedRecorders, 2);
    EXPECT_NE(process(1), nullptr);
    EXPECT_NE(process(2), nullptr);
    EXPECT_EQ(process(0), nullptr);
    OpenSlot(1);
    EXPECT_FALSE(DialogOpen()) << "opened while the start is under way";

    // The settings dialog meanwhile: its controls update or re-create the compositor, the
    // recorders go on; its synchronized switch is refused.
    OfClass("btn-menu").at(1)->Click();
    Turn();
    Click("btn-toggle-synchronized-recording");
    EXPECT_TRUE(Stored().SynchronizedRecording);
    EXPECT_TRUE(Stored().Sources[1].SelectedForSynchronizedRecording);
    dynamic_cast<Rml::ElementFormControl*>(Element("vevizeror-resolution"))->SetValue("5");
    Rml::ElementList tallies;
    Element("source-settings")->GetElementsByClassName(tallies, "check-tally");
    Click(tallies.at(1));
    Element("multiviewer-name")->SetAttribute("value", Rml::String("Studio renamed"));
    Rml::ElementList dismiss;
    Element("modal-edit-multiviewer")->GetElementsByClassName(dismiss, "dismiss-modal");
    Click(dismiss.at(0));
    EXPECT_EQ(Stored().Name, "Studio renamed");
    EXPECT_EQ(Stored().VevizerorResolution, 5);
    EXPECT_TRUE(Stored().Sources[1].ShowTallyIndicator);

    ASSERT_TRUE(TurnUntil([&] { return state(1) == RecordingState::Recording && state(2) == RecordingState::Recording; }));
    EXPECT_EQ(Stored().PendingSynchronizedRecorders, -1);
    EXPECT_EQ(process(3), aloneRecorder);

    OfClass("btn-synchronized-record-stop").at(1)->Click();
    EXPECT_EQ(state(1), RecordingState::Stopping);
    EXPECT_EQ(state(2), RecordingState::Stopping);
    EXPECT_EQ(state(3), RecordingState::Recording) << "not selected";
    ASSERT_TRUE(TurnUntil([&] { return state(1) == RecordingState::Idle && state(2) == RecordingState::Idle; }));
    EXPECT_EQ(FilesStartingWith(recordings.Path(), "qxmv_iso_Studio_1_"), 1);
    EXPECT_EQ(FilesStartingWith(recordings.Path(), "qxmv_iso_Studio_2_"), 1);

    // Now with the source that records on its own among the selected.
    OpenSlot(1);
    ASSERT_TRUE(DialogOpen());
    Click(Switches()[1]);
    Click(Switches()[2]);
    Click(Switches()[0]);
    Click(Switches()[3]);
    Element("btn-start-synchronized-recording")->Click();
    EXPECT_EQ(Stored().PendingSynchronizedRecorders, 2);
    EXPECT_EQ(process(3), aloneRecorder) << "launched again";
    ASSERT_TRUE(TurnUntil([&] { return state(0) == RecordingState::Recording; }));
    EXPECT_EQ(Stored().PendingSynchronizedRecorders, -1);
    EXPECT_EQ(state(3), RecordingState::Recording);
    EXPECT_EQ(process(3), aloneRecorder);

    OfClass("btn-synchronized-record-stop").at(1)->Click();
    ASSERT_TRUE(TurnUntil([&] { return state(0) == RecordingState::Idle && state(3) == RecordingState::Idle; }));
    EXPECT_EQ(state(1), RecordingState::Idle);
}

}  // namespace
}  // namespace multiviewer
