// The settings dialog of a multiview in a host view, in the application's window on a private X
// server: what an opening shows, what each control stores, and when name, directory and custom
// names are applied.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <Rml/ElementFormControlSelect.h>
#include <Rml/ElementText.h>
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "App.h"
#include "DialogFixture.h"
#include "FileText.h"
#include "TempFolder.h"
#include "VevizerorSettings.h"

namespace multiviewer
{
namespace
{

// The text of an element whose only content is text; "<markup>" when it holds elements instead.
std::string TextOf(Rml::Element* element)
{
    std::string text;
    for (int i = 0; i < element->GetNumChildren(); ++i)
    {
        auto* node = dynamic_cast<Rml::ElementText*>(element->GetChild(i));
        if (!node)
            return "<markup>";
        text += node->GetText();
    }
    return text;
}

class SettingsDialog : public CDialogTest
{
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        StartHost();
    }

    Rml::ElementFormControlSelect* SelectOf(const std::string& id)
    {
        return dynamic_cast<Rml::ElementFormControlSelect*>(Element(id));
    }
    // Stores the record in slot 1 and opens its dialog by the second "btn-menu".
    void Open(const VevizerorSettings& settings)
    {
        App().SetVevizeror(1, settings);
        Click(OfClass("btn-menu").at(1));
    }
    bool IsOpen(const std::string& id) { return !Element(id)->IsClassSet("hidden"); }
    VevizerorSettings& Stored() { return Slot(1); }
    void SetValue(const std::string& id, const std::string& value) { Element(id)->SetAttribute("value", value); }
    std::string Value(const std::string& id) { return Element(id)->GetAttribute<Rml::String>("value", "<none>"); }
    void CloseCustomNameEditor()
    {
        Rml::ElementList dismiss;
        Element("modal-edit-custom-source-name")->GetElementsByClassName(dismiss, "dismiss-modal");
        Click(dismiss.at(0));
    }
    // The "Done" button: a dismiss-modal inside the dialog.
    void ClickDone()
    {
        Rml::ElementList dismiss;
        Element("modal-edit-multiviewer")->GetElementsByClassName(dismiss, "dismiss-modal");
        Click(dismiss.at(0));
    }
    Rml::Element* RowCheck(int source, const std::string& checkClass)
    {
        for (Rml::Element* check : OfClass(checkClass))
        {
            if (check->GetAttribute<int>("data-source", -1) == source)
                return check;
        }
        return nullptr;
    }
};

// Rows stand for real sources only, each under its index; the audio choices name every real
// source once; names are shown as text, never read as markup.
TEST_F(SettingsDialog, OpeningListsRealSourcesWithTheirIndexAndNameAsText)
{
    struct Case
    {
        std::vector<std::string> names;
        std::vector<std::string> customNames;
        std::vector<int> rowSources;
        std::vector<std::string> rowTexts;
        std::vector<std::string> optionValues;
        std::vector<std::string> optionTexts;
    };
    const Case cases[] = {
        {{"", "CLOCK 24h", "A", "A"}, {}, {2, 3}, {"A", "A"}, {"", "A"}, {"-", "A"}},
        {{"A", "B", "CLOCK 12h"}, {"", "Cam B"}, {0, 1}, {"A", "Cam B"}, {"", "A", "B"}, {"-", "A", "B"}},
        {{"<b>A & B</b>"}, {}, {0}, {"<b>A & B</b>"}, {"", "<b>A & B</b>"}, {"-", "<b>A & B</b>"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.names.back());
        VevizerorSettings settings = Multiview(2, c.names);
        for (size_t i = 0; i < c.customNames.size(); ++i)
            settings.Sources[i].CustomSourceName = c.customNames[i];
        Open(settings);
        ASSERT_TRUE(IsOpen("modal-edit-multiviewer"));
        EXPECT_EQ(Host().Slot(), 1);

        std::vector<int> rowSources;
        std::vector<std::string> rowTexts;
        for (Rml::Element* name : OfClass("source-name"))
        {
            if (name->GetTagName() != "div")
                continue;  // the other dialog's list
            rowSources.push_back(name->GetAttribute<int>("data-source", -1));
            rowTexts.push_back(TextOf(name));
        }
        EXPECT_EQ(rowSources, c.rowSources);
        EXPECT_EQ(rowTexts, c.rowTexts);
        EXPECT_EQ(OfClass("btn-edit-sourcename").size(), c.rowSources.size());

        Rml::ElementFormControlSelect* audio = SelectOf("audio-source");
        std::vector<std::string> optionValues;
        std::vector<std::string> optionTexts;
        for (int i = 0; i < audio->GetNumOptions(); ++i)
        {
            optionValues.push_back(audio->GetOption(i)->GetAttribute<Rml::String>("value", "?"));
            optionTexts.push_back(TextOf(audio->GetOption(i)));
        }
        EXPECT_EQ(optionValues, c.optionValues);
        EXPECT_EQ(optionTexts, c.optionTexts);
        HideDialogs();
    }
}

// Filling the selects while opening stores nothing, also when an earlier close failed its check;
// choices made afterwards are stored.
TEST_F(SettingsDialog, SelectsStoreOnlyTheUsersChoices)
{
    VevizerorSettings settings = Multiview(2, {"A", "B"});
    settings.AudioSource = "B";
    settings.VevizerorResolution = 13;
    Open(settings);
    EXPECT_EQ(Host().ApplyCount(), 0);
    EXPECT_EQ(SelectOf("vevizeror-resolution")->GetNumOptions(), 24);
    EXPECT_EQ(SelectOf("vevizeror-resolution")->GetValue(), "13");
    EXPECT_EQ(SelectOf("audio-source")->GetValue(), "B");

    SelectOf("vevizeror-resolution")->SetValue("5");
    EXPECT_EQ(Stored().VevizerorResolution, 5);

    // A close refused by its check leaves the dialog open; opening it again must not store the
    // selects' filling either.
    CTempFolder folder;
    SetValue("recording-directory", folder.File("missing"));
    ClickDone();
    EXPECT_EQ(BoxMessage(), "Recording directory does not exist.");
    AnswerBox();
    ASSERT_TRUE(IsOpen("modal-edit-multiviewer"));
    OfClass("btn-menu").at(1)->Click();
    EXPECT_EQ(Stored().AudioSource, "B");
    EXPECT_EQ(Stored().VevizerorResolution, 5);

    SelectOf("audio-source")->SetValue("");
    EXPECT_EQ(Stored().AudioSource, "");
}

// A column heading turns every box of its column off when all are on, else all on.
TEST_F(SettingsDialog, ColumnHeadingTurnsTheWholeColumn)
{
    const struct
    {
        std::vector<bool> tallyBefore;
        bool expected;
    } cases[] = {{{true, true, true}, false}, {{true, false, true}, true}, {{false, false, false}, true}};
    for (const auto& c : cases)
    {
        VevizerorSettings settings = Multiview(2, {"A", "", "B", "C"});
        settings.Sources[0].ShowTallyIndicator = c.tallyBefore[0];
        settings.Sources[2].ShowTallyIndicator = c.tallyBefore[1];
        settings.Sources[3].ShowTallyIndicator = c.tallyBefore[2];
        settings.Sources[2].ShowAudioMeter = true;
        Open(settings);
        Rml::Element* tallyHeading = nullptr;
        for (Rml::Element* heading : OfClass("heading-check"))
        {
            if (heading->GetAttribute<Rml::String>("data-kind", "") == "tally")
                tallyHeading = heading;
        }
        ASSERT_NE(tallyHeading, nullptr);
        Click(tallyHeading);
        for (int source : {0, 2, 3})
        {
            EXPECT_EQ(Stored().Sources[source].ShowTallyIndicator, c.expected) << source;
            EXPECT_EQ(RowCheck(source, "check-tally")->IsClassSet("on"), c.expected) << source;
        }
        EXPECT_FALSE(Stored().Sources[1].ShowTallyIndicator) << "an empty cell has no box";
        EXPECT_TRUE(Stored().Sources[2].ShowAudioMeter) << "another column changed";
        HideDialogs();
    }
}

// Switches, radios, their labels and the per-source boxes store their choice at once; a control
// of the receive-mode class without a radio stores nothing.
TEST_F(SettingsDialog, ImmediateControlsStoreAtOnce)
{
    VevizerorSettings settings = Multiview(2, {"A", "B"});
    settings.NdiMode = 1;
    settings.Sources[1].SelectedForSynchronizedRecording = true;
    Open(settings);
    EXPECT_TRUE(Element("proxy-resolution")->IsClassSet("on"));

    Click("btn-toggle-analytics");
    EXPECT_TRUE(Stored().ShowAnalytics);
    Click(Element("audio-only")->GetParentNode());
    EXPECT_EQ(Stored().NdiMode, 2) << "chosen by its label";
    Click("full-resolution");
    EXPECT_EQ(Stored().NdiMode, 0) << "chosen by the radio";
    EXPECT_TRUE(Element("full-resolution")->IsClassSet("on"));
    EXPECT_FALSE(Element("audio-only")->IsClassSet("on"));

    const int applied = Host().ApplyCount();
    Element("empty-mode-label")->Click();
    EXPECT_EQ(Host().ApplyCount(), applied);
    EXPECT_EQ(Stored().NdiMode, 0);

    Click(RowCheck(1, "check-source-name"));
    EXPECT_TRUE(Stored().Sources[1].ShowSourceName);
    EXPECT_FALSE(Stored().Sources[0].ShowSourceName);
    Click(RowCheck(1, "check-source-name"));
    EXPECT_FALSE(Stored().Sources[1].ShowSourceName);

    Click("btn-toggle-synchronized-recording");
    EXPECT_TRUE(Stored().SynchronizedRecording);
    EXPECT_FALSE(Stored().Sources[1].SelectedForSynchronizedRecording) << "switching clears the selection";
}

// While a recorder runs, the synchronized-recording switch is disabled and a click on it changes
// neither the record nor the switch: its selection is what stops the recording.
TEST_F(SettingsDialog, SynchronizedSwitchIgnoredWhileRecording)
{
    VevizerorSettings settings = Multiview(2, {"A", "B"});
    settings.SynchronizedRecording = true;
    settings.Sources[0].SelectedForSynchronizedRecording = true;
    settings.Sources[0].Recording->State = RecordingState::Ready;
    Open(settings);
    Rml::Element* toggle = Element("btn-toggle-synchronized-recording");
    EXPECT_TRUE(toggle->IsClassSet("disabled"));
    const int applied = Host().ApplyCount();
    Click(toggle);
    EXPECT_TRUE(toggle->IsClassSet("on"));
    EXPECT_EQ(Host().ApplyCount(), applied);
    EXPECT_TRUE(Stored().SynchronizedRecording);
    EXPECT_TRUE(Stored().Sources[0].SelectedForSynchronizedRecording);
    Stored().Sources[0].Recording->State = RecordingState::Idle;
}

// Name and directory are applied when the dialog closes, and only when the directory takes
// files; a refused close keeps the dialog open and stores nothing.
TEST_F(SettingsDialog, ClosingChecksTheDirectoryBeforeApplyingNameAndDirectory)
{
    CTempFolder folder;
    const std::string file = folder.Write("a-file", "x");
    std::filesystem::create_directory(folder.File("read-only"));
    chmod(folder.File("read-only").c_str(), 0555);
    const bool root = geteuid() == 0;
    const struct
    {
        std::string name;
        std::string directory;
        std::string message;  // "" when the close goes through
        std::string storedDirectory;
    } cases[] = {
        {"  Studio B ", "   ", "", ""},
        {"Studio B", " " + folder.Path() + " ", "", folder.Path()},
        {"Studio B", folder.File("missing"), "Recording directory does not exist.", ""},
        {"Studio B", file, "Recording directory is not writable.", ""},
        {"Studio B", folder.File("read-only"), root ? "" : "Recording directory is not writable.",
         folder.File("read-only")},
        {"Studio B", folder.File(std::string(300, 'n')), "Recording directory cannot be checked: File name too long.",
         ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.directory);
        VevizerorSettings settings = Multiview(2, {"A"});
        settings.RecordingDirectory = "/old";
        Open(settings);
        SetValue("multiviewer-name", c.name);
        SetValue("recording-directory", c.directory);
        const int refreshes = Host().RefreshCount();
        ClickDone();
        EXPECT_EQ(BoxMessage(), c.message);
        if (c.message.empty())
        {
            EXPECT_FALSE(IsOpen("modal-edit-multiviewer"));
            EXPECT_FALSE(IsOpen("modal"));
            EXPECT_EQ(Stored().Name, c.name) << "the name is stored as typed";
            EXPECT_EQ(Stored().RecordingDirectory, c.storedDirectory);
            EXPECT_EQ(Host().RefreshCount(), refreshes + 1);
        }
        else
        {
            EXPECT_TRUE(IsOpen("modal-edit-multiviewer"));
            EXPECT_TRUE(IsOpen("modal"));
            EXPECT_EQ(Stored().Name, "Studio") << "nothing of a refused close is stored";
            EXPECT_EQ(Stored().RecordingDirectory, "/old");
            EXPECT_EQ(Host().RefreshCount(), refreshes);
            AnswerBox();
        }
        HideDialogs();
    }
    chmod(folder.File("read-only").c_str(), 0755);
}

// What the user types reaches the settings file at the close, and a file of the user's named like
// the probe keeps its bytes.
TEST_F(SettingsDialog, TypedNameAndDirectoryReachTheSettingsFile)
{
    CTempFolder folder;
    const std::string dummy = folder.Write("dummy", "the user's own bytes");
    Open(Multiview(2, {"A"}));
    SetValue("multiviewer-name", "");
    SetValue("recording-directory", "");
    Click("multiviewer-name");
    TypeText("Typed studio");
    Click("recording-directory");
    TypeText(folder.Path());
    EXPECT_EQ(Stored().Name, "Studio") << "applied before the close";
    ClickDone();
    EXPECT_EQ(Stored().Name, "Typed studio");
    EXPECT_EQ(Stored().RecordingDirectory, folder.Path());
    const std::string file = ReadTextFile(Settings().PrefPath + "settings.json");
    EXPECT_NE(file.find("\"Typed studio\""), std::string::npos);
    EXPECT_NE(file.find("\"" + folder.Path() + "\""), std::string::npos);
    EXPECT_EQ(ReadTextFile(dummy), "the user's own bytes");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "a probe was left";
}

// Names up to their fields' limit of 256 characters open whole, whatever the width of their
// letters in bytes, and survive an edit of another field and of themselves: the end of the name
// is never lost.
TEST_F(SettingsDialog, NamesOfWideLettersOpenWholeAndSurviveEdits)
{
    CTempFolder folder;
    const struct
    {
        const char* width;
        std::string letter;
    } letters[] = {{"1 byte", "a"}, {"2 bytes", "\u00e9"}, {"3 bytes", "\u6771"}, {"4 bytes", "\U0001D49C"}};
    for (const auto& letter : letters)
    {
        for (const size_t length : {size_t{100}, size_t{256}})
        {
            SCOPED_TRACE(std::to_string(length) + " letters of " + letter.width);
            std::string name;
            for (size_t i = 1; i < length; ++i)
                name += letter.letter;
            const std::string edited = name + "Z";
            name += "9";
            VevizerorSettings settings = Multiview(2, {"CAM 1"});
            settings.Name = name;
            settings.Sources[0].CustomSourceName = name;

            // Another field edited: the name stays whole.
            Open(settings);
            EXPECT_EQ(Value("multiviewer-name"), name);
            Click("recording-directory");
            TypeText(folder.Path());
            ClickDone();
            EXPECT_EQ(Stored().RecordingDirectory, folder.Path());
            EXPECT_EQ(Stored().Name, name);

            // The name itself edited at its end, where the opened field has its caret.
            Open(Stored());
            PressKey(SDLK_BACKSPACE);
            TypeText("Z");
            ClickDone();
            EXPECT_EQ(Stored().Name, edited);
            EXPECT_EQ(Stored().Sources[0].CustomSourceName, name) << "another field edited";

            // The custom name in its editor, the same way.
            Open(Stored());
            Click(OfClass("btn-edit-sourcename").at(0));
            EXPECT_EQ(Value("custom-source-name"), name);
            PressKey(SDLK_BACKSPACE);
            TypeText("Z");
            CloseCustomNameEditor();
            EXPECT_EQ(Stored().Sources[0].CustomSourceName, edited);
            ClickDone();
            EXPECT_EQ(Stored().Name, edited);
        }
    }
}

// A stored name longer than its field opens with the field's first 256 characters: left as it
// is, also while another field is edited, the whole stored name stays; changed, the field's text
// is stored. Typing and pasting stop at 256 characters, so a pasted megabyte stores its start.
TEST_F(SettingsDialog, NamesLongerThanTheirFieldAreKeptUnlessChanged)
{
    CTempFolder folder;
    const std::string huge = "Studio " + std::string(size_t{10} << 20, 'x');
    const std::string fieldText = "Studio " + std::string(249, 'x');
    VevizerorSettings settings = Multiview(2, {"CAM 1"});
    settings.Name = huge;
    settings.Sources[0].CustomSourceName = huge;
    Open(settings);
    EXPECT_EQ(Value("multiviewer-name"), fieldText);
    SetValue("recording-directory", folder.Path());
    ClickDone();
    EXPECT_EQ(Stored().Name, huge);
    EXPECT_EQ(Stored().RecordingDirectory, folder.Path());

    Open(Stored());
    Click(OfClass("btn-edit-sourcename").at(0));
    EXPECT_EQ(Value("custom-source-name"), fieldText);
    CloseCustomNameEditor();
    EXPECT_EQ(Stored().Sources[0].CustomSourceName, huge);
    Click(OfClass("btn-edit-sourcename").at(0));
    PressKey(SDLK_BACKSPACE);
    CloseCustomNameEditor();
    EXPECT_EQ(Stored().Sources[0].CustomSourceName, fieldText.substr(0, 255));

    Click("multiviewer-name");
    SDL_SetClipboardText(std::string(size_t{1} << 20, 'p').c_str());
    PressKey(SDLK_a, KMOD_CTRL);
    PressKey(SDLK_v, KMOD_CTRL);
    Turn();
    ClickDone();
    EXPECT_EQ(Stored().Name, std::string(256, 'p'));
}

// A freshly opened field has its caret at the end and nothing selected, whatever the user left in
// the field of the dialog before, also of another slot or source: typing appends.
TEST_F(SettingsDialog, FieldsOpenWithTheCaretAtTheEnd)
{
    const struct
    {
        const char* what;
        std::string field;
        std::function<void()> leave;  // keys pressed in the field before it is closed
        std::string expected;  // the field's text after "Z" is typed into the next opening
    } cases[] = {
        {"caret after the eighth character", "multiviewer-name",
         [&] {
             PressKey(SDLK_HOME);
             for (int i = 0; i < 8; ++i)
                 PressKey(SDLK_RIGHT);
         },
         "Sixteen WallZ"},
        {"a selection", "multiviewer-name",
         [&] {
             for (int i = 0; i < 4; ++i)
                 PressKey(SDLK_LEFT, KMOD_SHIFT);
         },
         "Sixteen WallZ"},
        {"a selection in another source's custom name", "custom-source-name",
         [&] {
             PressKey(SDLK_HOME);
             PressKey(SDLK_END, KMOD_SHIFT);
         },
         "Wide shotZ"},
    };
    VevizerorSettings first = Multiview(2, {"CAM 1", "CAM 2"});
    first.Name = "multiviewer 3";
    first.Sources[0].CustomSourceName = "Close-up";
    VevizerorSettings second = Multiview(2, {"CAM 1", "CAM 2"});
    second.Name = "Sixteen Wall";
    second.Sources[1].CustomSourceName = "Wide shot";
    App().SetVevizeror(0, first);
    App().SetVevizeror(1, second);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool custom = c.field == "custom-source-name";
        Click(OfClass("btn-menu").at(0));
        if (custom)
            Click(OfClass("btn-edit-sourcename").at(0));
        c.leave();
        Turn();
        if (custom)
            CloseCustomNameEditor();
        ClickDone();

        Click(OfClass("btn-menu").at(1));
        if (custom)
            Click(OfClass("btn-edit-sourcename").at(1));
        TypeText("Z");
        EXPECT_EQ(Value(c.field), c.expected);
        HideDialogs();
    }
}

// The recording directory takes a path of up to 4096 characters: a pasted megabyte is cut to
// that, so the window goes on answering.
TEST_F(SettingsDialog, RecordingDirectoryTakesAPathsLength)
{
    Open(Multiview(2, {"CAM 1"}));
    Click("recording-directory");
    SDL_SetClipboardText(("/tmp/" + std::string(size_t{1} << 20, 'd')).c_str());
    PressKey(SDLK_v, KMOD_CTRL);
    Turn();
    EXPECT_EQ(Value("recording-directory"), "/tmp/" + std::string(4091, 'd'));
}

// The pencil opens the custom-name editor beside the dialog; closing the editor leaves the dialog
// open and applies the trimmed name to the record and the row; an empty name shows the source's
// own again; closing the dialog closes and applies an open editor as well.
TEST_F(SettingsDialog, CustomNameEditorAppliesWhenItCloses)
{
    Open(Multiview(2, {"", "CAM 1", "CAM 2"}));
    Rml::Element* editor = Element("modal-edit-custom-source-name");
    const auto pencil = [&](int source) {
        for (Rml::Element* element : OfClass("btn-edit-sourcename"))
        {
            if (element->GetAttribute<int>("data-source", -1) == source)
                return element;
        }
        return static_cast<Rml::Element*>(nullptr);
    };
    const auto rowText = [&](int source) {
        for (Rml::Element* name : OfClass("source-name"))
        {
            if (name->GetTagName() == "div" && name->GetAttribute<int>("data-source", -1) == source)
                return TextOf(name);
        }
        return std::string("no row");
    };

    Click(pencil(2));
    ASSERT_TRUE(IsOpen("modal-edit-custom-source-name"));
    EXPECT_TRUE(IsOpen("modal2"));
    const float dp = Host().GetDocument()->GetContext()->GetDensityIndependentPixelRatio();
    const float dialogLeft = Element("modal-edit-multiviewer")->GetAbsoluteLeft();
    EXPECT_NEAR(editor->GetAbsoluteLeft(), dialogLeft + 18 * dp, 1.0f);
    const float pencilMiddle = pencil(2)->GetAbsoluteTop() + pencil(2)->GetClientHeight() / 2;
    EXPECT_NEAR(editor->GetAbsoluteTop() + editor->GetOffsetHeight() / 2, pencilMiddle, 1.5f);

    Click("custom-source-name");
    TypeText("  Wide shot  ");
    CloseCustomNameEditor();
    EXPECT_FALSE(IsOpen("modal-edit-custom-source-name"));
    EXPECT_FALSE(IsOpen("modal2"));
    EXPECT_TRUE(IsOpen("modal-edit-multiviewer")) << "the editor closes alone";
    EXPECT_EQ(Stored().Sources[2].CustomSourceName, "Wide shot");
    EXPECT_EQ(rowText(2), "Wide shot");

    Click(pencil(2));
    EXPECT_EQ(Element("custom-source-name")->GetAttribute<Rml::String>("value", ""), "Wide shot");
    SetValue("custom-source-name", " ");
    CloseCustomNameEditor();
    EXPECT_EQ(Stored().Sources[2].CustomSourceName, "");
    EXPECT_EQ(rowText(2), "CAM 2");

    // While the editor is open its container covers the dialog, so the dialog's own close is
    // clicked on the element.
    Click(pencil(1));
    SetValue("custom-source-name", "<i>Close-up</i>");
    Rml::ElementList dismiss;
    Element("modal-edit-multiviewer")->GetElementsByClassName(dismiss, "dismiss-modal");
    dismiss.at(0)->Click();
    EXPECT_FALSE(IsOpen("modal-edit-custom-source-name"));
    EXPECT_FALSE(IsOpen("modal2"));
    EXPECT_FALSE(IsOpen("modal-edit-multiviewer"));
    EXPECT_EQ(Stored().Sources[1].CustomSourceName, "<i>Close-up</i>");
    EXPECT_EQ(rowText(1), "<i>Close-up</i>");
}

}  // namespace
}  // namespace multiviewer
