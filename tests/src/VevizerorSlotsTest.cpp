#include <gtest/gtest.h>

#include "FileText.h"
#include "Settings.h"
#include "TempFolder.h"
#include "VevizerorSlots.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace multiviewer
{
namespace
{

// A compositor that never starts its threads, so slots can be exercised without sources; it
// counts the starts it was asked for.
class CStartCountingCompositor : public CMultiTransmitter
{
public:
    using CMultiTransmitter::CMultiTransmitter;
    void Start() override { ++Starts; }
    int Starts = 0;
};

VevizerorSettings Record(int layout, const std::string& name = "studio", const std::string& firstSource = "CAM 1")
{
    VevizerorSettings record(layout);
    record.Name = name;
    record.Sources[0].SourceName = firstSource;
    return record;
}

class Slots : public ::testing::Test
{
protected:
    Slots()
        : m_settings(m_folder.Path()),
          m_slots(m_settings, [this](int slot, VevizerorSettings& live, const std::string& name) {
              m_made.push_back({slot, name, &live});
              return std::make_unique<CStartCountingCompositor>(&live, name);
          })
    {}

    struct Made
    {
        int slot;
        std::string name;
        VevizerorSettings* live;
    };

    CStartCountingCompositor* Compositor(int slot) { return static_cast<CStartCountingCompositor*>(m_slots.GetTransmitter(slot)); }
    nlohmann::json SavedSlot(int slot) const
    {
        return nlohmann::json::parse(ReadTextFile(m_folder.File("settings.json")))["Vevizerors"][slot];
    }

    CTempFolder m_folder;
    CSettings m_settings;
    std::vector<Made> m_made;
    CVevizerorSlots m_slots;
};

struct ApplyCase
{
    const char* name;
    bool compositorBefore;
    VevizerorSettings record;
    bool expectCompositor;
    bool expectNew;  // a compositor made (and started) by this call
};

void PrintTo(const ApplyCase& apply, std::ostream* out)
{
    *out << apply.name;
}

class SlotApply : public Slots, public ::testing::WithParamInterface<ApplyCase>
{};

// The slot starts as Record(2) with or without a compositor, then gets the case's record.
TEST_P(SlotApply, KeepsUpdatesRecreatesOrDeletesTheCompositor)
{
    const ApplyCase& apply = GetParam();
    m_settings.Vevizerors[1] = Record(2);
    if (apply.compositorBefore)
        m_slots.ApplyVevizeror(1, VevizerorSettings(0));
    CMultiTransmitter* before = m_slots.GetTransmitter(1);
    const size_t madeBefore = m_made.size();

    EXPECT_EQ(m_slots.SetVevizeror(1, apply.record), apply.expectNew);
    EXPECT_EQ(m_slots.GetTransmitter(1) != nullptr, apply.expectCompositor);
    EXPECT_EQ(m_made.size() - madeBefore, apply.expectNew ? 1u : 0u);
    if (apply.expectNew)
    {
        EXPECT_EQ(Compositor(1)->Starts, 1);
        EXPECT_EQ(m_made.back().live, &m_settings.Vevizerors[1]);
    }
    else if (apply.expectCompositor)
    {
        EXPECT_EQ(m_slots.GetTransmitter(1), before);
    }
}

VevizerorSettings WithOutputFlagsAndAudio()
{
    VevizerorSettings record = Record(2);
    record.NdiOutput = true;
    record.Sources[0].ShowTallyIndicator = true;
    record.AudioSource = "CAM 1";
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SlotApply,
    ::testing::Values(ApplyCase{"EmptiedSlotLosesItsCompositor", true, VevizerorSettings(0), false, false},
                      ApplyCase{"EmptySlotStaysEmpty", false, VevizerorSettings(0), false, false},
                      ApplyCase{"SlotWithoutCompositorGetsOne", false, Record(2), true, true},
                      ApplyCase{"SameRecordKeepsTheCompositor", true, Record(2), true, false},
                      ApplyCase{"OutputFlagsAndAudioKeepTheCompositor", true, WithOutputFlagsAndAudio(), true, false},
                      ApplyCase{"OtherLayoutRecreates", true, Record(3), true, true},
                      ApplyCase{"OtherSourceRecreates", true, Record(2, "studio", "CAM 9"), true, true},
                      ApplyCase{"OtherNameRecreates", true, Record(2, "gallery"), true, true}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return info.param.name; });

TEST_F(Slots, NamesSlotsThatHaveNoName)
{
    EXPECT_TRUE(m_slots.SetVevizeror(2, Record(2, "")));
    EXPECT_EQ(m_settings.Vevizerors[2].Name, "multiviewer 3");
    EXPECT_EQ(SavedSlot(2)["Name"], "multiviewer 3");

    // A record read from a file without a name keeps it empty; its compositor is named after the slot.
    m_settings.Vevizerors[4] = Record(1, "");
    m_slots.StartAll();
    ASSERT_NE(m_slots.GetTransmitter(4), nullptr);
    EXPECT_EQ(m_made.back().slot, 4);
    EXPECT_EQ(m_made.back().name, "4");
}

// A new layout keeps the overlay flags of the cells both layouts have, in memory and in the
// file written by that same change.
TEST_F(Slots, NewLayoutKeepsTheCellsOverlayFlags)
{
    VevizerorSettings quad = Record(2);
    quad.Sources[1].ShowAudioMeter = true;
    quad.Sources[3].ShowTallyIndicator = true;
    m_slots.SetVevizeror(0, quad);

    VevizerorSettings nine = Record(3);  // nine cells, every flag off
    EXPECT_TRUE(m_slots.SetVevizeror(0, nine));
    const VevizerorSettings& live = m_settings.Vevizerors[0];
    EXPECT_TRUE(live.Sources[1].ShowAudioMeter);
    EXPECT_TRUE(live.Sources[3].ShowTallyIndicator);
    EXPECT_FALSE(live.Sources[4].ShowTallyIndicator);
    EXPECT_EQ(SavedSlot(0)["Sources"][1]["ShowAudioMeter"], true);
    EXPECT_EQ(SavedSlot(0)["Sources"][3]["ShowTallyIndicator"], true);

    // Through an empty slot first, the record's own flags stand.
    m_slots.SetVevizeror(0, VevizerorSettings(0));
    m_slots.SetVevizeror(0, Record(2));
    EXPECT_FALSE(m_settings.Vevizerors[0].Sources[1].ShowAudioMeter);
}

// A record made before a recorder started, or a record from a file, must not drop the running
// recorder of a cell that still shows the same source; a cell with another source gets its own.
TEST_F(Slots, ReplacedRecordKeepsRunningRecordersOfUnchangedCells)
{
    m_slots.SetVevizeror(0, Record(2));
    VevizerorSettings copyBeforeStart = m_settings.Vevizerors[0];
    const VevizerorSettings fromFile = Record(2);
    m_settings.Vevizerors[0].Sources[0].Recording->State = RecordingState::Recording;
    m_settings.Vevizerors[0].Sources[1].SourceName = "CAM 2";

    copyBeforeStart.Sources[1].SourceName = "CAM 2";
    copyBeforeStart.Sources[1].ShowSourceName = true;
    m_slots.SetVevizeror(0, copyBeforeStart);
    EXPECT_EQ(m_settings.Vevizerors[0].Sources[0].Recording->State, RecordingState::Recording);

    VevizerorSettings other = fromFile;
    other.Sources[1].SourceName = "CAM 2";
    m_slots.SetVevizeror(0, other);
    EXPECT_EQ(m_settings.Vevizerors[0].Sources[0].Recording->State, RecordingState::Recording);

    m_slots.SetVevizeror(0, Record(2, "studio", "CAM 7"));
    EXPECT_EQ(m_settings.Vevizerors[0].Sources[0].Recording->State, RecordingState::Idle);
}

TEST_F(Slots, StartMissingFillsOnlyTheSlotsWithoutCompositor)
{
    m_settings.Vevizerors[0] = Record(2);
    m_settings.Vevizerors[3] = Record(1);
    m_slots.ApplyVevizeror(0, VevizerorSettings(0));
    CMultiTransmitter* first = m_slots.GetTransmitter(0);
    m_slots.StartMissing();
    EXPECT_EQ(m_slots.GetTransmitter(0), first);
    EXPECT_NE(m_slots.GetTransmitter(3), nullptr);
    EXPECT_EQ(m_slots.GetTransmitter(1), nullptr);
    m_slots.DestroyTransmitters();
    for (int slot = 0; slot < CVevizerorSlots::kSlotCount; ++slot)
        EXPECT_EQ(m_slots.GetTransmitter(slot), nullptr);
}

}  // namespace
}  // namespace multiviewer
