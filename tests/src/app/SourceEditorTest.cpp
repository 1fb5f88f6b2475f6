// The source editor in the application's own window, driven turn by turn with a user's input,
// listing sources that ndi-testsrc publishes.
#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>
#include <Rml/ElementText.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <process/Process.h>

#include "AppTest.h"
#include "FileText.h"
#include "LogLines.h"
#include "NdiFinder.h"
#include "NdiTestSupport.h"
#include "RecordingHandler.h"
#include "SdlInput.h"
#include "StringHelpers.h"
#include "TestCompositors.h"
#include "ViewEditVevizerorer.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;

// The application with the editor's helpers: sources published by ndi-testsrc, the editor's
// elements and state, and every compositor the application makes counted.
class SourceEditor : public CAppTest
{
protected:
    // Publishes the names; their full names ("HOST (name)") by name.
    void Publish(const std::vector<std::string>& names, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments = {"--width", "64", "--height", "36", "--fps", "10"};
        for (const std::string& name : names)
        {
            arguments.push_back("-n");
            arguments.push_back(name);
        }
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_sources.push_back(StartTestSource(arguments));
        for (const std::string& name : names)
        {
            const std::string ready = m_sources.back()->WaitForLine("ready ", 30s);
            ASSERT_FALSE(ready.empty()) << "ndi-testsrc did not publish " << name;
            m_full[name] = ready.substr(6);
        }
    }

    // Puts a multiview of the layout with these sources into the slot's live record.
    void SetSources(int slot, int layout, const std::vector<std::string>& sources)
    {
        VevizerorSettings& record = Settings().Vevizerors[static_cast<size_t>(slot)];
        record = VevizerorSettings(layout);
        record.Name = "multiview " + std::to_string(slot);
        for (size_t i = 0; i < sources.size(); ++i)
            record.Sources[i].SourceName = sources[i];
    }

    // Starts the application once discovery has every published source; counts compositors.
    void StartFound(CompositorFactory compositors = IdleCompositors())
    {
        Seams().MakeCompositor = [this, compositors](int slot, VevizerorSettings& live, const std::string& name) {
            ++m_compositorsMade;
            return compositors(slot, live, name);
        };
        Start();
        ASSERT_TRUE(TurnUntil([&] { return AllFound(); }));
    }

    bool AllFound() const
    {
        CNdiFinder* finder = CNdiFinder::Instance();
        std::shared_lock lock(finder->GetSourcesLock());
        return std::all_of(m_full.begin(), m_full.end(),
                           [&](const auto& published) { return finder->GetSources().contains(published.second); });
    }

    // The editor for the slot, in front.
    void OpenEditor(int slot)
    {
        App().EditVevizeror(slot);
        Turn();
        ASSERT_NE(Editor(), nullptr);
    }
    // A click, delivered; a button that leaves the editor needs a turn more.
    void Click(Rml::Element* element)
    {
        ASSERT_NE(element, nullptr);
        ClickOn(element);
        Turn();
    }

