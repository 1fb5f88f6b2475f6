// A user's tour of the program from its first start, in its window on a private X server at
// 1920x1080: four test-pattern sources with audio and tally on the network, the stand-in
// recorder first on PATH, sound into SDL's disk driver. Every click aims at an element found by
// its id or class, as a user aims at what they see. Each step keeps a numbered picture of the
// window (test-artefacts/tour-NN-*.png) and checks what the step did.
#include <gtest/gtest.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <shared_mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "AppTest.h"
#include "FileText.h"
#include "LogLines.h"
#include "NdiFinder.h"
#include "NdiTestSupport.h"
#include "PlayedSound.h"
#include "RecordedPictures.h"
#include "RecordingFile.h"
#include "RecordingHandler.h"
#include "Rocket.h"
#include "SdlHelpers.h"
#include "SdlInput.h"
#include "ViewEditVevizerorer.h"
#include "ViewFullscreen.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* const kSourceNames[] = {"TOUR CAM 1", "TOUR CAM 2", "TOUR CAM 3", "TOUR CAM 4"};

// Sides of the played sound, and the test source's tones of its first two channels (kTones).
constexpr int kLeft = 0, kRight = 1;
constexpr int k250Hz = 0, k500Hz = 1;

// The sockets this process holds, as their descriptors name them ("socket:[inode]"): the
// transport's connections to the sources among them.
std::set<std::string> OpenSockets()
{
    std::set<std::string> sockets;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error))
    {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && target.rfind("socket:", 0) == 0)
            sockets.insert(target);
    }
    return sockets;
}

// Child processes of this process that run the recorder, finished ones not yet waited for
// included. The kernel keeps the first 15 bytes of a program's name.
int RecorderProcesses()
{
    const std::string recorder = std::string(CRecordingHandler::kRecorderProgram).substr(0, 15);
    int count = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error))
    {
        const std::string stat = ReadTextFile(entry.path().string() + "/stat");
        // "pid (name) state ppid ...": the name may hold blanks and brackets, so it ends at the
        // last ')'.
        const size_t close = stat.rfind(')');
        const size_t open = stat.find('(');
        if (close == std::string::npos || open == std::string::npos)
            continue;
        const std::string name = stat.substr(open + 1, close - open - 1);
        const int parent = std::atoi(stat.c_str() + std::min(stat.size(), close + 4));
        count += parent == getpid() && name == recorder;
    }
    return count;
}

