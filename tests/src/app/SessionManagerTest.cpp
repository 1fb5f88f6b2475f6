// The session manager in the application's own window, driven turn by turn with a user's clicks,
// typing and keys, over session files in the test's own data folder.
#include <gtest/gtest.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <Rml/ElementText.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <process/Process.h>

#include "AppTest.h"
#include "FileText.h"
#include "LogLines.h"
#include "NdiTestSupport.h"
#include "RecordingHandler.h"
#include "Rocket.h"
#include "SdlInput.h"
#include "SettingsJson.h"
#include "TestCompositors.h"
#include "ViewSessionManager.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A multiview of the layout under the name, with its first cell's overlay flags as given.
VevizerorSettings Record(int layout, const std::string& name, bool meter, bool tally, bool label)
{
    VevizerorSettings record(layout);
    record.Name = name;
    record.Sources[0].SourceName = name + " cam";
    record.Sources[0].ShowAudioMeter = meter;
    record.Sources[0].ShowTallyIndicator = tally;
    record.Sources[0].ShowSourceName = label;
    return record;
}

// The text of an element made of one text node ("" otherwise).
std::string TextOf(Rml::Element* element)
{
    if (!element || element->GetNumChildren() != 1)
        return "";
    auto* text = dynamic_cast<Rml::ElementText*>(element->GetChild(0));
    return text ? text->GetText() : "";
}

// The application with the session manager's helpers: the dialog's elements, the message boxes
// it opens, the session files, the log and the compositors the slots make and delete.
class SessionManager : public CAppTest
{
protected:
    // A compositor that starts nothing and notes when it goes.
    class CCountedCompositor : public CMultiTransmitter
    {
    public:
        CCountedCompositor(VevizerorSettings* live, const std::string& name, std::function<void()> gone)
            : CMultiTransmitter(live, name), m_gone(std::move(gone))
        {}
        ~CCountedCompositor() override { m_gone(); }
        void Start() override {}

    private:
        std::function<void()> m_gone;
    };

    void StartCounted()
    {
        Seams().MakeCompositor = [this](int slot, VevizerorSettings& live, const std::string& name) {
            ++m_made[slot];
            return std::make_unique<CCountedCompositor>(&live, name, [this, slot] { ++m_deleted[slot]; });
        };
        Start();
        Turn();
        m_made.clear();
    }

