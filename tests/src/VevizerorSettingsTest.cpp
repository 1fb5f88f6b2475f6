/*
 * These tests pin down VevizerorSettings, the record behind one multiview slot, and its per-cell
 * SourceSettings. They cover default values, the source count per layout, the != operator that
 * compares only the fields named as needing recomposition, SourceSettings equality, and the
 * Recording handle. Copies of a record share one recording state through that handle, so a copy
 * carries the live recorder state. Freshly built records get their own state.
 */
#include "VevizerorSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using multiviewer::RecordingState;
using multiviewer::SourceSettings;
using multiviewer::VevizerorSettings;

// A default record is layout 0 with 16 sources. Its numeric defaults are pinned as they stand.
TEST(VevizerorSettings, DefaultRecord)
{
    const VevizerorSettings record;
    EXPECT_EQ(record.Layout, 0);
    EXPECT_EQ(record.id, -1);
    EXPECT_EQ(record.RenderDevice, -1);
    EXPECT_EQ(record.NdiMode, 1);
    EXPECT_EQ(record.VevizerorResolution, 13);
    EXPECT_EQ(record.PendingSynchronizedRecorders, -1);
    EXPECT_FALSE(record.SynchronizedRecording || record.ShowAnalytics || record.NdiOutput);
    EXPECT_TRUE(record.Name.empty() && record.RecordingDirectory.empty() && record.AudioSource.empty());
    ASSERT_EQ(record.Sources.size(), 16u);
    for (const SourceSettings& source : record.Sources)
    {
        EXPECT_TRUE(source.SourceName.empty());
        // Recording is dereferenced directly, so every default source has a recording state: Idle,
        // with no process.
        EXPECT_EQ(source.Recording->State, RecordingState::Idle);
        EXPECT_EQ(source.Recording->PreviousState, RecordingState::Idle);
        EXPECT_EQ(source.Recording->Process, nullptr);
        EXPECT_EQ(source.AudioChannelCount, 0);
        // The default audio mix takes channels 1 and 2.
        EXPECT_EQ(source.AudioMixLeft, 1u);
        EXPECT_EQ(source.AudioMixRight, 2u);
        EXPECT_FALSE(source.ShowAudioMeter || source.ShowSourceName || source.ShowTallyIndicator ||
                     source.SelectedForSynchronizedRecording);
    }
}

// The source count per layout matches CellCount: 10, 4, 9, 16 and 1, with none for an unknown
// layout 7.
TEST(VevizerorSettings, SourceCountFollowsLayout)
{
    for (auto [layout, count] : std::vector<std::pair<int, size_t>>{{1, 10}, {2, 4}, {3, 9}, {4, 16}, {5, 1}, {7, 0}})
        EXPECT_EQ(VevizerorSettings(layout).Sources.size(), count) << "layout " << layout;
}

// The six-argument order is source name, custom source name, custom audio source name, then the
// audio meter, source name and tally flags. ReceiveNameOverride is never set by the constructor.
TEST(SourceSettings, ConstructorArguments)
{
    const SourceSettings full("PC (cam)", "Cam", "PC (mic)", true, false, true);
    EXPECT_EQ(full.SourceName, "PC (cam)");
    EXPECT_EQ(full.CustomSourceName, "Cam");
    EXPECT_EQ(full.CustomAudioSourceName, "PC (mic)");
    EXPECT_TRUE(full.ShowAudioMeter);
    EXPECT_FALSE(full.ShowSourceName);
    EXPECT_TRUE(full.ShowTallyIndicator);
    EXPECT_TRUE(full.ReceiveNameOverride.empty());

    const SourceSettings nameOnly("PC (cam)");
    EXPECT_EQ(nameOnly.SourceName, "PC (cam)");
    EXPECT_TRUE(nameOnly.CustomSourceName.empty() && nameOnly.CustomAudioSourceName.empty());
    EXPECT_FALSE(nameOnly.ShowAudioMeter || nameOnly.ShowSourceName || nameOnly.ShowTallyIndicator);
}