class Tour : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_folder.File("audio.raw").c_str(), 1);
        const char* binaryDir = std::getenv("MV_TEST_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr);
        fs::create_directory(m_folder.File("bin"));
        fs::create_symlink(std::string(binaryDir) + "/tools/recorder-standin/recorder-standin",
                           m_folder.File("bin/" + std::string(CRecordingHandler::kRecorderProgram)));
        m_savedPath = std::getenv("PATH");
        setenv("PATH", (m_folder.File("bin") + ":" + m_savedPath).c_str(), 1);

        std::vector<std::string> arguments = {"--width", "320", "--height", "180", "--fps", "10", "--audio",
                                              "--tally", "0=program,100=preview"};
        for (const char* name : kSourceNames)
        {
            arguments.push_back("-n");
            arguments.push_back(name);
        }
        m_sources = StartTestSource(arguments);
        for (const char* name : kSourceNames)
        {
            const std::string ready = m_sources->WaitForLine("ready ", 30s);
            ASSERT_FALSE(ready.empty()) << name << " was not published";
            m_full.push_back(ready.substr(6));
        }
    }
    void TearDown() override
    {
        CAppTest::TearDown();
        setenv("PATH", m_savedPath.c_str(), 1);
    }

    // Elements of the screen in front (the topmost shown document that has any).
    Rml::ElementList OfClass(const std::string& className) const
    {
        Rml::ElementList found;
        Rml::Context* context = const_cast<Tour*>(this)->App().GetRocket()->GetContext();
        for (int i = context->GetNumDocuments() - 1; i >= 0 && found.empty(); --i)
        {
            if (context->GetDocument(i)->IsVisible())
                context->GetDocument(i)->GetElementsByClassName(found, className);
        }
        return found;
    }
    Rml::Element* Part(int slot, const std::string& className) const
    {
        const Rml::ElementList parts = OfClass(className);
        return static_cast<size_t>(slot) < parts.size() ? parts[static_cast<size_t>(slot)] : nullptr;
    }
    // A click delivered, and a turn for what it starts.
    void Click(Rml::Element* element)
    {
        ASSERT_NE(element, nullptr);
        ClickOn(element);
        Turn(2);
    }
    void Click(const std::string& id) { Click(Find(id)); }
    void Shot(const std::string& name) { SaveArtefact(Grab(), "tour-" + name + ".png"); }
    VevizerorSettings& Slot(int slot) { return App().GetVevizerorSettings(slot); }
    CViewEditVevizerorer* Editor() { return dynamic_cast<CViewEditVevizerorer*>(App().GetCurrentView()); }
    // The editor's list entry of a source.
    Rml::Element* Entry(const std::string& name)
    {
        Rml::Element* sources = Find("sources");
        for (int i = 0; sources && i < sources->GetNumChildren(); ++i)
        {
            Rml::Element* radio = sources->GetChild(i)->GetFirstChild();
            if (radio && radio->GetAttribute<Rml::String>("value", "") == name)
                return sources->GetChild(i);
        }
        return nullptr;
    }
    // Presses on an element, moves in steps of a turn each and lets go over another.
    void Drag(Rml::Element* from, Rml::Element* to)
    {
        ASSERT_TRUE(from && to);
        const SDL_Point a = ElementCentre(from), b = ElementCentre(to);
        PushMouseMove(Window(), a.x, a.y);
        PushMouseButton(Window(), a.x, a.y, SDL_BUTTON_LEFT, true);
        Turn();
        for (int i = 1; i <= 6; ++i)
        {
            MoveTo(a.x + (b.x - a.x) * i / 6, a.y + (b.y - a.y) * i / 6);
            Turn();
        }
        PushMouseButton(Window(), b.x, b.y, SDL_BUTTON_LEFT, false);
        Turn(2);
    }
    // The colour the card's live picture shows at a point given as shares of its width and height;
    // nothing while the card shows no picture.
    std::optional<std::array<int, 3>> CardColour(int slot, double x, double y)
    {
        Rml::Element* picture = Part(slot, "vevizeror-img");
        if (!picture || !picture->IsVisible())
            return std::nullopt;
        const ScreenPicture shown = Grab();
        const uint8_t* pixel = shown.At(static_cast<int>(picture->GetAbsoluteLeft() + picture->GetOffsetWidth() * x),
                                        static_cast<int>(picture->GetAbsoluteTop() + picture->GetOffsetHeight() * y));
        return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
    }
    // Whether a cell of the 2x2 on the card shows its source's test pattern: the grey bar at the
    // cell's left edge, where a cell without pictures stays black.
    bool CellShowsPattern(int slot, int cell)
    {
        const auto colour = CardColour(slot, (cell % 2) * 0.5 + 0.03, (cell / 2) * 0.5 + 0.25);
        return colour && (*colour)[0] > 120 && (*colour)[1] > 120 && (*colour)[2] > 120;
    }
    // The control of a class that belongs to a cell of the full-screen view.
    Rml::Element* CellControl(const std::string& className, int cell) const
    {
        for (Rml::Element* control : OfClass(className))
        {
            if (control->GetAttribute<int>("data-source", -1) == cell)
                return control;
        }
        return nullptr;
    }
    bool Logged(const std::string& line) const
    {
        const std::vector<std::string> lines = m_log.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    CTempFolder m_folder;
    std::string m_savedPath;
    std::unique_ptr<ndi_test::ToolProcess> m_sources;
    std::vector<std::string> m_full;
    CLogLines m_log;
};