    // A session file as a user might have left it: the records under "Vevizerors".
    void WriteSession(const std::string& name, const std::vector<VevizerorSettings>& records)
    {
        fs::create_directories(Settings().SessionsPath);
        std::ofstream(SessionFile(name)) << nlohmann::json{{"Vevizerors", records}}.dump();
    }
    std::string SessionFile(const std::string& name) { return Settings().SessionsPath + "/" + name + ".json"; }
    std::set<std::string> SessionFiles()
    {
        std::set<std::string> files;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(Settings().SessionsPath, error))
            files.insert(entry.path().filename().string());
        return files;
    }

    // The dialog in save or load mode, shown by the next turn.
    void Open(bool load)
    {
        App().ShowSessionManager(load);
        Turn();
        ASSERT_TRUE(DialogShown());
    }
    bool DialogShown() const { return Find("session-list") != nullptr; }
    // A click delivered; what it starts is done by the end of the next turn.
    void Click(Rml::Element* element)
    {
        ASSERT_NE(element, nullptr);
        ClickOn(element);
        Turn(2);
    }
    void DoubleClick(Rml::Element* element)
    {
        ASSERT_NE(element, nullptr);
        ClickOn(element);
        ClickOn(element);
        Turn(2);
    }
    void Key(SDL_Keycode key)
    {
        PressKey(key);
        Turn(2);
    }
    // Typing reaches the window in pieces of at most kTextEventBytes, each of whole characters.
    void TypeName(const std::string& text)
    {
        constexpr size_t kTextEventBytes = sizeof(SDL_TextInputEvent::text) - 1;
        for (size_t at = 0; at < text.size();)
        {
            size_t end = std::min(text.size(), at + kTextEventBytes);
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                --end;
            Type(text.substr(at, end - at));
            at = end;
        }
        Turn();
    }

    Rml::Element* Input() const { return Find("session-name"); }
    std::string Typed() const { return Input()->GetAttribute<Rml::String>("value", ""); }
    bool InputFocused() { return App().GetRocket()->GetContext()->GetFocusElement() == Input(); }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> names;
        Rml::Element* list = Find("session-list");
        for (int i = 0; list && i < list->GetNumChildren(); ++i)
            names.push_back(list->GetChild(i)->GetAttribute<Rml::String>("data-session-name", "?"));
        return names;
    }
    Rml::Element* Row(const std::string& name) const
    {
        Rml::Element* list = Find("session-list");
        for (int i = 0; list && i < list->GetNumChildren(); ++i)
        {
            if (list->GetChild(i)->GetAttribute<Rml::String>("data-session-name", "") == name)
                return list->GetChild(i);
        }
        return nullptr;
    }
    // The row's delete icon; null when the row has none.
    Rml::Element* Icon(const std::string& name) const
    {
        Rml::Element* row = Row(name);
        Rml::Element* last = row ? row->GetLastChild() : nullptr;
        return last && last->IsClassSet("btn-delete-session") ? last : nullptr;
    }

    // The message of the box in front, when one is open.
    // The open message box's button row: the title bar has a row of buttons of the same id, so
    // the row is looked for in the document that shows a message.
    Rml::Element* BoxButtonRow() const
    {
        Rml::Element* message = Find("message");
        return message ? message->GetOwnerDocument()->GetElementById("buttons") : nullptr;
    }

    std::optional<std::string> Box() const
    {
        Rml::Element* buttons = BoxButtonRow();
        if (!buttons)
            return std::nullopt;
        return TextOf(buttons->GetOwnerDocument()->GetElementById("message"));
    }
    std::vector<std::string> BoxButtons() const
    {
        std::vector<std::string> captions;
        Rml::Element* buttons = BoxButtonRow();
        for (int i = 0; buttons && i < buttons->GetNumChildren(); ++i)
            captions.push_back(TextOf(buttons->GetChild(i)));
        return captions;
    }
    void PressBoxButton(const std::string& caption)
    {
        Rml::Element* buttons = BoxButtonRow();
        ASSERT_NE(buttons, nullptr) << "no box open";
        for (int i = 0; i < buttons->GetNumChildren(); ++i)
        {
            if (TextOf(buttons->GetChild(i)) == caption)
                return Click(buttons->GetChild(i));
        }
        FAIL() << "no button " << caption;
    }

    bool Logged(const std::string& line) const
    {
        const std::vector<std::string> lines = m_log.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::string> LinesAt(const std::string& level) const
    {
        std::vector<std::string> lines = m_log.Lines();
        std::erase_if(lines, [&](const std::string& line) { return line.rfind(level + " ", 0) != 0; });
        return lines;
    }

    std::map<int, int> m_made;
    std::map<int, int> m_deleted;
    CLogLines m_log;
};

// What a typed name is saved as, or why it is not.
struct SaveCase
{
    std::string typed;
    std::string file;  // the session file written; "" for none
    std::string logged;
    std::string box;  // the error box's text; "" for none
};

TEST_F(SessionManager, SavingATypedName)
{
    Settings().Vevizerors[0] = Record(2, "studio", true, false, true);
    StartCounted();
    const SaveCase cases[] = {
        {"  Studio A/B: Live?  ", "studio a_b_ live_.json", "INFO Saved session studio a_b_ live_", ""},
        {"   ", "", "", ""},
        {"x<y>|z*\"", "x_y__z__.json", "INFO Saved session x_y__z__", ""},
        {"..", "", "ERROR Saving of session .. failed.", "Saving of session .. failed."},
    };
    for (const SaveCase& row : cases)
    {
        SCOPED_TRACE("typed \"" + row.typed + "\"");
        const std::set<std::string> before = SessionFiles();
        Open(false);
        TypeName(row.typed);
        EXPECT_EQ(Typed(), row.typed);
        Click(Find("btn-save-load"));

        std::set<std::string> expected = before;
        if (!row.file.empty())
            expected.insert(row.file);
        EXPECT_EQ(SessionFiles(), expected);
        if (!row.logged.empty())
        {
            EXPECT_TRUE(Logged(row.logged));
        }
        EXPECT_EQ(Box().value_or(""), row.box);
        if (!row.file.empty())
        {
            // The six slots as they stand, the first one the saved multiview.
            const nlohmann::json saved = nlohmann::json::parse(ReadTextFile(Settings().SessionsPath + "/" + row.file));
            ASSERT_EQ(saved["Vevizerors"].size(), 6u);
            EXPECT_EQ(saved["Vevizerors"][0]["Name"], "studio");
            EXPECT_FALSE(DialogShown()) << "a saved session closes the dialog";
            continue;
        }
        // Nothing saved: the dialog stays, and with nothing typed the input keeps the focus.
        EXPECT_TRUE(DialogShown());
        if (row.box.empty())
        {
            EXPECT_TRUE(InputFocused());
        }
        else
        {
            PressBoxButton("ok");
        }
        Click(Find("btn-cancel"));
        EXPECT_FALSE(DialogShown());
    }
    EXPECT_EQ(LinesAt("ERROR").size(), 1u);
}

