// A card's recording controls with real recorders (the stand-in on PATH) of test sources: the
// synchronized start and stop through the card's buttons and the dialog, the status line, a
// restart that keeps the recordings, and a recorder that dies.
#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "NdiTestSupport.h"
#include "OverviewFixture.h"
#include "RecorderOnPath.h"
#include "TempFolder.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;

class OverviewRecorders : public Overview
{
protected:
    // Slot 1 shows four test sources and records synchronized into a folder of its own.
    void StartWithFourSources()
    {
        m_sources = StartTestSource({"-n", "cam a", "-n", "cam b", "-n", "cam c", "-n", "cam d", "--width", "64",
                                     "--height", "16", "--fps", "10"});
        NameSlot(1, "Studio", 2);
        VevizerorSettings& slot = Settings().Vevizerors[1];
        for (int i = 0; i < 4; ++i)
            slot.Sources[i].SourceName = m_sources->WaitForLine("ready ", 60s).substr(6);
        slot.RecordingDirectory = m_recordings.Path();
        slot.SynchronizedRecording = true;
        StartShown();
    }

    RecordingState State(int source) { return App().GetVevizerorSettings(1).Sources[source].Recording->State; }
    bool Selected(RecordingState state) { return State(1) == state && State(2) == state; }
    // Turns until both selected sources are in the state, and one more, so that every view has
    // seen the last change.
    bool TurnUntilSelected(RecordingState state)
    {
        const bool reached = TurnUntil([&] { return Selected(state); });
        Turn();
        return reached;
    }

    bool Hidden(const char* className) { return Part(1, className)->IsClassSet("hidden"); }
    bool Blinks(const char* className) { return Part(1, className)->GetFirstChild()->IsClassSet("btn-blink"); }
    std::string Status() { return Hidden("mv-recording-status") ? "" : Part(1, "mv-recording-status")->GetInnerRML(); }

    // Opens the dialog from the card's record button, selects sources 1 and 2 unless they are
    // selected already, and starts.
    void StartSynchronized()
    {
        ClickOn(Part(1, "btn-synchronized-record"));
        Turn(2);
        Rml::Element* dialog = View()->GetElementById("modal-synchronized-recording");
        ASSERT_FALSE(dialog->IsClassSet("hidden"));
        Rml::ElementList switches;
        View()->GetElementById("source-list")->GetElementsByTagName(switches, "switch");
        ASSERT_EQ(switches.size(), 4u);
        for (int source : {1, 2})
        {
            if (!switches[source]->IsClassSet("on"))
            {
                ClickOn(switches[source]);
                Turn();
            }
        }
        ClickOn("btn-start-synchronized-recording");
        Turn();
    }

    CTempFolder m_recordings;

private:
    CRecorderOnPath m_recorder;
    std::unique_ptr<ndi_test::ToolProcess> m_sources;
};

// Two of four sources start together: the record button blinks from the launch (the recorders
// stay launched until the test opens their gate) until both record, then the stop button and
// "Recording 2 sources" show; a restart of the multiview keeps the recorders; the stop button
// ends both, two files are written and the card is idle again.
TEST_F(OverviewRecorders, SynchronizedStartAndStopFromTheCard)
{
    const CRecorderGate startGate;
    const CScopedRecorderFaults faults("start-gate=" + startGate.Path());
    StartWithFourSources();
    EXPECT_FALSE(Hidden("btn-synchronized-record"));
    EXPECT_TRUE(Hidden("btn-synchronized-record-stop"));
    EXPECT_EQ(Status(), "");

    StartSynchronized();
    ASSERT_TRUE(Selected(RecordingState::Launched));
    EXPECT_TRUE(Blinks("btn-synchronized-record")) << "from the launch on";
    EXPECT_FALSE(Hidden("btn-synchronized-record"));
    EXPECT_TRUE(Hidden("btn-synchronized-record-stop"));

    startGate.Open();
    ASSERT_TRUE(TurnUntilSelected(RecordingState::Recording));
    EXPECT_TRUE(Hidden("btn-synchronized-record"));
    EXPECT_FALSE(Hidden("btn-synchronized-record-stop"));
    EXPECT_FALSE(Blinks("btn-synchronized-record-stop"));
    EXPECT_EQ(Status(), "Recording 2 sources");
    SaveArtefact(Grab(), "overview-recording-card.png");

    const int made = CompositorsMade(1);
    const process::Process* recorder = App().GetVevizerorSettings(1).Sources[1].Recording->Process;
    ClickOn(Part(1, "btn-refresh"));
    Turn(3);
    EXPECT_EQ(CompositorsMade(1), made + 1);
    EXPECT_TRUE(Selected(RecordingState::Recording)) << "the restart keeps the recordings";
    EXPECT_EQ(App().GetVevizerorSettings(1).Sources[1].Recording->Process, recorder);
    EXPECT_EQ(Status(), "Recording 2 sources");

    ClickOn(Part(1, "btn-synchronized-record-stop"));
    ASSERT_TRUE(TurnUntilSelected(RecordingState::Idle));
    EXPECT_FALSE(Hidden("btn-synchronized-record"));
    EXPECT_TRUE(Hidden("btn-synchronized-record-stop"));
    EXPECT_FALSE(Blinks("btn-synchronized-record"));
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(FilesStartingWith(m_recordings.Path(), "qxmv_iso_Studio_1_"), 1);
    EXPECT_EQ(FilesStartingWith(m_recordings.Path(), "qxmv_iso_Studio_2_"), 1);
    EXPECT_EQ(FilesStartingWith(m_recordings.Path(), ""), 2);
}

// Recorders that die while recording (once the test opens their gate) leave the card as it was
// before the start. The overview adds no message of its own: the one box is the full-screen
// view's report, which tells of every slot's failed recorders even while the overview is in front.
TEST_F(OverviewRecorders, RecordersThatDieRestoreTheButtons)
{
    const CRecorderGate dieGate;
    const CScopedRecorderFaults faults("die-at-gate=" + dieGate.Path());
    StartWithFourSources();
    StartSynchronized();
    ASSERT_TRUE(TurnUntilSelected(RecordingState::Recording));
    EXPECT_FALSE(Hidden("btn-synchronized-record-stop"));
    dieGate.Open();
    ASSERT_TRUE(TurnUntilSelected(RecordingState::Idle));
    EXPECT_FALSE(Hidden("btn-synchronized-record"));
    EXPECT_TRUE(Hidden("btn-synchronized-record-stop"));
    EXPECT_FALSE(Blinks("btn-synchronized-record"));
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(BoxMessage().rfind("Recording terminated unexpectedly:\n", 0), 0u) << BoxMessage();
}

}  // namespace
}  // namespace multiviewer
