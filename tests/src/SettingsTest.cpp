/*
 * Exercises CSettings::Load and Save on settings.json in a scratch folder. A first start writes
 * the defaults; a round trip keeps the stored fields and resets run-time fields; a table of file
 * texts pins down how values are read, converted, clipped to six slots and to each layout's cells,
 * and how legacy keys are mapped. Files that cannot be used are kept aside under settings.json.bad
 * and then .bad.1, .bad.2 and so on; when no name is free, saves are refused until that file is
 * gone. Further tests cover invalid UTF-8 in names and saves from several threads, which must
 * never leave a reader a partial file.
 */
#include "Settings.h"

#include "LogLines.h"
#include "SettingsTestFiles.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <tuple>
#include <thread>

using multiviewer::CSettings;
using multiviewer::RecordingState;
using multiviewer::SourceSettings;
using multiviewer::VevizerorSettings;

namespace
{

// The fields that files hold, as one comparable value.
auto StoredFields(const VevizerorSettings& r)
{
    // std::tie yields a tuple of references, so two records compare field by field with == and
    // gtest can print them; run-time fields such as id and PendingSynchronizedRecorders are left
    // out.
    return std::tie(r.Layout, r.Name, r.RecordingDirectory, r.SynchronizedRecording, r.ShowAnalytics, r.NdiOutput,
                    r.NdiMode, r.VevizerorResolution, r.AudioSource);
}

auto StoredFields(const SourceSettings& s)
{
    return std::tie(s.SourceName, s.CustomSourceName, s.CustomAudioSourceName, s.ShowAudioMeter, s.ShowSourceName,
                    s.ShowTallyIndicator);
}

// Compares stored fields only, cell by cell; the size assertion returns from the helper before the
// loop could index past the shorter list.
void ExpectSameStoredFields(const VevizerorSettings& actual, const VevizerorSettings& expected)
{
    EXPECT_EQ(StoredFields(actual), StoredFields(expected));
    ASSERT_EQ(actual.Sources.size(), expected.Sources.size());
    for (size_t i = 0; i < actual.Sources.size(); ++i)
        EXPECT_EQ(StoredFields(actual.Sources[i]), StoredFields(expected.Sources[i])) << "cell " << i;
}

// A record of the given layout with every stored and run-time field away from its default.
VevizerorSettings BusyRecord(int layout)
{
    // The layout decides how many source cells the record has; the loop below fills each of them.
    VevizerorSettings record(layout);
    // The name mixes non-ASCII bytes, a quote and a backslash so the round trip covers escaping.
    record.Name = "Studio " + std::to_string(layout) + " \xC3\xBC \"quoted\" \\";
    record.RecordingDirectory = "/srv/rec/" + std::to_string(layout);
    record.SynchronizedRecording = layout % 2 == 0;
    record.ShowAnalytics = layout % 2 == 1;
    record.NdiOutput = true;
    record.NdiMode = layout % 3;
    // Every value depends on the layout, so records in different slots differ and a slot mix-up
    // would show.
    record.VevizerorResolution = 20 - layout;
    record.AudioSource = "PC (Audio)";
    for (size_t i = 0; i < record.Sources.size(); ++i)
    {
        SourceSettings source("PC (" + std::to_string(i) + ")", "label " + std::to_string(i), i % 2 ? "PC (Mic)" : "",
                              i % 2 == 0, i % 3 == 0, i % 4 != 0);
        source.ReceiveNameOverride = "other";
        source.SelectedForSynchronizedRecording = true;
        source.AudioChannelCount = 8;
        source.AudioMixLeft = 12;
        source.AudioMixRight = 48;
        // Recording is reached through a pointer-like member; its state is set here to show that
        // loading starts a fresh one.
        source.Recording->State = RecordingState::Recording;
        source.Recording->SecondsRecorded = 5;
        record.Sources[i] = source;
    }
    // Run-time fields are set away from their defaults of -1, 0 and -1 so the round trip can show
    // them being reset.
    record.id = 9;
    record.RenderDevice = 1;
    record.PendingSynchronizedRecorders = 3;
    return record;
}

using SettingsFile = SettingsFolder;

TEST_F(SettingsFile, FirstStartWritesTheDefaultsByteForByte)
{
    CSettings settings(Folder());
    settings.Load();
    // With no file present, Load itself writes the defaults, and the text must match exactly.
    EXPECT_EQ(ReadFile("settings.json"), kDefaultSettingsText);
    EXPECT_FALSE(Exists("settings.json.bad"));
    EXPECT_EQ(settings.Display, -1);
    EXPECT_TRUE(settings.FullScreen);
    EXPECT_EQ(settings.Window.Right, 1280);
    ASSERT_EQ(settings.Vevizerors.size(), 6u);
    EXPECT_EQ(settings.SessionsPath, Folder() + "/sessions");

    settings.LogLevel = "debug";
    settings.Save();
    // The saved text is compact and holds FullScreen, LogLevel and RenderDevice next to each other
    // in that order.
    EXPECT_NE(ReadFile("settings.json").find(R"("FullScreen":true,"LogLevel":"debug","RenderDevice":0,)"),
              std::string::npos);
}

TEST_F(SettingsFile, RoundTripKeepsStoredFieldsAndResetsRunTimeFields)
{
    CSettings saved(Folder());
    saved.AudioPlaybackDevice = "Speakers (USB)";
    saved.RestartSchedule = "0 0 3 * * *";
    saved.Display = 2;
    saved.RenderDevice = 1;
    saved.FullScreen = false;
    saved.FullCrashDumps = true;
    saved.Window = {-10, 20, 1930, 1100};
    saved.LogLevel = "debug";
    for (int slot = 0; slot < 6; ++slot)
        saved.Vevizerors[slot] = BusyRecord(slot);
    saved.Save();

    const std::string text = ReadFile("settings.json");
    // None of the run-time keys may be written, and the text has no newlines and no space after a
    // colon or comma; the record's RenderDevice is matched only when a closing brace follows,
    // because the top-level RenderDevice, also 1, is stored.
    for (const char* runTimeKey : {"\"id\"", "\"RenderDevice\":1}", "NdiLowQuality", "Pending", "ReceiveNameOverride",
                                   "Selected", "AudioMix", "AudioChannelCount", "\"Recording\"", "\n", ": ", ", "})
        EXPECT_EQ(text.find(runTimeKey), std::string::npos) << runTimeKey;

    CSettings loaded(Folder());
    loaded.Load();
    EXPECT_EQ(loaded.AudioPlaybackDevice, "Speakers (USB)");
    EXPECT_EQ(loaded.RestartSchedule, "0 0 3 * * *");
    EXPECT_EQ(loaded.Display, 2);
    EXPECT_EQ(loaded.RenderDevice, 1);
    EXPECT_FALSE(loaded.FullScreen);
    EXPECT_TRUE(loaded.FullCrashDumps);
    EXPECT_EQ(loaded.Window.Left, -10);
    EXPECT_EQ(loaded.Window.Top, 20);
    EXPECT_EQ(loaded.Window.Right, 1930);
    EXPECT_EQ(loaded.Window.Bottom, 1100);
    EXPECT_EQ(loaded.LogLevel, "debug");
    for (int slot = 0; slot < 6; ++slot)
    {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const VevizerorSettings& record = loaded.Vevizerors[slot];
        ExpectSameStoredFields(record, saved.Vevizerors[slot]);
        EXPECT_EQ(record.id, -1);
        EXPECT_EQ(record.RenderDevice, 0);
        EXPECT_EQ(record.PendingSynchronizedRecorders, -1);
        for (size_t i = 0; i < record.Sources.size(); ++i)
        {
            const SourceSettings& source = record.Sources[i];
            EXPECT_EQ(source.ReceiveNameOverride, "");
            EXPECT_FALSE(source.SelectedForSynchronizedRecording);
            EXPECT_EQ(source.AudioChannelCount, 0);
            EXPECT_EQ(source.AudioMixLeft, 1u);
            EXPECT_EQ(source.AudioMixRight, 2u);
            EXPECT_EQ(source.Recording->State, RecordingState::Idle);
            // The loaded source has its own recording state instead of sharing the saved object's.
            EXPECT_FALSE(source.Recording.SharesStateWith(saved.Vevizerors[slot].Sources[i].Recording));
        }
    }
    EXPECT_FALSE(Exists("settings.json.bad"));
}

// A source object with the three required flags.
std::string Source(const std::string& name, bool meter = true)
{
    // Builds one source object; ShowSourceName is always false and ShowTallyIndicator always true,
    // and the meter flag can be switched off.
    return R"({"SourceName":")" + name + R"(","ShowAudioMeter":)" + (meter ? "true" : "false") +
           R"(,"ShowSourceName":false,"ShowTallyIndicator":true})";
}

std::string WithVevizerors(const std::string& elements)
{
    return R"({"Vevizerors":[)" + elements + "]}";
}

// One row of the reading table: the file text, whether a copy must appear as settings.json.bad,
// and checks on the loaded settings.
struct ReadCase
{
    const char* what;
    std::string fileText;
    bool keptAside;  // a value of the wrong type makes a copy of the file
    std::function<void(const CSettings&)> check;
};

TEST_F(SettingsFile, ReadingRules)
{
    // Defaults these rows rely on: Window 0, 0, 1280, 720; Display -1; FullScreen true; layout 0
    // with 16 cells; layout 2 with 4; layout 5 with 1.
    const ReadCase cases[] = {
        {"a partial Window replaces only what it holds", R"({"Window":{"Right":1920}})", false,
         [](const CSettings& s) {
             EXPECT_EQ(s.Window.Left, 0);
             EXPECT_EQ(s.Window.Top, 0);
             EXPECT_EQ(s.Window.Right, 1920);
             EXPECT_EQ(s.Window.Bottom, 720);
             EXPECT_TRUE(s.FullScreen);
             EXPECT_EQ(s.Display, -1);
         }},
        {"top-level values",
         R"({"AudioPlaybackDevice":"Out","Display":1,"RenderDevice":3,"FullScreen":false,)"
         R"("FullCrashDumps":true,"RestartSchedule":"0 0 3 * * *","LogLevel":"debug","Unknown":1})",
         false,
         [](const CSettings& s) {
             EXPECT_EQ(s.AudioPlaybackDevice, "Out");
             EXPECT_EQ(s.Display, 1);
             EXPECT_EQ(s.RenderDevice, 3);
             EXPECT_FALSE(s.FullScreen);
             EXPECT_TRUE(s.FullCrashDumps);
             EXPECT_EQ(s.RestartSchedule, "0 0 3 * * *");
             EXPECT_EQ(s.LogLevel, "debug");
         }},
        {"integers cut fractions toward zero and take booleans",
         R"({"Display":-2.7,"RenderDevice":true,"Vevizerors":[{"VevizerorResolution":13.9,"NdiMode":false}]})", false,
         [](const CSettings& s) {
             EXPECT_EQ(s.Display, -2);
             EXPECT_EQ(s.RenderDevice, 1);
             EXPECT_EQ(s.Vevizerors[0].VevizerorResolution, 13);
             EXPECT_EQ(s.Vevizerors[0].NdiMode, 0);
         }},
        {"booleans are strict", R"({"FullScreen":0,"FullCrashDumps":"true","Display":4})", true,
         [](const CSettings& s) {
             EXPECT_TRUE(s.FullScreen);
             EXPECT_FALSE(s.FullCrashDumps);
             EXPECT_EQ(s.Display, 4);
         }},
        {"more than six multiviews fill the six slots from the first",
         WithVevizerors(R"({"Name":"m0"},{"Name":"m1"},{"Name":"m2"},{"Name":"m3"},{"Name":"m4"},{"Name":"m5"},)"
                        R"({"Name":"m6"},{"Name":"m7"})"),
         false,
         [](const CSettings& s) {
             ASSERT_EQ(s.Vevizerors.size(), 6u);
             for (int k = 0; k < 6; ++k)
                 EXPECT_EQ(s.Vevizerors[k].Name, "m" + std::to_string(k));
         }},
        {"fewer multiviews leave the other slots alone", WithVevizerors(R"({"Layout":5,"Name":"only"})"), false,
         [](const CSettings& s) {
             EXPECT_EQ(s.Vevizerors[0].Name, "only");
             EXPECT_EQ(s.Vevizerors[0].Sources.size(), 1u);
             EXPECT_EQ(s.Vevizerors[1].Layout, 0);
             EXPECT_EQ(s.Vevizerors[1].Sources.size(), 16u);
         }},
        {"more sources than cells",
         WithVevizerors(R"({"Layout":2,"Sources":[)" + Source("a") + "," + Source("b") + "," + Source("c") + "," +
                        Source("d") + "," + Source("e") + "," + Source("f") + "]}"),
         false,
         [](const CSettings& s) {
             const auto& sources = s.Vevizerors[0].Sources;
             ASSERT_EQ(sources.size(), 4u);
             EXPECT_EQ(sources[0].SourceName, "a");
             EXPECT_EQ(sources[3].SourceName, "d");
             EXPECT_TRUE(sources[3].ShowAudioMeter && sources[3].ShowTallyIndicator && !sources[3].ShowSourceName);
         }},
        {"fewer sources than cells",
         WithVevizerors(R"({"Layout":2,"Sources":[)" + Source("a") + "," + Source("b", false) + "]}"), false,
         [](const CSettings& s) {
             const auto& sources = s.Vevizerors[0].Sources;
             ASSERT_EQ(sources.size(), 4u);
             EXPECT_EQ(sources[1].SourceName, "b");
             EXPECT_FALSE(sources[1].ShowAudioMeter);
             EXPECT_EQ(sources[2].SourceName, "");
             EXPECT_EQ(sources[3].SourceName, "");
             EXPECT_FALSE(sources[2].ShowTallyIndicator);
         }},
        {"legacy keys",
         WithVevizerors(R"({"NdiLowQuality":false,"NdiMode":2},{"NdiMode":2,"NdiLowQuality":true},)"
                        R"({"id":7,"RenderDevice":1,"Layout":5,"Sources":[)" +
                        Source("CLOCK") + "]},{\"Layout\":5,\"Sources\":[" + Source("CLOCK 12h") + "]}"),
         false,
         [](const CSettings& s) {
             EXPECT_EQ(s.Vevizerors[0].NdiMode, 0);
             EXPECT_EQ(s.Vevizerors[1].NdiMode, 1);
             EXPECT_EQ(s.Vevizerors[2].id, 7);
             EXPECT_EQ(s.Vevizerors[2].RenderDevice, 1);
             EXPECT_EQ(s.Vevizerors[2].Sources[0].SourceName, "CLOCK 24h");
             EXPECT_EQ(s.Vevizerors[3].Sources[0].SourceName, "CLOCK 12h");
         }},
        {"optional source names",
         WithVevizerors(R"({"Layout":5,"Sources":[{"SourceName":"a","CustomSourceName":"L",)"
                        R"("CustomAudioSourceName":"A","ShowAudioMeter":false,)"
                        R"("ShowSourceName":true,"ShowTallyIndicator":false}]})"),
         false,
         [](const CSettings& s) {
             const SourceSettings& source = s.Vevizerors[0].Sources[0];
             EXPECT_EQ(source.CustomSourceName, "L");
             EXPECT_EQ(source.CustomAudioSourceName, "A");
             EXPECT_TRUE(source.ShowSourceName);
         }},
        {"a null list of multiviews is empty", R"({"Vevizerors":null,"Display":3})", false,
         [](const CSettings& s) {
             EXPECT_EQ(s.Display, 3);
             EXPECT_EQ(s.Vevizerors[0].Sources.size(), 16u);
         }},
        {"a faulty multiview keeps its slot's default, the others are read",
         WithVevizerors(R"({"Name":"good"},{"Name":"bad","Layout":2,"Sources":[{"SourceName":"x"}]},7,)"
                        R"({"Name":"also good"})"),
         true,
         [](const CSettings& s) {
             EXPECT_EQ(s.Vevizerors[0].Name, "good");
             EXPECT_EQ(s.Vevizerors[1].Name, "");
             EXPECT_EQ(s.Vevizerors[1].Layout, 0);
             EXPECT_EQ(s.Vevizerors[2].Sources.size(), 16u);
             EXPECT_EQ(s.Vevizerors[3].Name, "also good");
         }},
        {"values of the wrong type keep their defaults",
         R"({"Display":"two","Window":{"Left":"x","Top":5},"RestartSchedule":3,"RenderDevice":1e300})", true,
         [](const CSettings& s) {
             EXPECT_EQ(s.Display, -1);
             EXPECT_EQ(s.Window.Left, 0);
             EXPECT_EQ(s.Window.Top, 5);
             EXPECT_EQ(s.RestartSchedule, "");
             EXPECT_EQ(s.RenderDevice, 0);
         }},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removes the previous row's copy, so a row expecting none cannot pass or fail because of
        // it.
        std::filesystem::remove(Folder() + "settings.json.bad");
        WriteFile("settings.json", c.fileText);
        CSettings settings(Folder());
        EXPECT_NO_THROW(settings.Load());
        c.check(settings);
        // Load never rewrites settings.json, whatever the text held.
        EXPECT_EQ(ReadFile("settings.json"), c.fileText);
        if (c.keptAside)
        {
            EXPECT_EQ(ReadFile("settings.json.bad"), c.fileText);
        }
        else
        {
            EXPECT_FALSE(Exists("settings.json.bad"));
        }
    }
}

// Each start that finds the file unusable keeps it under the next free name; no kept copy is
// ever replaced.
TEST_F(SettingsFile, EveryUnusableFileIsKeptAsideAndTheDefaultsGoOn)
{
    // Text the loader cannot use at all: empty, not JSON, cut off, not an object, a valid object
    // followed by a stray byte, and 100000 nested brackets.
    const std::string cases[] = {
        "",
        "not json",
        R"({"Display":2,)",
        "[1,2]",
        "\"text\"",
        std::string("{\"Display\":2}\xff"),
        std::string(100000, '[') + std::string(100000, ']'),
    };
    // Start 0 keeps the file as settings.json.bad; start 3, for example, as settings.json.bad.3.
    const auto keptName = [](size_t start) {
        return "settings.json.bad" + (start == 0 ? std::string() : "." + std::to_string(start));
    };
    for (size_t start = 0; start < std::size(cases); ++start)
    {
        SCOPED_TRACE(cases[start].substr(0, 20));
        WriteFile("settings.json", cases[start]);
        CSettings settings(Folder());
        EXPECT_NO_THROW(settings.Load());
        EXPECT_EQ(ReadFile(keptName(start)), cases[start]);
        // After an unusable file has been kept aside, saving writes the defaults over it.
        settings.Save();
        EXPECT_EQ(ReadFile("settings.json"), kDefaultSettingsText);
    }
    for (size_t start = 0; start < std::size(cases); ++start)
        EXPECT_EQ(ReadFile(keptName(start)), cases[start]) << keptName(start);
    // Seven starts used seven names, so there is no copy numbered 7.
    EXPECT_FALSE(Exists(keptName(std::size(cases))));
}

// A file that reads but holds values of the wrong type stays in use, and a copy is kept at each
// start, once for each content: the same file found again adds no copy.
TEST_F(SettingsFile, AFileWithWrongValuesIsCopiedOncePerContent)
{
    const std::string first = R"({"Display":"two"})";
    const std::string second = R"({"FullScreen":1})";
    // The second run finds content already kept and adds no copy; the third keeps a new content
    // under .bad.1; the fourth, whose content .bad already holds, again adds none.
    for (const std::string& text : {first, first, second, first})
    {
        WriteFile("settings.json", text);
        CSettings(Folder()).Load();
        // A file with wrong values stays in use and is never rewritten by loading.
        EXPECT_EQ(ReadFile("settings.json"), text);
    }
    EXPECT_EQ(ReadFile("settings.json.bad"), first);
    EXPECT_EQ(ReadFile("settings.json.bad.1"), second);
    EXPECT_FALSE(Exists("settings.json.bad.2"));
}

// Once every kept name from ".bad" to ".bad.999" is taken, a file that cannot be read whole can
// be kept nowhere: it stays where it is and no save of this run replaces it, and the log says so.
TEST_F(SettingsFile, AFileThatCannotBeKeptAsideIsNeverSavedOver)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"not JSON", "not json"},
        {"larger than a settings file may be", "[" + std::string(size_t{16} << 20, ' ') + "]"},
        {"a value of the wrong type", R"({"Display":"two","Vevizerors":[{"Name":"kept"}]})"},
    };
    // Takes all 1000 names, from settings.json.bad up to settings.json.bad.999, so none is free.
    for (int number = 0; number < 1000; ++number)
        WriteFile("settings.json.bad" + (number == 0 ? std::string() : "." + std::to_string(number)), "kept earlier");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile("settings.json", c.text);
        CLogLines log;
        CSettings settings(Folder());
        settings.Load();
        // With no free name, Load marks saves as refused; the edit and two saves below must leave
        // the file untouched.
        EXPECT_TRUE(settings.SavesRefused());
        settings.Vevizerors[0].Name = "changed";
        settings.Save();
        settings.Save();
        // Compared with == inside EXPECT_TRUE so a failure does not print the 16 MiB text.
        EXPECT_TRUE(ReadFile("settings.json") == c.text) << "the file was saved over";
        EXPECT_FALSE(Exists("settings.json.bad.1000"));
        // One error at load, and one warning for each of the two refused saves.
        EXPECT_EQ(log.LinesWith("ERROR ").size(), 1u);
        EXPECT_EQ(log.LinesWith("changes are not saved over it").size(), 1u);
        EXPECT_EQ(log.LinesWith("WARNING Settings not saved: ").size(), 2u);
    }
    // A file that can be kept aside goes on as before.
    std::filesystem::remove(Folder() + "settings.json.bad.999");
    WriteFile("settings.json", "not json");
    CSettings settings(Folder());
    settings.Load();
    EXPECT_FALSE(settings.SavesRefused());
    settings.Save();
    EXPECT_EQ(ReadFile("settings.json"), kDefaultSettingsText);
    EXPECT_EQ(ReadFile("settings.json.bad.999"), "not json");
}