    CViewEditVevizerorer* Editor() { return dynamic_cast<CViewEditVevizerorer*>(App().GetCurrentView()); }
    Rml::Element* Element(const std::string& id) { return Editor()->GetElementById(id); }
    Rml::Element* Preview()
    {
        Rml::ElementList containers;
        Editor()->GetDocument()->GetElementsByClassName(containers, "aspect-item");
        return containers.empty() ? nullptr : containers.front();
    }
    Rml::Element* Cell(int index) { return Preview()->GetChild(index); }
    // The list entry whose radio holds the name.
    Rml::Element* Entry(const std::string& name)
    {
        Rml::Element* sources = Element("sources");
        for (int i = 0; i < sources->GetNumChildren(); ++i)
        {
            Rml::Element* entry = sources->GetChild(i);
            Rml::Element* radio = entry->GetFirstChild();
            if (radio && radio->GetAttribute<Rml::String>("value", "") == name)
                return entry;
        }
        return nullptr;
    }
    // The list as it reads: each entry's text, "hr" for the separator.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> listed;
        Rml::Element* sources = Element("sources");
        for (int i = 0; i < sources->GetNumChildren(); ++i)
        {
            Rml::Element* entry = sources->GetChild(i);
            if (entry->GetTagName() == "hr")
            {
                listed.push_back("hr");
                continue;
            }
            auto* text = entry->GetNumChildren() == 2 ? dynamic_cast<Rml::ElementText*>(entry->GetChild(1)) : nullptr;
            listed.push_back(text ? text->GetText() : "<" + entry->GetInnerRML() + ">");
        }
        return listed;
    }
    // The names of the entries marked as the selected cell's source.
    std::vector<std::string> Marked()
    {
        std::vector<std::string> marked;
        Rml::ElementList radios;
        Element("sources")->GetElementsByTagName(radios, "radio");
        for (Rml::Element* radio : radios)
        {
            if (radio->IsClassSet("on"))
                marked.push_back(radio->GetAttribute<Rml::String>("value", ""));
        }
        return marked;
    }
    // Indices of the preview's cells that carry a class.
    std::vector<int> CellsWith(const std::string& className)
    {
        std::vector<int> cells;
        for (int i = 0; i < Preview()->GetNumChildren(); ++i)
        {
            if (Cell(i)->IsClassSet(className))
                cells.push_back(i);
        }
        return cells;
    }
    nlohmann::json SavedCell(int slot, int cell)
    {
        return nlohmann::json::parse(ReadTextFile(SettingsFile()))["Vevizerors"][slot]["Sources"][cell];
    }
    std::string SettingsFile() { return Settings().PrefPath + "settings.json"; }
    void Shot(const std::string& name) { SaveArtefact(Grab(), "source-editor-" + name + ".png"); }

    std::vector<std::unique_ptr<ndi_test::ToolProcess>> m_sources;
    std::map<std::string, std::string> m_full;
    int m_compositorsMade = 0;
};

struct ListCase
{
    const char* typed;  // into the filter
    std::vector<std::string> listed;
};

// The list: the empty entry and the clocks first, the network's sources in byte order (narrowed
// by the filter, whatever its case), then after one separator the slot's own sources that are
// not listed yet, each once; never a multiview's retransmission. The selected cell's source is
// marked; a source that starts later is listed once refreshed.
TEST_F(SourceEditor, ListsEverySourceACellCanShow)
{
    Publish({"ZED", "b-cam", "A-CAM", "Cam 2", "MV_RETRANSMIT_0"});
    const std::string zed = m_full["ZED"], bcam = m_full["b-cam"], acam = m_full["A-CAM"], cam2 = m_full["Cam 2"];
    const std::string host = zed.substr(0, zed.rfind(" ("));
    std::string upperHost = host;
    ToUpper(upperHost);
    if (upperHost.find("CAM") != std::string::npos || upperHost.find("ZED") != std::string::npos)
        GTEST_SKIP() << "the host name " << host << " holds a filter";
    // Offline, on the same host: "OLD" sorts after "Cam 2" as x.
    const std::string old = host + " (OLD)";
    SetSources(0, 2, {cam2, old, old, "CLOCK 12h"});
    SetSources(1, 2, {zed, "", "CLOCK 24h", acam});
    StartFound();

    const ListCase cases[] = {
        {"", {"none", "CLOCK 12h", "CLOCK 24h", acam, cam2, zed, bcam, "hr", old}},
        {"cam", {"none", "CLOCK 12h", "CLOCK 24h", acam, cam2, bcam, "hr", old}},
        {"zed", {"none", "CLOCK 12h", "CLOCK 24h", zed, "hr", cam2, old}},
    };
    for (const ListCase& listCase : cases)
    {
        // Shown anew each time, with an empty filter; typed a key at a time.
        OpenEditor(0);
        Click(Element("source-name-filter"));
        Type(listCase.typed);
        Turn();
        EXPECT_EQ(Listed(), listCase.listed) << "filter \"" << listCase.typed << "\"";
        EXPECT_EQ(Marked(), std::vector<std::string>{cam2}) << "cell 0 shows Cam 2";
        Shot(std::string("list-") + (*listCase.typed ? listCase.typed : "all"));
    }
    Click(Cell(3));
    EXPECT_EQ(Marked(), std::vector<std::string>{"CLOCK 12h"});
    EXPECT_EQ(CellsWith("active"), std::vector<int>{3});

    // Every source of slot 1 is listed already: no separator.
    OpenEditor(1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"none", "CLOCK 12h", "CLOCK 24h", acam, cam2, zed, bcam}));
    Click(Cell(1));
    EXPECT_EQ(Marked(), std::vector<std::string>{""});

    Publish({"LATE"});
    ASSERT_TRUE(TurnUntil([&] { return AllFound(); }));
    EXPECT_EQ(Entry(m_full["LATE"]), nullptr) << "the list is a snapshot";
    Click(Element("btn-refresh"));
    EXPECT_NE(Entry(m_full["LATE"]), nullptr);
    EXPECT_EQ(Marked(), std::vector<std::string>{""}) << "the mark survives the refresh";
}

