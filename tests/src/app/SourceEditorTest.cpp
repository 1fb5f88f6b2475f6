// The source editor in the application's own window on a private X server, driven by SDL input
// as a user's pointer and keys arrive, listing sources that ndi-testsrc publishes.
#include <gtest/gtest.h>

#include <Rml/Context.h>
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

#include "App.h"
#include "FileText.h"
#include "GuiTestContext.h"
#include "LogLines.h"
#include "NdiFinder.h"
#include "RecordingHandler.h"
#include "NdiTestSupport.h"
#include "NetworkSourceNames.h"
#include "Rocket.h"
#include "ScreenGrab.h"
#include "SdlHelpers.h"
#include "Settings.h"
#include "StringHelpers.h"
#include "TempFolder.h"
#include "ViewEditVevizerorer.h"

#include <nlohmann/json.hpp>
#include <process/Process.h>

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;

// A compositor that starts no thread, so the editor's effects on a slot show without video.
class CIdleCompositor : public CMultiTransmitter
{
public:
    using CMultiTransmitter::CMultiTransmitter;
    void Start() override {}
};

// The application with its settings in a folder of the test's own, sources published by one
// ndi-testsrc per call of Publish, and a script of steps run one per turn of the frame loop.
class SourceEditor : public ::testing::Test
{
protected:
    using Step = std::function<bool()>;  // true when done; else it runs again next turn

    void SetUp() override
    {
        UseXvfbDisplay();
        KeepSoftwareGlDriverLoaded();
        setenv("NDI_LAYER_DIR", Registry().Path().c_str(), 1);
        // Maximised: no resize handle stands over the screen.
        m_settings.FullScreen = true;
        m_settings.Window = WindowPlacement{0, 0, 1280, 720};
    }