// The file that could be neither read nor kept aside is protected only while it is there as it
// was: once the user has moved it away, as the program advises, the next change is saved.
TEST_F(SettingsFile, AFileThatCouldNotBeKeptAsideIsProtectedOnlyWhileItIsThere)
{
    namespace fs = std::filesystem;
    // Takes every kept name so loading "not json" must refuse saves.
    for (int number = 0; number < 1000; ++number)
        WriteFile("settings.json.bad" + (number == 0 ? std::string() : "." + std::to_string(number)), "kept earlier");
    const std::string path = Folder() + "settings.json";
    const std::string away = Folder() + "moved away.json";
    const struct
    {
        const char* name;
        std::function<void()> move;
        bool saved;
    } cases[] = {
        {"moved away", [&] { fs::rename(path, away); }, true},
        {"removed", [&] { fs::remove(path); }, true},
        {"moved away and back",
         [&] {
             fs::rename(path, away);
             fs::rename(away, path);
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the copy left by an earlier case so the check at the end sees only this case's
        // move.
        fs::remove(away);
        WriteFile("settings.json", "not json");
        CSettings settings(Folder());
        settings.Load();
        ASSERT_TRUE(settings.SavesRefused());
        settings.Vevizerors[0].Name = "changed";
        c.move();
        CLogLines log;
        settings.Save();
        EXPECT_EQ(settings.SavesRefused(), !c.saved);
        if (c.saved)
        {
            EXPECT_NE(ReadFile("settings.json").find(R"("Name":"changed")"), std::string::npos);
            // The refusal is lifted with one INFO line, and the save in the same call writes the
            // change.
            EXPECT_EQ(log.Lines(), std::vector<std::string>{"INFO Settings file " + path +
                                                            " that could not be read is no longer there as it was; "
                                                            "settings are saved again"});
            // From then on saves go on as usual.
            settings.Vevizerors[0].Name = "changed again";
            settings.Save();
            EXPECT_NE(ReadFile("settings.json").find(R"("Name":"changed again")"), std::string::npos);
            // The later save adds no log line.
            EXPECT_EQ(log.Lines().size(), 1u);
        }
        else
        {
            EXPECT_EQ(ReadFile("settings.json"), "not json");
            EXPECT_EQ(log.Lines(), std::vector<std::string>{"WARNING Settings not saved: " + path +
                                                            " could not be read and is kept as it is"});
        }
        // The file the user moved keeps its unreadable text.
        if (fs::exists(away))
        {
            EXPECT_EQ(ReadFile("moved away.json"), "not json");
        }
    }
}

TEST_F(SettingsFile, NamesThatAreNotUtf8AreWrittenWithReplacementCharacters)
{
    CSettings saved(Folder());
    // Each name holds bytes that are not valid UTF-8; saving must neither throw nor fail.
    saved.AudioPlaybackDevice = "Out \x80";
    saved.Vevizerors[0].Name = "Cam \xFF\xFE";
    saved.Vevizerors[0].Sources[0].SourceName = "PC (\xC3)";
    EXPECT_NO_THROW(saved.Save());
    // The inner check also requires the session save to report success.
    EXPECT_NO_THROW(EXPECT_TRUE(saved.SaveSession("odd")));

    CSettings loaded(Folder());
    loaded.Load();
    // Each invalid byte becomes one replacement sequence, so the two bad bytes of the name give
    // two, and the ")" after the lone byte survives.
    EXPECT_EQ(loaded.AudioPlaybackDevice, "Out \xEF\xBF\xBD");
    EXPECT_EQ(loaded.Vevizerors[0].Name, "Cam \xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(loaded.Vevizerors[0].Sources[0].SourceName, "PC (\xEF\xBF\xBD)");
    EXPECT_EQ(loaded.LoadSession("odd").at(0).Name, "Cam \xEF\xBF\xBD\xEF\xBF\xBD");
}

// Saves from two threads while a third reads the file: every read sees one whole file.
TEST_F(SettingsFile, ConcurrentSavesNeverShowAReaderATornFile)
{
    CSettings settings(Folder());
    // Writes the file first so the reader never finds it missing.
    settings.Save();
    std::atomic<bool> writing{true};
    std::atomic<int> tornReads{0};
    std::thread reader([&] {
        while (writing)
        {
            // Parsing without exceptions marks text that is not one whole JSON value as discarded,
            // which counts as a torn read.
            if (nlohmann::json::parse(ReadFile("settings.json"), nullptr, false).is_discarded())
                ++tornReads;
        }
    });
    auto saveMany = [&settings](int display) {
        for (int i = 0; i < 100; ++i)
        {
            // The lock returned by Lock() is held across the edit and the save, so the two writers
            // never mix their changes.
            auto lock = settings.Lock();
            settings.Display = display;
            // Names grow by 50 characters per round, up to 4950, so successive files differ in
            // size and a partial file would fail to parse.
            settings.Vevizerors[display].Name = std::string(static_cast<size_t>(i) * 50, 'x');
            settings.Save();
        }
    };
    std::thread first(saveMany, 1);
    std::thread second(saveMany, 2);
    first.join();
    second.join();
    writing = false;
    reader.join();

    EXPECT_EQ(tornReads, 0);
    nlohmann::json last = nlohmann::json::parse(ReadFile("settings.json"));
    // Whichever writer finished last, the file holds its Display value.
    EXPECT_TRUE(last["Display"] == 1 || last["Display"] == 2);
    // Nothing but the settings file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