// Choosing the source a cell already shows starts the cell afresh in the copy (no label, no
// other audio source) but keeps its overlays; cancel leaves the stored settings and the running
// compositor alone, save keeps the compositor when nothing asks for a new one.
TEST_F(SourceEditor, ChoosingACellsOwnSourceAgainClearsItsNamesAndKeepsItsOverlays)
{
    Publish({"Cam 2"});
    const std::string cam2 = m_full["Cam 2"];
    SetSources(0, 2, {cam2, cam2});
    for (SourceSettings& source : Settings().Vevizerors[0].Sources)
    {
        source.ShowAudioMeter = source.ShowSourceName = source.ShowTallyIndicator = true;
        source.CustomSourceName = "Desk";
    }
    Settings().Vevizerors[0].Sources[1].CustomAudioSourceName = "MIC (desk)";
    Settings().Save();
    const std::string stored = ReadTextFile(SettingsFile());
    const auto expectChosenAfresh = [](const SourceSettings& source, const std::string& name) {
        EXPECT_EQ(source.SourceName, name);
        EXPECT_EQ(source.CustomSourceName, "");
        EXPECT_EQ(source.CustomAudioSourceName, "");
        EXPECT_TRUE(source.ShowAudioMeter && source.ShowSourceName && source.ShowTallyIndicator);
    };
    StartFound();
    EXPECT_EQ(m_compositorsMade, 1);

    OpenEditor(0);
    Click(Cell(1));
    Click(Entry(cam2));
    expectChosenAfresh(Editor()->GetSettings().Sources[1], cam2);
    EXPECT_EQ(Editor()->GetSettings().Sources[0].CustomSourceName, "Desk") << "another cell changed";
    Click(Element("btn-cancel"));
    Turn();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(ReadTextFile(SettingsFile()), stored);
    EXPECT_EQ(m_compositorsMade, 1);
    EXPECT_EQ(App().GetVevizerorSettings(0).Sources[1].CustomAudioSourceName, "MIC (desk)");

    // Cell 0 has no other audio source: the slot's compositor stays as it is.
    OpenEditor(0);
    Click(Entry(cam2));
    Click(Element("btn-save"));
    EXPECT_EQ(m_compositorsMade, 1) << "the compositor was made anew";
    expectChosenAfresh(App().GetVevizerorSettings(0).Sources[0], cam2);
    const nlohmann::json saved = SavedCell(0, 0);
    EXPECT_EQ(saved["CustomSourceName"], "");
    EXPECT_EQ(saved["ShowSourceName"], true);
    EXPECT_EQ(saved["ShowTallyIndicator"], true);
    EXPECT_EQ(saved["ShowAudioMeter"], true);
}