// Each change is applied to a copy of a populated record; only the fields that decide whether a
// slot is composed anew may make the two differ.
TEST(VevizerorSettings, InequalityComparesOnlyRecompositionFields)
{
    // Layout 2 gives four sources. Sources 2 and 3 stay default, so they can be changed
    // individually.
    VevizerorSettings base(2);
    base.Name = "Studio";
    base.Sources[0] = SourceSettings("PC (a)", "A", "PC (mic)", true, true, true);
    base.Sources[1] = SourceSettings("CLOCK 24h");

    using Change = std::function<void(VevizerorSettings&)>;
    // Every change below must make the records unequal: layout, resolution, NDI mode, name, source
    // count, and a source's SourceName or CustomAudioSourceName.
    const std::vector<std::pair<std::string, Change>> differing = {
        {"Layout", [](VevizerorSettings& r) { r.Layout = 3; }},
        {"VevizerorResolution", [](VevizerorSettings& r) { r.VevizerorResolution = 15; }},
        {"NdiMode", [](VevizerorSettings& r) { r.NdiMode = 0; }},
        {"Name", [](VevizerorSettings& r) { r.Name = "Studio 2"; }},
        {"source count", [](VevizerorSettings& r) { r.Sources.pop_back(); }},
        {"SourceName", [](VevizerorSettings& r) { r.Sources[3].SourceName = "PC (b)"; }},
        {"CustomAudioSourceName", [](VevizerorSettings& r) { r.Sources[2].CustomAudioSourceName = "PC (c)"; }},
    };
    // Every change below must leave the records equal: ids, outputs, recording and audio settings,
    // per-source labels, flags and audio mix.
    const std::vector<std::pair<std::string, Change>> equal = {
        {"id", [](VevizerorSettings& r) { r.id = 4; }},
        {"RenderDevice", [](VevizerorSettings& r) { r.RenderDevice = 1; }},
        {"RecordingDirectory", [](VevizerorSettings& r) { r.RecordingDirectory = "/rec"; }},
        {"SynchronizedRecording", [](VevizerorSettings& r) { r.SynchronizedRecording = true; }},
        {"ShowAnalytics", [](VevizerorSettings& r) { r.ShowAnalytics = true; }},
        {"NdiOutput", [](VevizerorSettings& r) { r.NdiOutput = true; }},
        {"AudioSource", [](VevizerorSettings& r) { r.AudioSource = "PC (a)"; }},
        {"PendingSynchronizedRecorders", [](VevizerorSettings& r) { r.PendingSynchronizedRecorders = 2; }},
        {"CustomSourceName", [](VevizerorSettings& r) { r.Sources[0].CustomSourceName = "B"; }},
        {"ReceiveNameOverride", [](VevizerorSettings& r) { r.Sources[0].ReceiveNameOverride = "override"; }},
        {"ShowAudioMeter", [](VevizerorSettings& r) { r.Sources[0].ShowAudioMeter = false; }},
        {"ShowSourceName", [](VevizerorSettings& r) { r.Sources[0].ShowSourceName = false; }},
        {"ShowTallyIndicator", [](VevizerorSettings& r) { r.Sources[0].ShowTallyIndicator = false; }},
        {"SelectedForSynchronizedRecording",
         [](VevizerorSettings& r) { r.Sources[0].SelectedForSynchronizedRecording = true; }},
        {"AudioChannelCount", [](VevizerorSettings& r) { r.Sources[0].AudioChannelCount = 8; }},
        {"AudioMix", [](VevizerorSettings& r) { r.Sources[0].AudioMixLeft = r.Sources[0].AudioMixRight = 4; }},
    };
    // An unchanged copy compares equal.
    EXPECT_FALSE(base != VevizerorSettings(base));
    for (const auto& [field, change] : differing)
    {
        VevizerorSettings changed = base;
        change(changed);
        EXPECT_TRUE(base != changed) << field;
        // Checked in both directions so that != is symmetric for each differing field.
        EXPECT_TRUE(changed != base) << field;
    }
    for (const auto& [field, change] : equal)
    {
        VevizerorSettings changed = base;
        change(changed);
        EXPECT_FALSE(base != changed) << field;
    }
}

// Equality compares SourceName case-sensitively and CustomAudioSourceName, and ignores the custom
// label and flags. "M" against an empty audio name differs.
TEST(SourceSettings, EqualityIgnoresLabelAndFlags)
{
    EXPECT_TRUE(SourceSettings("A", "x", "M", true, true, true) == SourceSettings("A", "y", "M"));
    EXPECT_FALSE(SourceSettings("A") == SourceSettings("a"));
    EXPECT_FALSE(SourceSettings("A", "", "M") == SourceSettings("A"));
}

// A view edits a copy of the live record; the recorder state it carries back must be the live
// one, whatever happened to the recorder in the meantime.
TEST(SourceSettings, CopiesShareTheLiveRecordingState)
{
    VevizerorSettings live(2);
    const VevizerorSettings staleCopy = live;

    // Writes through the live handle are visible in the copy made before them, because both share
    // one state object.
    live.Sources[0].Recording->State = RecordingState::Recording;
    live.Sources[0].Recording->FirstTimecode = 1234;
    EXPECT_EQ(staleCopy.Sources[0].Recording->State, RecordingState::Recording);

    live = staleCopy;  // handing back the stale copy keeps the running recorder
    EXPECT_EQ(live.Sources[0].Recording->State, RecordingState::Recording);
    EXPECT_EQ(live.Sources[0].Recording->FirstTimecode, 1234);

    // Reset returns the shared state to Idle, and later copies of staleCopy see that Idle state.
    live.Sources[0].Recording->Reset();  // the recorder ended
    const VevizerorSettings handedBack = staleCopy;
    EXPECT_EQ(handedBack.Sources[0].Recording->State, RecordingState::Idle);

    // Distinct cells and freshly made records never share.
    EXPECT_FALSE(live.Sources[0].Recording.SharesStateWith(live.Sources[1].Recording));
    // A newly constructed record never shares state with an existing one.
    EXPECT_FALSE(VevizerorSettings(2).Sources[0].Recording.SharesStateWith(live.Sources[0].Recording));
}