    // Discovery lives for the whole process, and so does the folder it watches.
    static const CTempFolder& Registry()
    {
        static const CTempFolder registry;
        return registry;
    }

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
        m_sources.push_back(std::make_unique<ndi_test::ToolProcess>("ndi-testsrc", arguments));
        for (const std::string& name : names)
        {
            const std::string ready = m_sources.back()->WaitForLine("ready ", 30s);
            ASSERT_FALSE(ready.empty()) << "ndi-testsrc did not publish " << name;
            m_full[name] = ready.substr(6);
        }
    }

    // Runs the application through the steps; every compositor it makes is counted.
    void Run(std::vector<Step> steps, bool realCompositors = false)
    {
        AppSeams seams;
        const CompositorFactory real = RenderDeviceCompositorFactory(nullptr);
        seams.MakeCompositor = [&, realCompositors](int slot, VevizerorSettings& live, const std::string& name) {
            ++m_compositorsMade;
            if (realCompositors)
                return real(slot, live, name);
            return std::unique_ptr<CMultiTransmitter>(std::make_unique<CIdleCompositor>(&live, name));
        };
        size_t step = 0;
        int turns = 0;
        seams.OnTurn = [&] {
            // Generous: only reached when something is broken.
            if (++turns > 60 * 60)
            {
                ADD_FAILURE() << "step " << step << " never done";
                QuitRequested = true;
                return;
            }
            if (step < steps.size() && steps[step]())
                ++step;
            if (step == steps.size())
                QuitRequested = true;
        };
        CApp app(m_settings, seams);
        app.Init();
        QuitRequested = false;
        app.Run(false);
        EXPECT_EQ(step, steps.size());
    }

    static CViewEditVevizerorer* Editor()
    {
        return dynamic_cast<CViewEditVevizerorer*>(AppInstance->GetCurrentView());
    }
    static Rml::Element* Element(const std::string& id) { return Editor()->GetDocument()->GetElementById(id); }
    static Rml::Element* Preview()
    {
        Rml::ElementList containers;
        Editor()->GetDocument()->GetElementsByClassName(containers, "aspect-item");
        return containers.empty() ? nullptr : containers.front();
    }
    static Rml::Element* Cell(int index) { return Preview()->GetChild(index); }
    // The list entry whose radio holds the name.
    static Rml::Element* Entry(const std::string& name)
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
    static std::vector<std::string> Listed()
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
    static std::vector<std::string> Marked()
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
    static std::vector<int> CellsWith(const std::string& className)
    {
        std::vector<int> cells;
        for (int i = 0; i < Preview()->GetNumChildren(); ++i)
        {
            if (Cell(i)->IsClassSet(className))
                cells.push_back(i);
        }
        return cells;
    }

    // Input as SDL reports it, handled in the next turn.
    static void PushMotion(int x, int y)
    {
        SDL_Event event{};
        event.motion.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(AppInstance->GetWindow());
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static void PushButton(int x, int y, bool down)
    {
        SDL_Event event{};
        event.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SDL_GetWindowID(AppInstance->GetWindow());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static std::pair<int, int> Centre(Rml::Element* element)
    {
        return {static_cast<int>(element->GetAbsoluteLeft() + element->GetOffsetWidth() / 2),
                static_cast<int>(element->GetAbsoluteTop() + element->GetOffsetHeight() / 2)};
    }
    static void Click(Rml::Element* element)
    {
        ASSERT_NE(element, nullptr);
        const auto [x, y] = Centre(element);
        PushMotion(x, y);
        PushButton(x, y, true);
        PushButton(x, y, false);
    }
    static void Type(const std::string& text)
    {
        for (char c : text)
        {
            SDL_Event event{};
            event.text.type = SDL_TEXTINPUT;
            event.text.text[0] = c;
            ASSERT_EQ(SDL_PushEvent(&event), 1);
        }
    }
    static void SaveShot(const std::string& name)
    {
        const ScreenPicture shown = GrabWindow(AppInstance->GetWindow());
        SavePng(std::string(MV_TEST_ARTEFACTS) + "/source-editor-" + name + ".png", shown.rgba, shown.width,
                shown.height);
    }

    // Puts a multiview of the layout with these sources into the slot's live record.
    void SetSources(int slot, int layout, const std::vector<std::string>& sources)
    {
        VevizerorSettings& record = m_settings.Vevizerors[static_cast<size_t>(slot)];
        record = VevizerorSettings(layout);
        record.Name = "multiview " + std::to_string(slot);
        for (size_t i = 0; i < sources.size(); ++i)
            record.Sources[i].SourceName = sources[i];
    }

    // Whether discovery has found every published source.
    bool AllFound() const
    {
        CNdiFinder* finder = CNdiFinder::Instance();
        std::shared_lock lock(finder->GetSourcesLock());
        return std::all_of(m_full.begin(), m_full.end(),
                           [&](const auto& published) { return finder->GetSources().contains(published.second); });
    }

    CTempFolder m_folder;
    CSettings m_settings{m_folder.Path()};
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

    const ListCase filtered[] = {
        {"", {"none", "CLOCK 12h", "CLOCK 24h", acam, cam2, zed, bcam, "hr", old}},
        {"cam", {"none", "CLOCK 12h", "CLOCK 24h", acam, cam2, bcam, "hr", old}},
        {"zed", {"none", "CLOCK 12h", "CLOCK 24h", zed, "hr", cam2, old}},
    };
    std::vector<Step> steps;
    steps.push_back([&] { return AllFound(); });
    for (const ListCase& filterCase : filtered)
    {
        // Each time shown anew, with an empty filter.
        steps.push_back([&] {
            AppInstance->EditVevizeror(0);
            return true;
        });
        steps.push_back([&] {
            Click(Element("source-name-filter"));
            return true;
        });
        steps.push_back([&] {
            Type(filterCase.typed);
            return true;
        });
        steps.push_back([&] {
            EXPECT_EQ(Listed(), filterCase.listed) << "filter \"" << filterCase.typed << "\"";
            EXPECT_EQ(Marked(), std::vector<std::string>{cam2}) << "cell 0 shows Cam 2";
            return true;
        });
    }
    steps.push_back([&] {
        SaveShot("list");
        Click(Cell(3));
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(Marked(), std::vector<std::string>{"CLOCK 12h"});
        EXPECT_EQ(CellsWith("active"), std::vector<int>{3});
        // Another slot, whose sources are all listed already: no separator.
        SetSources(1, 2, {zed, "", "CLOCK 24h", acam});
        AppInstance->EditVevizeror(1);
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(Listed(), (std::vector<std::string>{"none", "CLOCK 12h", "CLOCK 24h", acam, cam2, zed, bcam}));
        Click(Cell(1));
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(Marked(), std::vector<std::string>{""});
        Publish({"LATE"});
        return true;
    });
    steps.push_back([&] { return AllFound(); });
    steps.push_back([&] {
        EXPECT_EQ(Entry(m_full["LATE"]), nullptr) << "the list is a snapshot";
        Click(Element("btn-refresh"));
        return true;
    });
    steps.push_back([&] {
        EXPECT_NE(Entry(m_full["LATE"]), nullptr);
        EXPECT_EQ(Marked(), std::vector<std::string>{""}) << "the mark survives the refresh";
        return true;
    });
    Run(steps);
}

// Choosing the source a cell already shows starts the cell afresh in the copy (no label, no
// other audio source) but keeps its overlays; cancel leaves the stored settings and the running
// compositor alone, save keeps the compositor when nothing asks for a new one.
TEST_F(SourceEditor, ChoosingACellsOwnSourceAgainClearsItsNamesAndKeepsItsOverlays)
{
    Publish({"Cam 2"});
    const std::string cam2 = m_full["Cam 2"];
    SetSources(0, 2, {cam2, cam2});
    for (SourceSettings& source : m_settings.Vevizerors[0].Sources)
    {
        source.ShowAudioMeter = source.ShowSourceName = source.ShowTallyIndicator = true;
        source.CustomSourceName = "Desk";
    }
    m_settings.Vevizerors[0].Sources[1].CustomAudioSourceName = "MIC (desk)";
    m_settings.Save();
    const std::string stored = ReadTextFile(m_folder.File("settings.json"));
    const auto expectChosenAfresh = [](const SourceSettings& source, const std::string& name) {
        EXPECT_EQ(source.SourceName, name);
        EXPECT_EQ(source.CustomSourceName, "");
        EXPECT_EQ(source.CustomAudioSourceName, "");
        EXPECT_TRUE(source.ShowAudioMeter && source.ShowSourceName && source.ShowTallyIndicator);
    };

    std::vector<Step> steps;
    steps.push_back([&] { return AllFound(); });
    steps.push_back([&] {
        EXPECT_EQ(m_compositorsMade, 1);
        AppInstance->EditVevizeror(0);
        return true;
    });
    steps.push_back([&] {
        Click(Cell(1));
        return true;
    });
    steps.push_back([&] {
        Click(Entry(cam2));
        return true;
    });
    steps.push_back([&] {
        expectChosenAfresh(Editor()->GetSettings().Sources[1], cam2);
        EXPECT_EQ(Editor()->GetSettings().Sources[0].CustomSourceName, "Desk") << "another cell changed";
        Click(Element("btn-cancel"));
        return true;
    });
    steps.push_back([&] { return Editor() == nullptr; });
    steps.push_back([&] {
        EXPECT_EQ(ReadTextFile(m_folder.File("settings.json")), stored);
        EXPECT_EQ(m_compositorsMade, 1);
        EXPECT_EQ(AppInstance->GetVevizerorSettings(0).Sources[1].CustomAudioSourceName, "MIC (desk)");
        AppInstance->EditVevizeror(0);
        return true;
    });
    // Cell 0 has no other audio source: the slot's compositor stays as it is.
    steps.push_back([&] {
        Click(Entry(cam2));
        return true;
    });
    steps.push_back([&] {
        Click(Element("btn-save"));
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(m_compositorsMade, 1) << "the compositor was made anew";
        expectChosenAfresh(AppInstance->GetVevizerorSettings(0).Sources[0], cam2);
        const nlohmann::json saved = nlohmann::json::parse(ReadTextFile(m_folder.File("settings.json")));
        const nlohmann::json& cell = saved["Vevizerors"][0]["Sources"][0];
        EXPECT_EQ(cell["CustomSourceName"], "");
        EXPECT_EQ(cell["ShowSourceName"], true);
        EXPECT_EQ(cell["ShowTallyIndicator"], true);
        EXPECT_EQ(cell["ShowAudioMeter"], true);
        return true;
    });
    Run(steps);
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
    const auto state = [] {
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
    struct Fault
    {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<Fault> faults = {
        {"drop without a dragged element", [&] { drop(Cell(1), nullptr); }},
        {"a cell dropped on a cell", [&] { drop(Cell(1), Cell(0)); }},
        {"a button dropped on a cell", [&] { drop(Cell(1), Element("btn-save")); }},
        {"an entry without a radio dropped",
         [&] {
             Rml::Element* entry = Element("sources")->AppendChild(Editor()->GetDocument()->CreateElement("label"));
             entry->AppendChild(Editor()->GetDocument()->CreateTextNode("no radio"));
             drop(Cell(1), entry);
             Element("sources")->RemoveChild(entry);
         }},
        {"\"data-index\" not a number",
         [&] {
             Cell(2)->SetAttribute("data-index", Rml::String("x"));
             Cell(2)->Click();
             drop(Cell(2), Entry("CLOCK 24h"));
         }},
        {"\"data-index\" beyond the cells",
         [&] {
             Cell(2)->SetAttribute("data-index", 99);
             Cell(2)->Click();
             drop(Cell(2), Entry("CLOCK 24h"));
         }},
        {"\"data-index\" negative",
         [&] {
             Cell(2)->SetAttribute("data-index", -1);
             Cell(2)->Click();
             drop(Cell(2), Entry("CLOCK 24h"));
         }},
        {"\"data-index\" missing",
         [&] {
             Cell(2)->RemoveAttribute("data-index");
             Cell(2)->Click();
             drop(Cell(2), Entry("CLOCK 24h"));
         }},
    };

    std::vector<Step> steps;
    steps.push_back([&] { return AllFound(); });
    steps.push_back([&] {
        AppInstance->EditVevizeror(0);
        return true;
    });
    steps.push_back([&] {
        Click(Cell(3));
        return true;
    });
    for (const Fault& fault : faults)
    {
        steps.push_back([&] {
            const EditorState before = state();
            fault.act();
            EXPECT_EQ(state(), before) << fault.name;
            // Shown anew, so every cell has its index again.
            AppInstance->EditVevizeror(0);
            return true;
        });
        steps.push_back([&] {
            Click(Cell(3));
            return true;
        });
    }
    // A record of an unknown layout has no cells: a list click has nothing to fill.
    steps.push_back([&] {
        AppInstance->EditNewVevizeror(0, 7);
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(Preview()->GetNumChildren(), 0);
        Entry(cam1)->Click();
        EXPECT_TRUE(Editor()->GetSettings().Sources.empty());
        EXPECT_EQ(Editor()->GetSelectedCell(), 0);
        return true;
    });
    Run(steps);
}

// A name from the network is text, never markup: listed as it is and saved exactly.
TEST_F(SourceEditor, ListsAndSavesANameThatLooksLikeMarkupAsText)
{
    const std::string name = "CAM <b>1</b> & \"A\"";
    Publish({name});
    const std::string full = m_full[name];
    SetSources(0, 2, {});
    std::vector<Step> steps;
    steps.push_back([&] { return AllFound(); });
    steps.push_back([&] {
        AppInstance->EditVevizeror(0);
        return true;
    });
    steps.push_back([&] {
        const std::vector<std::string> listed = Listed();
        EXPECT_NE(std::find(listed.begin(), listed.end(), full), listed.end()) << "not listed as its text";
        SaveShot("markup-name");
        Click(Entry(full));
        return true;
    });
    steps.push_back([&] {
        Click(Element("btn-save"));
        return true;
    });
    steps.push_back([&] {
        const nlohmann::json saved = nlohmann::json::parse(ReadTextFile(m_folder.File("settings.json")));
        EXPECT_EQ(saved["Vevizerors"][0]["Sources"][0]["SourceName"], full);
        return true;
    });
    Run(steps);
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
    m_settings.Vevizerors[0].RecordingDirectory = recordings.Path();
    std::shared_ptr<SourceRecording> recording;
    process::Process* recorder = nullptr;
    CLogLines log;
    const auto stoppedLines = [&] {
        const std::vector<std::string> lines = log.Lines();
        return std::count(lines.begin(), lines.end(), "WARNING Recording stopped: its cell was removed");
    };
    // Picks a source for cell 1 in the editor, then leaves it by the button.
    const auto edit = [&](std::vector<Step>& steps, const std::string& source, const char* button) {
        steps.push_back([&] {
            AppInstance->EditVevizeror(0);
            return true;
        });
        steps.push_back([&] {
            Click(Cell(1));
            return true;
        });
        steps.push_back([&, source] {
            Click(Entry(source));
            return true;
        });
        steps.push_back([&, button] {
            Click(Element(button));
            return true;
        });
        steps.push_back([&] { return Editor() == nullptr; });
    };
    const auto recordsOn = [&] {
        const SourceRecording& live = *AppInstance->GetVevizerorSettings(0).Sources[1].Recording;
        EXPECT_EQ(&live, recording.get());
        EXPECT_EQ(live.Process, recorder);
        EXPECT_EQ(live.State, RecordingState::Recording);
        EXPECT_FALSE(recorder->TryGetExitStatus().has_value()) << "the recorder ended";
        return true;
    };

    std::vector<Step> steps;
    steps.push_back([&] { return AllFound(); });
    steps.push_back([&] {
        VevizerorSettings& live = AppInstance->GetVevizerorSettings(0);
        CRecordingHandler* handler = CRecordingHandler::Instance();
        handler->StartRecording(live.Sources[1], handler->MakeRecordingFileName(live, 1, false), false);
        recording = live.Sources[1].Recording.Share();
        recorder = recording->Process;
        return true;
    });
    steps.push_back([&] { return recording->State == RecordingState::Recording; });
    edit(steps, camA, "btn-cancel");
    steps.push_back(recordsOn);
    edit(steps, camB, "btn-save");
    steps.push_back(recordsOn);
    steps.push_back([&] {
        EXPECT_EQ(stoppedLines(), 0);
        return true;
    });
    edit(steps, camA, "btn-save");
    steps.push_back([&] {
        EXPECT_EQ(stoppedLines(), 1);
        EXPECT_EQ(recording->Process, nullptr);
        EXPECT_EQ(recording->State, RecordingState::Idle);
        EXPECT_EQ(AppInstance->GetVevizerorSettings(0).Sources[1].Recording->Process, nullptr);
        return true;
    });
    Run(steps);
    setenv("PATH", savedPath.c_str(), 1);
}

// A composed preview picture: BGRA rows of four bytes a pixel, without padding.
struct PreviewPixels
{
    const VideoFrame& frame;

    std::array<int, 3> RgbAt(int x, int y) const
    {
        const uint8_t* pixel = frame.Pixels.get() + (static_cast<size_t>(y) * frame.Width + static_cast<size_t>(x)) * 4;
        return {pixel[2], pixel[1], pixel[0]};
    }
    bool IsNear(int x, int y, std::array<int, 3> rgb, int tolerance) const
    {
        const std::array<int, 3> at = RgbAt(x, y);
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
    m_settings.Window = WindowPlacement{0, 0, XvfbScreenWidth, XvfbScreenHeight};
    // Solid colours as (Y, Cb, Cr) and as the RGB they show as.
    const std::vector<std::pair<std::string, std::string>> colours = {
        {"CAM 1", "81,90,240"}, {"CAM 2", "145,54,34"}, {"CAM 3", "41,240,110"}, {"CAM 4", "210,16,146"}};
    for (const auto& [name, colour] : colours)
        Publish({name}, {"--pattern", "solid", "--color", colour});
    const std::array<int, 3> cam3Rgb = {0, 0, 255};
    const std::array<int, 3> cam4Rgb = {255, 255, 0};
    SetSources(0, 2, {m_full["CAM 1"], m_full["CAM 2"], m_full["CAM 4"], ""});
    m_settings.Vevizerors[0].VevizerorResolution = 2;  // 1280 x 720 at 10 frames a second
    constexpr int kWidth = 1280, kHeight = 720;

    std::vector<Step> steps;
    steps.push_back([&] { return AllFound(); });
    steps.push_back([&] {
        AppInstance->EditVevizeror(0);
        return true;
    });
    // Press on the entry, then move to the cell's middle in eight steps, one a turn.
    std::pair<int, int> from, to;
    steps.push_back([&] {
        SaveShot("drag-start");
        from = Centre(Entry(m_full["CAM 3"]));
        to = Centre(Cell(1));
        PushMotion(from.first, from.second);
        PushButton(from.first, from.second, true);
        return true;
    });
    for (int i = 1; i <= 8; ++i)
    {
        steps.push_back([&, i] {
            PushMotion(from.first + (to.first - from.first) * i / 8, from.second + (to.second - from.second) * i / 8);
            return true;
        });
    }
    steps.push_back([&] {
        EXPECT_EQ(CellsWith("drag-over"), std::vector<int>{1}) << "no drop target shown under the entry";
        SaveShot("drag-over");
        PushButton(to.first, to.second, false);
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(CellsWith("drag-over"), std::vector<int>{}) << "a drop target shown after the drop";
        EXPECT_EQ(CellsWith("active"), std::vector<int>{1});
        EXPECT_EQ(Marked(), std::vector<std::string>{m_full["CAM 3"]});
        EXPECT_EQ(Editor()->GetSettings().Sources[1].SourceName, m_full["CAM 3"]);
        Click(Cell(2));
        return true;
    });
    steps.push_back([&] {
        Click(Entry("CLOCK 24h"));
        return true;
    });
    int madeBeforeSave = 0;
    steps.push_back([&] {
        EXPECT_EQ(Editor()->GetSettings().Sources[2].SourceName, "CLOCK 24h");
        EXPECT_EQ(Marked(), std::vector<std::string>{"CLOCK 24h"});
        SaveShot("chosen");
        madeBeforeSave = m_compositorsMade;
        Click(Element("btn-save"));
        return true;
    });
    steps.push_back([&] { return Editor() == nullptr; });
    steps.push_back([&] {
        EXPECT_EQ(m_compositorsMade, madeBeforeSave + 1);
        return true;
    });
    // The new compositor's pictures, until one shows both cells filled.
    steps.push_back([&] {
        bool shown = false;
        AppInstance->GetTransmitter(0)->GetPreviewQueue().DrainEach([&](VideoFrame& frame) {
            const PreviewPixels pixels{frame};
            const int clockRow = kHeight * 3 / 4;
            EXPECT_EQ(frame.Width, kWidth);
            shown = pixels.IsNear(kWidth * 3 / 4, kHeight / 4, cam3Rgb, 8) &&
                    pixels.CountNear(clockRow, 0, kWidth / 2, {255, 255, 255}, 40) > 0 &&
                    pixels.CountNear(clockRow, 0, kWidth / 2, {0, 0, 0}, 24) > 0 &&
                    pixels.CountNear(clockRow, 0, kWidth / 2, cam4Rgb, 8) == 0;
            FreeComposedFrame(frame);
        });
        return shown;
    });
    Run(steps, true);
}

// Resized from the whole screen to two thirds of it with cell 2 selected: the preview is built
// anew for its new size, the same cell stays selected, and a list click fills it.
TEST_F(SourceEditor, ResizedPreviewKeepsTheSelectedCell)
{
    m_settings.Window = WindowPlacement{0, 0, XvfbScreenWidth, XvfbScreenHeight};
    Publish({"CAM 1"});
    SetSources(0, 2, {});
    float widthBefore = 0;
    std::vector<Step> steps;
    steps.push_back([&] { return AllFound(); });
    steps.push_back([&] {
        AppInstance->EditVevizeror(0);
        return true;
    });
    steps.push_back([&] {
        Click(Cell(2));
        return true;
    });
    steps.push_back([&] {
        widthBefore = Cell(2)->GetOffsetWidth();
        SDL_SetWindowSize(AppInstance->GetWindow(), XvfbScreenWidth * 2 / 3, XvfbScreenHeight * 2 / 3);
        return true;
    });
    steps.push_back([&] {
        return Cell(2)->GetOffsetWidth() < widthBefore * 0.8f;
    });
    steps.push_back([&] {
        SaveShot("resized");
        EXPECT_EQ(Preview()->GetNumChildren(), 4);
        for (int i = 0; i < std::min(4, Preview()->GetNumChildren()); ++i)
            EXPECT_EQ(Cell(i)->GetAttribute<int>("data-index", -1), i);
        EXPECT_EQ(CellsWith("active"), std::vector<int>{2});
        EXPECT_EQ(Editor()->GetSelectedCell(), 2);
        Click(Entry(m_full["CAM 1"]));
        return true;
    });
    steps.push_back([&] {
        EXPECT_EQ(Editor()->GetSettings().Sources[2].SourceName, m_full["CAM 1"]);
        EXPECT_EQ(Marked(), std::vector<std::string>{m_full["CAM 1"]});
        return true;
    });
    Run(steps);
}

}  // namespace
}  // namespace multiviewer