// What the editor's state is made of, to see that something changed nothing.
struct EditorState
{
    int selectedCell;
    std::vector<std::string> sources;  // name, label and audio source of each cell of the copy
    std::vector<int> activeCells;
    std::vector<std::string> marked;

    bool operator==(const EditorState&) const = default;
};

void PrintTo(const EditorState& state, std::ostream* out)
{
    *out << "cell " << state.selectedCell << ", " << state.sources.size() / 3 << " sources, "
         << state.activeCells.size() << " active, " << state.marked.size() << " marked";
}

// Cells and drops that name no cell of the copy, and drops of anything but a list entry, are
// ignored: nothing is written past the copy's cells and nothing is read through a missing entry.
TEST_F(SourceEditor, IgnoresCellsAndDropsThatNameNoCellOrNoSource)
{
    Publish({"CAM 1"});
    const std::string cam1 = m_full["CAM 1"];
    SetSources(0, 2, {cam1});
    StartFound();
    const auto state = [&] {
        EditorState now{Editor()->GetSelectedCell(), {}, CellsWith("active"), Marked()};
        for (const SourceSettings& source : Editor()->GetSettings().Sources)
            now.sources.insert(now.sources.end(), {source.SourceName, source.CustomSourceName, source.CustomAudioSourceName});
        return now;
    };
    const auto drop = [](Rml::Element* cell, Rml::Element* dragged) {
        Rml::Dictionary parameters;
        if (dragged)
            parameters["drag_element"] = static_cast<void*>(dragged);
        cell->DispatchEvent(Rml::EventId::Dragdrop, parameters);
    };
    // A click on cell 2 and a drop of a clock on it, with cell 2 naming no cell.
    const auto clickAndDropWithIndex = [&](const std::function<void(Rml::Element*)>& spoil) {
        spoil(Cell(2));
        Cell(2)->Click();
        drop(Cell(2), Entry("CLOCK 24h"));
    };
    struct Fault
    {
        const char* name;
        std::function<void()> act;
    };
    const Fault faults[] = {
        {"drop without a dragged element", [&] { drop(Cell(1), nullptr); }},
        {"a cell dropped on a cell", [&] { drop(Cell(1), Cell(0)); }},
        {"a button dropped on a cell", [&] { drop(Cell(1), Element("btn-save")); }},
        {"an entry without a radio dropped",
         [&] {
             Rml::Element* entry = Element("sources")->AppendChild(Editor()->GetDocument()->CreateElement("label"));
             entry->AppendChild(Editor()->GetDocument()->CreateTextNode("no radio"));
             drop(Cell(1), entry);
         }},
        {"\"data-index\" not a number",
         [&] { clickAndDropWithIndex([](Rml::Element* cell) { cell->SetAttribute("data-index", Rml::String("x")); }); }},
        {"\"data-index\" beyond the cells",
         [&] { clickAndDropWithIndex([](Rml::Element* cell) { cell->SetAttribute("data-index", 99); }); }},
        {"\"data-index\" negative",
         [&] { clickAndDropWithIndex([](Rml::Element* cell) { cell->SetAttribute("data-index", -1); }); }},
        {"\"data-index\" missing",
         [&] { clickAndDropWithIndex([](Rml::Element* cell) { cell->RemoveAttribute("data-index"); }); }},
    };
    for (const Fault& fault : faults)
    {
        // Shown anew, so every cell has its index again.
        OpenEditor(0);
        Click(Cell(3));
        const EditorState before = state();
        fault.act();
        EXPECT_EQ(state(), before) << fault.name;
    }

    // A record of an unknown layout has no cells: a list click has nothing to fill.
    App().EditNewVevizeror(0, 7);
    Turn();
    EXPECT_EQ(Preview()->GetNumChildren(), 0);
    Click(Entry(cam1));
    EXPECT_TRUE(Editor()->GetSettings().Sources.empty());
    EXPECT_EQ(Editor()->GetSelectedCell(), 0);
}

