// What an overview card shows of its multiview's recordings: the synchronized buttons for each
// mix of selected sources' states, and the status line's count and wording.
#include <gtest/gtest.h>

#include <vector>

#include "VevizerorSettings.h"
#include "ViewOverviewRecording.h"

namespace multiviewer
{
namespace
{

using S = RecordingState;

// One source's selection for synchronized recording, and its recording state.
struct Cell
{
    bool selected;
    S state;
};

// Cell i sets source i's name to "CAM i+1", its selection and its recording state; sources past
// the cells keep their defaults.
VevizerorSettings Multiview(const std::vector<Cell>& cells, bool synchronized = true, const char* directory = "/rec")
{
    VevizerorSettings settings(2);
    settings.SynchronizedRecording = synchronized;
    settings.RecordingDirectory = directory;
    for (size_t i = 0; i < cells.size(); ++i)
    {
        settings.Sources[i].SourceName = "CAM " + std::to_string(i + 1);
        settings.Sources[i].SelectedForSynchronizedRecording = cells[i].selected;
        settings.Sources[i].Recording->State = cells[i].state;
    }
    return settings;
}

// The summary's callback is a no-op here, so its three arguments are ignored; only the returned
// summary feeds the button decision.
SynchronizedButtons Decide(const VevizerorSettings& settings)
{
    return DecideSynchronizedButtons(settings, SummarizeSynchronizedRecording(settings, [](bool, bool, int) {}));
}

TEST(OverviewRecording, SynchronizedButtonsFollowTheSelectedSources)
{
    struct Case
    {
        const char* what;
        std::vector<Cell> cells;
        bool record, stop, blink;
    };
    // Only selected sources matter: an unselected source that is recording still leaves Record
    // shown. The cases expect Blink when a selected source is Ready, Launched or Stopping.
    // Recording with a Ready source shows Record, while Recording with a Stopping source shows
    // Stop.
    const Case cases[] = {
        {"nothing selected, one records on its own", {{false, S::Recording}, {false, S::Idle}}, true, false, false},
        {"selected: one records, one idle", {{true, S::Recording}, {true, S::Idle}}, false, true, false},
        {"selected: all record", {{true, S::Recording}, {true, S::Recording}}, false, true, false},
        {"selected: one ready for the common start", {{true, S::Ready}, {true, S::Idle}}, true, false, true},
        {"selected: one launched", {{true, S::Launched}, {false, S::Idle}}, true, false, true},
        {"selected: one records, one still starting", {{true, S::Recording}, {true, S::Ready}}, true, false, true},
        {"selected: one records, one stopping", {{true, S::Recording}, {true, S::Stopping}}, false, true, true},
        {"selected: all idle", {{true, S::Idle}, {true, S::Idle}}, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SynchronizedButtons buttons = Decide(Multiview(c.cells));
        EXPECT_EQ(buttons.RecordShown, c.record);
        EXPECT_EQ(buttons.StopShown, c.stop);
        EXPECT_EQ(buttons.Blink, c.blink);
    }
}

TEST(OverviewRecording, NoSynchronizedRecordingHidesBothButtonsAndNoDirectoryTheRecordButton)
{
    for (const std::vector<Cell>& cells :
         {std::vector<Cell>{{true, S::Recording}, {true, S::Idle}}, std::vector<Cell>{{true, S::Idle}}})
    {
        const SynchronizedButtons off = Decide(Multiview(cells, false));
        EXPECT_FALSE(off.RecordShown);
        EXPECT_FALSE(off.StopShown);
    }
    // An empty recording directory hides the Record button.
    EXPECT_FALSE(Decide(Multiview({{true, S::Idle}}, true, "")).RecordShown);
    // The stop button needs no directory: a recording under way can always be stopped.
    EXPECT_TRUE(Decide(Multiview({{true, S::Recording}}, true, "")).StopShown);
}

TEST(OverviewRecording, StatusLineCountsEveryRecordingSource)
{
    // Only the two Recording sources count, selected or not; Ready and Stopping are not counted.
    const VevizerorSettings settings =
        Multiview({{false, S::Recording}, {true, S::Recording}, {true, S::Ready}, {false, S::Stopping}});
    EXPECT_EQ(CountRecordingSources(settings), 2);
    EXPECT_EQ(CountRecordingSources(Multiview({})), 0);
    // One source takes the singular "source"; two or more take "sources".
    EXPECT_EQ(RecordingStatusText(1), "Recording 1 source");
    EXPECT_EQ(RecordingStatusText(2), "Recording 2 sources");
    EXPECT_EQ(RecordingStatusText(3), "Recording 3 sources");
}

}  // namespace
}  // namespace multiviewer