TEST_F(Tour, ThroughTheProgram)
{
    const std::string settingsFile = Settings().PrefPath + "settings.json";
    ASSERT_FALSE(fs::exists(settingsFile)) << "a first start has no settings";
    const std::set<std::string> socketsBefore = OpenSockets();
    Start();
    // Source discovery has found the four sources.
    ASSERT_TRUE(TurnUntil([&] {
        CNdiFinder* finder = CNdiFinder::Instance();
        std::shared_lock lock(finder->GetSourcesLock());
        return std::all_of(m_full.begin(), m_full.end(),
                           [&](const std::string& name) { return finder->GetSources().contains(name); });
    }));
    Turn(2);

    // 01: the overview of six empty slots.
    ASSERT_EQ(OfClass("card").size(), 6u);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_TRUE(Part(slot, "card")->IsClassSet("empty")) << slot;
    Shot("01-six-empty-cards");

    // 02: a 2x2 multiview made from the first card's placeholder, live in its card.
    Click(Part(0, "placeholder"));
    Rml::Element* twoByTwo = nullptr;
    for (Rml::Element* choice : OfClass("aspect-item"))
    {
        if (choice->GetAttribute<int>("data-layout", 0) == 2)
            twoByTwo = choice;
    }
    Click(twoByTwo);
    EXPECT_EQ(Slot(0).Layout, 2);
    ASSERT_NE(App().GetTransmitter(0), nullptr);
    EXPECT_FALSE(Part(0, "card")->IsClassSet("empty"));
    // Its cells have no sources yet: the composed picture shows them as blue fields.
    EXPECT_TRUE(TurnUntil([&] {
        const auto colour = CardColour(0, 0.25, 0.25);
        return colour && (*colour)[2] > (*colour)[0] + 80;
    })) << "no composed picture in the card";
    Shot("02-two-by-two");

    // 03: the editor: two sources dragged into the first cells, a clock clicked into the third,
    // saved.
    Click(Part(0, "btn-configure-sources"));
    ASSERT_NE(Editor(), nullptr);
    Rml::Element* preview = OfClass("aspect-item").at(0);
    Drag(Entry(m_full[0]), preview->GetChild(0));
    Drag(Entry(m_full[1]), preview->GetChild(1));
    Click(preview->GetChild(2));
    Click(Entry("CLOCK 24h"));
    Shot("03-editor");
    Click("btn-save");
    Turn();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Slot(0).Sources[0].SourceName, m_full[0]);
    EXPECT_EQ(Slot(0).Sources[1].SourceName, m_full[1]);
    EXPECT_EQ(Slot(0).Sources[2].SourceName, "CLOCK 24h");
    EXPECT_EQ(Slot(0).Sources[3].SourceName, "");
    EXPECT_TRUE(TurnUntil([&] { return CellShowsPattern(0, 0) && CellShowsPattern(0, 1); }))
        << "the saved multiview does not show its sources";

    // 04: a recording folder set in the multiview's settings dialog, with synchronized recording.
    const std::string recordings = m_folder.File("recordings");
    fs::create_directory(recordings);
    Click(Part(0, "btn-menu"));
    Click("btn-toggle-synchronized-recording");
    Click("recording-directory");
    Type(recordings);
    Turn();
    Shot("04-settings-dialog");
    Rml::ElementList done;
    Find("modal-edit-multiviewer")->GetElementsByClassName(done, "dismiss-modal");
    Click(done.at(0));
    EXPECT_EQ(Slot(0).RecordingDirectory, recordings);
    EXPECT_TRUE(Slot(0).SynchronizedRecording);

    // 05: the multiview full screen from its card, and the first cell's sound monitored by its
    // speaker: the source's first channel (250 Hz) plays left and its second (500 Hz) right, each
    // at the source's -20 dBFS less the monitor's 20 dB.
    Click(Part(0, "btn-fullscreen"));
    auto* fullscreen = dynamic_cast<CViewFullscreen*>(App().GetCurrentView());
    ASSERT_NE(fullscreen, nullptr);
    Rml::Element* speaker = CellControl("btn-speaker", 0);
    ASSERT_NE(speaker, nullptr);
    EXPECT_FALSE(speaker->IsClassSet("active")) << "the multiview has no audio source";
    Click(speaker);
    EXPECT_TRUE(speaker->IsClassSet("active"));
    const std::string played = m_folder.File("audio.raw");
    // The device plays silence until the monitor has its first chunks, and whenever a busy machine
    // holds the monitor back for a while: the levels are read once a second holds the tone.
    std::optional<ToneLevels> levels;
    ASSERT_TRUE(TurnUntil([&] {
        levels = LastSecondLevels(PlayedSamples(played));
        return levels && levels->present[kLeft][k250Hz] > -60.0;
    }));
    EXPECT_NEAR(levels->present[kLeft][k250Hz], -40.0, 0.5) << "channel 1 left";
    EXPECT_NEAR(levels->present[kRight][k500Hz], -40.0, 0.5) << "channel 2 right";
    EXPECT_LT(levels->median[kLeft][k500Hz], -60.0);
    EXPECT_LT(levels->median[kRight][k250Hz], -60.0);
    Shot("05-full-screen");

    // 06: the cell's mixer: the second channel moved to the left, so the left output plays both
    // tones and the right output nothing.
    ASSERT_TRUE(TurnUntil([&] { return Slot(0).Sources[0].AudioChannelCount == 2; }));
    Click(CellControl("btn-mixer", 0));
    Rml::ElementList columns;
    Find("mixing-matrix")->GetElementsByClassName(columns, "col");
    ASSERT_EQ(columns.size(), 2u) << "a column per channel of the source";
    Click(columns[1]->GetChild(1));
    EXPECT_TRUE(columns[1]->GetChild(1)->IsClassSet("active"));
    EXPECT_FALSE(columns[1]->GetChild(2)->IsClassSet("active"));
    // Sound mixed before the click may still be queued (a few tenths of a second): two seconds
    // played after it, the last of them all of the new routing, and read once it holds the
    // moved tone (the device plays silence while a busy machine holds the monitor back).
    const size_t clickedAt = PlayedSamples(played).size();
    std::vector<float> mixed;
    ASSERT_TRUE(TurnUntil([&] {
        mixed = PlayedSamples(played);
        levels = LastSecondLevels(mixed);
        return mixed.size() > clickedAt + 2 * 2 * 48000 && levels && levels->present[kLeft][k500Hz] > -60.0;
    }));
    Shot("06-mixer");
    EXPECT_NEAR(levels->present[kLeft][k250Hz], -40.0, 0.5) << "channel 1 left";
    EXPECT_NEAR(levels->present[kLeft][k500Hz], -40.0, 0.5) << "channel 2 left";
    EXPECT_LT(LastSecondPeakDb(mixed, kRight), -90.0) << "the right output is silent";

    // Back to the overview: the mixer dismissed by a click beside it, the view left by its
    // overview button; monitoring ends with the view.
    // The dimmed page is clicked at its lower left corner: the mixer opens at its cell's button,
    // which may put it over the middle of the window.
    Rml::Element* page = Find("modal");
    ASSERT_NE(page, nullptr);
    PushClick(Window(), static_cast<int>(page->GetAbsoluteLeft()) + 8,
              static_cast<int>(page->GetAbsoluteTop() + page->GetOffsetHeight()) - 8);
    Turn(2);
    EXPECT_EQ(Find("modal-mixing-matrix"), nullptr);
    Click("btn-exit");
    EXPECT_FALSE(App().IsFullscreenViewActive());
    EXPECT_EQ(OfClass("card").size(), 6u) << "the overview in front";
    EXPECT_FALSE(fullscreen->IsAudioRunning());

    // 07: the first source recorded for three seconds through the synchronized recording of the
    // card, then stopped: the recorder's file holds frames of the source in order.
    const CRecorderTakenCount recorderTaken;
    Click(Part(0, "btn-synchronized-record"));
    Rml::ElementList switches;
    Find("source-list")->GetElementsByTagName(switches, "switch");
    ASSERT_FALSE(switches.empty());
    Click(switches[0]);
    Click("btn-start-synchronized-recording");
    SourceRecording& recording = *Slot(0).Sources[0].Recording;
    ASSERT_TRUE(TurnUntil([&] { return recording.State == RecordingState::Recording; }));
    ASSERT_TRUE(TurnUntil([&] { return recording.SecondsRecorded >= 3.0; }));
    EXPECT_EQ(RecorderProcesses(), 1);
    Shot("07-recording");
    Click(Part(0, "btn-synchronized-record-stop"));
    ASSERT_TRUE(TurnUntil([&] { return recording.State == RecordingState::Idle; }));
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(recordings))
        files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]).extension(), recorder_standin::kRecordingExtension);
    const auto frames = recorder_standin::ReadRecording(files[0]);
    ASSERT_TRUE(frames.has_value());
    ASSERT_GE(frames->size(), 2u);
    // The three seconds shown were timed by the frames the recorder took, and the file holds them
    // all, however many of the source's pictures a busy machine let it take (timecodes count 100 ns).
    EXPECT_GE(frames->back().timecode - frames->front().timecode, 3 * 10'000'000) << "the file ends early";
    ExpectEveryPictureTakenInOrder(*frames, recorderTaken.Taken());

    // 08: the slots saved as a session under a typed name.
    Click("btn-save-session");
    Type("Tour Day 1");
    Turn();
    Shot("08-save-session");
    Click("btn-save-load");
    EXPECT_TRUE(fs::exists(Settings().SessionsPath + "/tour day 1.json"));
    EXPECT_TRUE(Logged("INFO Saved session tour day 1"));

    // 09: the multiview removed with Shift held: no question.
    HoldShift(true);
    Click(Part(0, "btn-remove"));
    HoldShift(false);
    EXPECT_EQ(Find("box"), nullptr) << "a question was asked";
    EXPECT_EQ(Slot(0).Layout, 0);
    EXPECT_EQ(App().GetTransmitter(0), nullptr);
    EXPECT_TRUE(Part(0, "card")->IsClassSet("empty"));
    Shot("09-removed");

    // 10: the session loaded by a double-click on its row: the multiview live again.
    Click("btn-load-session");
    Rml::Element* list = Find("session-list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetNumChildren(), 1);
    ClickOn(list->GetChild(0));
    ClickOn(list->GetChild(0));
    Turn(2);
    EXPECT_TRUE(Logged("INFO Loaded session tour day 1"));
    EXPECT_EQ(Slot(0).Layout, 2);
    EXPECT_EQ(Slot(0).Sources[1].SourceName, m_full[1]);
    EXPECT_EQ(Slot(0).RecordingDirectory, recordings);
    ASSERT_NE(App().GetTransmitter(0), nullptr);
    EXPECT_TRUE(TurnUntil([&] { return CellShowsPattern(0, 0) && CellShowsPattern(0, 1); }))
        << "the loaded multiview does not show its sources";
    Shot("10-loaded");

    // 11: the title bar's close button ends the run. Until then the program is connected to its
    // sources; after it no recorder runs and every connection is closed.
    EXPECT_GT(OpenSockets().size(), socketsBefore.size()) << "the multiview receives its sources";
    const SDL_Point close = ElementCentre(Find("btn-close"));
    MoveTo(close.x, close.y);
    Turn();
    Shot("11-close");
    Click("btn-close");
    ASSERT_TRUE(QuitRequested);
    RunToEnd();
    EXPECT_EQ(RecorderProcesses(), 0);
    std::set<std::string> left;
    const bool closed = ndi_test::WaitUntil([&] {
        left = OpenSockets();
        return std::includes(socketsBefore.begin(), socketsBefore.end(), left.begin(), left.end());
    });
    EXPECT_TRUE(closed) << left.size() << " sockets open, " << socketsBefore.size() << " before the start";
    EXPECT_EQ(m_log.LinesWith("session tour day 1"),
              (std::vector<std::string>{"INFO Saved session tour day 1", "INFO Loaded session tour day 1"}));

    // The settings file holds what the tour left.
    const nlohmann::json saved = nlohmann::json::parse(ReadTextFile(settingsFile));
    const nlohmann::json& first = saved["Vevizerors"][0];
    EXPECT_EQ(first["Layout"], 2);
    EXPECT_EQ(first["RecordingDirectory"], recordings);
    EXPECT_EQ(first["Sources"][0]["SourceName"], m_full[0]);
    EXPECT_EQ(first["Sources"][2]["SourceName"], "CLOCK 24h");
    for (int slot = 1; slot < 6; ++slot)
        EXPECT_EQ(saved["Vevizerors"][slot]["Layout"], 0) << slot;
}

}  // namespace
}  // namespace multiviewer