// A name from the network is text, never markup: listed as it is and saved exactly.
TEST_F(SourceEditor, ListsAndSavesANameThatLooksLikeMarkupAsText)
{
    const std::string name = "CAM <b>1</b> & \"A\"";
    Publish({name});
    const std::string full = m_full[name];
    SetSources(0, 2, {});
    StartFound();
    OpenEditor(0);
    const std::vector<std::string> listed = Listed();
    EXPECT_NE(std::find(listed.begin(), listed.end(), full), listed.end()) << "not listed as its text";
    Shot("markup-name");
    Click(Entry(full));
    Click(Element("btn-save"));
    EXPECT_EQ(SavedCell(0, 0)["SourceName"], full);
}

// A cell's recorder belongs to the cell while it shows the same source: editing the slot's copy
// and saving keeps it recording; a cell given another source has its recorder stopped at the
// next turn; cancel touches nothing.
TEST_F(SourceEditor, RecorderFollowsItsCellThroughEdits)
{
    CTempFolder recorderFolder;
    CTempFolder recordings;
    const char* binaryDir = std::getenv("MV_TEST_BINARY_DIR");
    ASSERT_NE(binaryDir, nullptr);
    std::filesystem::create_symlink(std::string(binaryDir) + "/tools/recorder-standin/recorder-standin",
                                    recorderFolder.File(CRecordingHandler::kRecorderProgram));
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", (recorderFolder.Path() + ":" + savedPath).c_str(), 1);
    Publish({"CAM A", "CAM B"});
    const std::string camA = m_full["CAM A"], camB = m_full["CAM B"];
    SetSources(0, 2, {camA, camB});
    Settings().Vevizerors[0].RecordingDirectory = recordings.Path();
    CLogLines log;
    const auto stoppedLines = [&] {
        const std::vector<std::string> lines = log.Lines();
        return std::count(lines.begin(), lines.end(), "WARNING Recording stopped: its cell was removed");
    };
    StartFound();

    VevizerorSettings& live = App().GetVevizerorSettings(0);
    CRecordingHandler* handler = CRecordingHandler::Instance();
    handler->StartRecording(live.Sources[1], handler->MakeRecordingFileName(live, 1, false), false);
    const std::shared_ptr<SourceRecording> recording = live.Sources[1].Recording.Share();
    process::Process* recorder = recording->Process;
    ASSERT_TRUE(TurnUntil([&] { return recording->State == RecordingState::Recording; }));
    // Picks a source for cell 1 in the editor, then leaves it by the button.
    const auto edit = [&](const std::string& source, const char* button) {
        OpenEditor(0);
        Click(Cell(1));
        Click(Entry(source));
        Click(Element(button));
        Turn();
        EXPECT_EQ(Editor(), nullptr);
    };
    const auto expectRecordingOn = [&](const char* after) {
        const SourceRecording& now = *App().GetVevizerorSettings(0).Sources[1].Recording;
        EXPECT_EQ(&now, recording.get()) << after;
        EXPECT_EQ(now.Process, recorder) << after;
        EXPECT_EQ(now.State, RecordingState::Recording) << after;
        EXPECT_FALSE(recorder->TryGetExitStatus().has_value()) << "the recorder ended " << after;
    };

    edit(camA, "btn-cancel");
    expectRecordingOn("cancel");
    edit(camB, "btn-save");
    expectRecordingOn("the same source saved");
    EXPECT_EQ(stoppedLines(), 0);

    edit(camA, "btn-save");
    EXPECT_EQ(stoppedLines(), 1);
    EXPECT_EQ(recording->Process, nullptr);
    EXPECT_EQ(recording->State, RecordingState::Idle);
    EXPECT_EQ(App().GetVevizerorSettings(0).Sources[1].Recording->Process, nullptr);
    setenv("PATH", savedPath.c_str(), 1);
}

// A composed preview picture: BGRA rows of four bytes a pixel, without padding.
struct PreviewPixels
{
    const VideoFrame& frame;