// A save that fails (a plain file where the sessions folder belongs, a name longer than a file
// name may be) shows the same box whatever the cause, the log says why it failed, and the
// program goes on.
TEST_F(SessionManager, AFailedSaveShowsItsBoxAndLogsWhy)
{
    StartCounted();
    const std::string sessions = Settings().SessionsPath;
    const std::string tooLong(251, 'n');
    const struct
    {
        const char* name;
        std::string typed;
        std::string named;  // the name the texts give: in lower case
        bool folderIsAFile;
        std::string why;
    } cases[] = {
        {"a file where the folder belongs", "Studio", "studio", true,
         "WARNING Saving session studio failed: cannot make the folder " + sessions + ": File exists"},
        {"a name over 250 bytes", tooLong, tooLong, false,
         "WARNING Saving session " + tooLong + " failed: cannot look at " + sessions + "/" + tooLong +
             ".json: File name too long"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(sessions);
        if (c.folderIsAFile)
            std::ofstream(sessions) << "not a folder";
        Open(false);
        TypeName(c.typed);
        Key(SDLK_RETURN);
        EXPECT_TRUE(Logged(c.why));
        EXPECT_TRUE(Logged("ERROR Saving of session " + c.named + " failed."));
        EXPECT_EQ(Box(), "Saving of session " + c.named + " failed.");
        EXPECT_EQ(BoxButtons(), std::vector<std::string>{"ok"});
        PressBoxButton("ok");
        EXPECT_TRUE(DialogShown());
        if (c.folderIsAFile)
        {
            EXPECT_EQ(ReadTextFile(sessions), "not a folder");
        }
        Key(SDLK_ESCAPE);
        EXPECT_FALSE(DialogShown());
    }
}

// A session of some multiviews put into six filled slots: its records replace the slots from the
// first on, each compositor deleted and made anew with the record's own overlay flags, at most
// six of them; the slots beyond keep their multiviews and their compositors.
class SessionLoading : public SessionManager, public ::testing::WithParamInterface<int>
{
};

TEST_P(SessionLoading, RecordsReplaceTheFirstSlots)
{
    const int records = GetParam();
    for (int slot = 0; slot < 6; ++slot)
        Settings().Vevizerors[slot] = Record(1, "saved " + std::to_string(slot), true, true, true);
    std::vector<VevizerorSettings> session;
    for (int i = 0; i < records; ++i)
        session.push_back(Record(2 + i % 2, "day " + std::to_string(i), false, i % 2 == 0, false));
    WriteSession("day", session);
    StartCounted();

    Open(true);
    Click(Row("day"));
    EXPECT_EQ(Typed(), "day");
    Click(Find("btn-save-load"));

    EXPECT_TRUE(Logged("INFO Loaded session day"));
    EXPECT_FALSE(DialogShown());
    const int replaced = std::min(records, 6);
    for (int slot = 0; slot < 6; ++slot)
    {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const VevizerorSettings& live = App().GetVevizerorSettings(slot);
        if (slot < replaced)
        {
            EXPECT_EQ(live.Name, "day " + std::to_string(slot));
            EXPECT_EQ(live.Layout, 2 + slot % 2);
            EXPECT_FALSE(live.Sources[0].ShowAudioMeter);
            EXPECT_EQ(live.Sources[0].ShowTallyIndicator, slot % 2 == 0);
            EXPECT_FALSE(live.Sources[0].ShowSourceName);
            EXPECT_EQ(m_deleted[slot], 1);
            EXPECT_EQ(m_made[slot], 1);
        }
        else
        {
            EXPECT_EQ(live.Name, "saved " + std::to_string(slot));
            EXPECT_TRUE(live.Sources[0].ShowAudioMeter);
            EXPECT_EQ(m_deleted[slot], 0);
            EXPECT_EQ(m_made[slot], 0);
        }
    }
    // The loaded slots are saved as they now stand.
    const nlohmann::json saved = nlohmann::json::parse(ReadTextFile(Settings().PrefPath + "settings.json"));
    EXPECT_EQ(saved["Vevizerors"][replaced - 1]["Name"], "day " + std::to_string(replaced - 1));
}

INSTANTIATE_TEST_SUITE_P(Records, SessionLoading, ::testing::Values(3, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// A session that cannot be loaded, by name or because its file went behind the list, changes no
// slot and no file.
TEST_F(SessionManager, MissingSessionChangesNothing)
{
    Settings().Vevizerors[1] = Record(2, "kept", true, false, true);
    WriteSession("gone", {Record(3, "never", false, false, false)});
    StartCounted();
    const std::string settingsFile = Settings().PrefPath + "settings.json";
    const std::string settingsBefore = ReadTextFile(settingsFile);

    EXPECT_EQ(CViewSessionManager::LoadSession("Nope"), "Loading of session Nope failed.");

    Open(true);
    Click(Row("gone"));
    fs::remove(SessionFile("gone"));
    Click(Find("btn-save-load"));
    EXPECT_TRUE(Logged("ERROR Loading of session gone failed."));
    EXPECT_EQ(Box(), "Loading of session gone failed.");
    PressBoxButton("ok");
    EXPECT_TRUE(DialogShown());
    EXPECT_EQ(App().GetVevizerorSettings(1).Name, "kept");
    EXPECT_EQ(App().GetVevizerorSettings(0).Layout, 0);
    EXPECT_TRUE(m_made.empty());
    EXPECT_TRUE(m_deleted.empty());
    EXPECT_EQ(ReadTextFile(settingsFile), settingsBefore);
    EXPECT_TRUE(SessionFiles().empty());
}

// Loading a session over a cell that records stops that recorder at the next turn, and its
// process ends.
TEST_F(SessionManager, LoadingOverARecordingCellStopsItsRecorder)
{
    CTempFolder recorderFolder;
    CTempFolder recordings;
    const char* binaryDir = std::getenv("MV_TEST_BINARY_DIR");
    ASSERT_NE(binaryDir, nullptr);
    fs::create_symlink(std::string(binaryDir) + "/tools/recorder-standin/recorder-standin",
                       recorderFolder.File(CRecordingHandler::kRecorderProgram));
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", (recorderFolder.Path() + ":" + savedPath).c_str(), 1);
    std::unique_ptr<ndi_test::ToolProcess> source =
        StartTestSource({"--width", "64", "--height", "36", "--fps", "10", "-n", "CAM A"});
    const std::string ready = source->WaitForLine("ready ", 30s);
    ASSERT_FALSE(ready.empty());
    const std::string camA = ready.substr(6);

    Settings().Vevizerors[0] = Record(2, "studio", false, false, false);
    Settings().Vevizerors[0].Sources[0].SourceName = camA;
    Settings().Vevizerors[0].RecordingDirectory = recordings.Path();
    WriteSession("other", {Record(2, "other", false, false, false)});
    StartCounted();

    VevizerorSettings& live = App().GetVevizerorSettings(0);
    CRecordingHandler* handler = CRecordingHandler::Instance();
    handler->StartRecording(live.Sources[0], handler->MakeRecordingFileName(live, 0, false), false);
    const std::shared_ptr<SourceRecording> recording = live.Sources[0].Recording.Share();
    process::Process* recorder = recording->Process;
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(TurnUntil([&] { return recording->State == RecordingState::Recording; }))
        << "state " << static_cast<int>(recording->State.load());

    Open(true);
    DoubleClick(Row("other"));
    EXPECT_EQ(App().GetVevizerorSettings(0).Name, "other");
    EXPECT_EQ(m_log.LinesWith("Recording stopped: its cell was removed"),
              std::vector<std::string>{"WARNING Recording stopped: its cell was removed"});
    EXPECT_EQ(recording->Process, nullptr);
    EXPECT_EQ(recording->State, RecordingState::Idle);
    setenv("PATH", savedPath.c_str(), 1);
}

// Save mode offers a typed name and no delete icons; load mode a disabled input and an icon on
// every row. A row click fills the input in both.
TEST_F(SessionManager, ModesShowTheirControls)
{
    WriteSession("alpha", {Record(2, "a", false, false, false)});
    WriteSession("beta", {Record(2, "b", false, false, false)});
    StartCounted();
    struct ModeCase
    {
        bool load;
        std::string heading;
        std::string action;
    };
    for (const ModeCase& mode : {ModeCase{false, "save session", "Save"}, ModeCase{true, "manage sessions", "Load"},
                                 ModeCase{false, "save session", "Save"}})
    {
        SCOPED_TRACE(mode.heading);
        Open(mode.load);
        EXPECT_EQ(Find("heading")->GetInnerRML(), mode.heading);
        EXPECT_EQ(Find("btn-save-load")->GetInnerRML(), mode.action);
        EXPECT_EQ(Input()->HasAttribute("disabled"), mode.load);
        EXPECT_EQ(Typed(), "");
        std::vector<std::string> rows = Rows();
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (std::vector<std::string>{"alpha", "beta"}));
        for (const std::string& name : rows)
        {
            Rml::Element* icon = Icon(name);
            EXPECT_EQ(icon != nullptr, mode.load) << name;
            if (icon)
            {
                EXPECT_EQ(icon->GetAttribute<Rml::String>("src", ""), "/gui/img/cross-square.svg");
            }
        }
        Click(Row("beta"));
        EXPECT_EQ(Typed(), "beta");
        EXPECT_TRUE(Row("beta")->IsClassSet("selected"));
        // Typing reaches the input only in save mode.
        Click(Input());
        TypeName("x");
        EXPECT_EQ(Typed(), mode.load ? "beta" : "betax");
        Click(Find("btn-cancel"));
        EXPECT_FALSE(DialogShown());
    }
    EXPECT_TRUE(m_made.empty()) << "nothing was loaded";
}

// A double-click on a row acts at once: in load mode it loads the row's session, in save mode it
// saves the slots under the row's name without asking.
TEST_F(SessionManager, DoubleClickOnARowActsAtOnce)
{
    Settings().Vevizerors[4] = Record(3, "now", false, false, false);
    WriteSession("alpha", {Record(2, "from alpha", false, false, false)});
    StartCounted();

    Open(false);
    DoubleClick(Row("alpha"));
    EXPECT_FALSE(Box().has_value());
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(Logged("INFO Saved session alpha"));
    const nlohmann::json saved = nlohmann::json::parse(ReadTextFile(SessionFile("alpha")));
    ASSERT_EQ(saved["Vevizerors"].size(), 6u);
    EXPECT_EQ(saved["Vevizerors"][4]["Name"], "now");

    WriteSession("alpha", {Record(2, "from alpha", false, false, false)});
    Open(true);
    DoubleClick(Row("alpha"));
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(Logged("INFO Loaded session alpha"));
    EXPECT_EQ(App().GetVevizerorSettings(0).Name, "from alpha");
}

// Return and keypad Enter act as the action button, Escape as cancel, in either mode.
TEST_F(SessionManager, KeysActAsTheButtons)
{
    WriteSession("alpha", {Record(2, "from alpha", false, false, false)});
    StartCounted();
    struct KeyCase
    {
        bool load;
        SDL_Keycode key;
        std::string logged;  // "" when the dialog is only left
    };
    const KeyCase cases[] = {
        {false, SDLK_RETURN, "INFO Saved session by key"},
        {false, SDLK_KP_ENTER, "INFO Saved session by key"},
        {false, SDLK_ESCAPE, ""},
        {true, SDLK_KP_ENTER, "INFO Loaded session alpha"},
        {true, SDLK_ESCAPE, ""},
    };
    for (const KeyCase& row : cases)
    {
        SCOPED_TRACE(std::string(row.load ? "load, " : "save, ") + SDL_GetKeyName(row.key));
        fs::remove(SessionFile("by key"));
        m_made.clear();
        const size_t linesBefore = m_log.Lines().size();
        Open(row.load);
        if (row.load)
            Click(Row("alpha"));
        else
            TypeName("By Key");
        Key(row.key);
        EXPECT_FALSE(DialogShown());
        const std::vector<std::string> lines = m_log.Lines();
        const std::vector<std::string> added(lines.begin() + static_cast<long>(linesBefore), lines.end());
        EXPECT_EQ(std::count(added.begin(), added.end(), row.logged), row.logged.empty() ? 0 : 1);
        EXPECT_EQ(fs::exists(SessionFile("by key")), row.logged == "INFO Saved session by key");
        EXPECT_EQ(m_made.contains(0), row.logged == "INFO Loaded session alpha");
    }
}

// Deleting from load mode: with Shift at once; else after a question whose "no" keeps the
// session. An icon neither fills the input nor lets its double-click load the row.
TEST_F(SessionManager, DeletingSessions)
{
    for (const std::string name : {"alpha", "studio", "r&d", "keep"})
        WriteSession(name, {Record(2, name, false, false, false)});
    StartCounted();
    Open(true);

    // The name stands as it is, in the row and in the question.
    EXPECT_EQ(TextOf(Row("r&d")->GetFirstChild()->GetLastChild()), "r&d");
    Click(Row("keep"));
    Click(Icon("r&d"));
    EXPECT_EQ(Box(), "Are you sure you want to delete session R&D?");
    EXPECT_EQ(BoxButtons(), (std::vector<std::string>{"yes", "no"}));
    EXPECT_TRUE(BoxButtonRow()->GetChild(0)->IsClassSet("accent")) << "yes is the default";
    EXPECT_EQ(Find("title"), nullptr) << "a question has no title";
    PressBoxButton("no");
    EXPECT_TRUE(fs::exists(SessionFile("r&d")));
    EXPECT_NE(Row("r&d"), nullptr);
    EXPECT_EQ(Typed(), "keep") << "the icon's click reached its row";

    Click(Icon("r&d"));
    PressBoxButton("yes");
    EXPECT_FALSE(fs::exists(SessionFile("r&d")));
    EXPECT_EQ(Row("r&d"), nullptr);

    HoldShift(true);
    Click(Icon("alpha"));
    HoldShift(false);
    EXPECT_FALSE(Box().has_value()) << "Shift deletes without asking";
    EXPECT_FALSE(fs::exists(SessionFile("alpha")));
    EXPECT_EQ(Row("alpha"), nullptr);

    // A double-click on an icon that no box covers stops there: the row would load "keep".
    Icon("studio")->DispatchEvent(Rml::EventId::Dblclick, Rml::Dictionary());
    Turn(2);
    EXPECT_TRUE(DialogShown());
    EXPECT_TRUE(m_made.empty());
    EXPECT_TRUE(m_log.LinesWith("Loaded session").empty());

    // The file went behind the list: the failure is reported and the list stays as it was.
    fs::remove(SessionFile("studio"));
    HoldShift(true);
    Click(Icon("studio"));
    HoldShift(false);
    EXPECT_TRUE(Logged("ERROR Delete of session studio failed."));
    EXPECT_EQ(Box(), "Delete of session studio failed.");
    PressBoxButton("ok");
    EXPECT_NE(Row("studio"), nullptr);
    EXPECT_TRUE(DialogShown());
    EXPECT_EQ(SessionFiles(), std::set<std::string>{"keep.json"});
}

// What the user sees of the dialog in both modes and of its question, on the screens an operator
// uses (4K at a desktop scale of 2); the dialog stands whole in the window over the dimmed page.
class SessionManagerPictures : public SessionManager, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }

    void ExpectWholeInWindow(const std::string& id)
    {
        Rml::Element* element = Find(id);
        ASSERT_NE(element, nullptr) << id;
        const int width = GetParam().x, height = GetParam().y;
        EXPECT_GT(element->GetAbsoluteLeft(), 0) << id;
        EXPECT_GT(element->GetAbsoluteTop(), 0) << id;
        EXPECT_LT(element->GetAbsoluteLeft() + element->GetOffsetWidth(), width) << id;
        EXPECT_LT(element->GetAbsoluteTop() + element->GetOffsetHeight(), height) << id;
    }
};

TEST_P(SessionManagerPictures, BothModesAndTheQuestion)
{
    std::optional<ScopedDesktopScale> scale;
    if (GetParam().x >= 3840)
        scale.emplace("2");
    Settings().Vevizerors[0] = Record(2, "studio a", false, false, false);
    for (const std::string name : {"morning show", "studio a_b_ live_", "r&d", "election night 2026 main gallery",
                                   "tour day 1", "news at six"})
        WriteSession(name, {Record(2, name, false, false, false)});
    StartCounted();

    Open(false);
    TypeName("Evening News");
    ExpectWholeInWindow("dialog");
    Keep("session-manager-save");
    Click(Find("btn-cancel"));

    Open(true);
    Click(Row("tour day 1"));
    ExpectWholeInWindow("dialog");
    Keep("session-manager-load");
    Click(Icon("studio a_b_ live_"));
    ASSERT_TRUE(Box().has_value());
    Keep("session-manager-question");
}

INSTANTIATE_TEST_SUITE_P(Screens, SessionManagerPictures, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