    bool IsNear(int x, int y, std::array<int, 3> rgb, int tolerance) const
    {
        const uint8_t* pixel = frame.Pixels.get() + (static_cast<size_t>(y) * frame.Width + static_cast<size_t>(x)) * 4;
        const std::array<int, 3> at = {pixel[2], pixel[1], pixel[0]};
        for (size_t c = 0; c < 3; ++c)
        {
            if (std::abs(at[c] - rgb[c]) > tolerance)
                return false;
        }
        return true;
    }
    // Pixels of a row span that are near the colour.
    int CountNear(int y, int x1, int x2, std::array<int, 3> rgb, int tolerance) const
    {
        int count = 0;
        for (int x = x1; x < x2; ++x)
            count += IsNear(x, y, rgb, tolerance);
        return count;
    }
};

// A whole edit by hand on a live multiview: an entry dragged in steps onto a cell that is not
// selected (the cell shows it is a drop target only while the entry is over it), a cell clicked
// and a clock chosen for it, then saved: the slot is composed anew once, and its picture shows
// the dragged source's colour and the clock in those cells.
TEST_F(SourceEditor, DragAndClickFillCellsThatTheSavedMultiviewShows)
{
    // Solid colours as (Y, Cb, Cr).
    const std::vector<std::pair<std::string, std::string>> colours = {
        {"CAM 1", "81,90,240"}, {"CAM 2", "145,54,34"}, {"CAM 3", "41,240,110"}, {"CAM 4", "210,16,146"}};
    for (const auto& [name, colour] : colours)
        Publish({name}, {"--pattern", "solid", "--color", colour});
    // The RGB that CAM 3 and CAM 4 show as.
    const std::array<int, 3> cam3Rgb = {0, 0, 255};
    const std::array<int, 3> cam4Rgb = {255, 255, 0};
    SetSources(0, 2, {m_full["CAM 1"], m_full["CAM 2"], m_full["CAM 4"], ""});
    Settings().Vevizerors[0].VevizerorResolution = 2;  // 1280 x 720 at 10 frames a second
    constexpr int kWidth = 1280, kHeight = 720;
    StartFound(RenderDeviceCompositorFactory(nullptr));
    OpenEditor(0);
    Shot("1920x1080");

    // Pressed on the entry, moved to the cell's middle in eight steps of a turn each.
    const SDL_Point from = ElementCentre(Entry(m_full["CAM 3"]));
    const SDL_Point to = ElementCentre(Cell(1));
    PushMouseMove(Window(), from.x, from.y);
    PushMouseButton(Window(), from.x, from.y, SDL_BUTTON_LEFT, true);
    Turn();
    for (int i = 1; i <= 8; ++i)
    {
        MoveTo(from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8);
        Turn();
    }
    EXPECT_EQ(CellsWith("drag-over"), std::vector<int>{1}) << "no drop target shown under the entry";
    Shot("drag-over");
    PushMouseButton(Window(), to.x, to.y, SDL_BUTTON_LEFT, false);
    Turn();
    EXPECT_EQ(CellsWith("drag-over"), std::vector<int>{}) << "a drop target shown after the drop";
    EXPECT_EQ(CellsWith("active"), std::vector<int>{1});
    EXPECT_EQ(Marked(), std::vector<std::string>{m_full["CAM 3"]});
    EXPECT_EQ(Editor()->GetSettings().Sources[1].SourceName, m_full["CAM 3"]);

    Click(Cell(2));
    Click(Entry("CLOCK 24h"));
    EXPECT_EQ(Editor()->GetSettings().Sources[2].SourceName, "CLOCK 24h");
    EXPECT_EQ(Marked(), std::vector<std::string>{"CLOCK 24h"});
    Shot("chosen");
    const int madeBeforeSave = m_compositorsMade;
    Click(Element("btn-save"));
    EXPECT_EQ(m_compositorsMade, madeBeforeSave + 1);

    // The overview comes back and would take the slot's previews, made at its thumbnails' size;
    // put away, it leaves them to the test, made at the output size.
    Turn();
    App().GetCurrentView()->Hide();
    App().GetTransmitter(0)->SetPreviewSize(0, 0);
    App().GetTransmitter(0)->SetPreviewEnabled(true);

    // The new compositor's pictures, until one shows both cells filled.
    const bool shown = TurnUntil([&] {
        bool filled = false;
        App().GetTransmitter(0)->GetPreviewQueue().DrainEach([&](VideoFrame& frame) {
            const PreviewPixels pixels{frame};
            const int clockRow = kHeight * 3 / 4;
            filled = frame.Width == kWidth && frame.Height == kHeight &&
                     pixels.IsNear(kWidth * 3 / 4, kHeight / 4, cam3Rgb, 8) &&
                     pixels.CountNear(clockRow, 0, kWidth / 2, {255, 255, 255}, 40) > 0 &&
                     pixels.CountNear(clockRow, 0, kWidth / 2, {0, 0, 0}, 24) > 0 &&
                     pixels.CountNear(clockRow, 0, kWidth / 2, cam4Rgb, 8) == 0;
            FreeComposedFrame(frame);
        });
        return filled;
    });
    EXPECT_TRUE(shown) << "CAM 3 and the clock never composed in cells 1 and 2";
}

// Resized from 1920 x 1080 to 1280 x 720 with cell 2 selected: the preview is built anew for its
// new size, the same cell stays selected, and a list click fills it.
TEST_F(SourceEditor, ResizedPreviewKeepsTheSelectedCell)
{
    Publish({"CAM 1"});
    SetSources(0, 2, {});
    StartFound();
    OpenEditor(0);
    Click(Cell(2));
    const float widthBefore = Cell(2)->GetOffsetWidth();
    SDL_SetWindowSize(Window(), 1280, 720);
    ASSERT_TRUE(TurnUntil([&] { return Cell(2)->GetOffsetWidth() < widthBefore * 0.8f; }));
    Turn();
    Shot("1280x720");
    ASSERT_EQ(Preview()->GetNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Cell(i)->GetAttribute<int>("data-index", -1), i);
    EXPECT_EQ(CellsWith("active"), std::vector<int>{2});
    EXPECT_EQ(Editor()->GetSelectedCell(), 2);
    Click(Entry(m_full["CAM 1"]));
    EXPECT_EQ(Editor()->GetSettings().Sources[2].SourceName, m_full["CAM 1"]);
    EXPECT_EQ(Marked(), std::vector<std::string>{m_full["CAM 1"]});
}

// The editor on a 4K screen: the preview is laid out for its container there too (the two large
// cells of layout 1 twice as wide as the small ones).
class SourceEditorAt4K : public SourceEditor
{
protected:
    SDL_Point ScreenSize() const override { return {3840, 2160}; }
};

TEST_F(SourceEditorAt4K, ShowsTheListAndThePreview)
{
    Publish({"CAM 1", "CAM 2"});
    SetSources(0, 1, {m_full["CAM 1"], "", "CLOCK 24h", "OFFLINE (gone)"});
    StartFound();
    OpenEditor(0);
    Click(Cell(1));
    const ScreenPicture shown = Grab();
    EXPECT_EQ(shown.width, 3840);
    SaveArtefact(shown, "source-editor-3840x2160.png");
    ASSERT_EQ(Preview()->GetNumChildren(), 10);
    const float gap = 2.0f;
    EXPECT_NEAR(Cell(0)->GetOffsetWidth() + gap, 2 * (Cell(2)->GetOffsetWidth() + gap), 2.0f);
    EXPECT_GT(Cell(2)->GetOffsetWidth(), 400.0f) << "not laid out for the 4K window";
    EXPECT_EQ(CellsWith("active"), std::vector<int>{1});
}

}  // namespace
}  // namespace multiviewer
