/*
 * Exercises the session calls of CSettings against a scratch folder: SaveSession writes the six
 * multiviews to sessions/<name>.json, GetSessions lists the stored names, LoadSession reads
 * records back without touching the live slots, and DeleteSession removes a file. Each typed name
 * is cleaned before it becomes a file name, and names that cannot be cleaned into a usable one are
 * refused by all three calls. Loading never throws: any file it cannot read whole gives an empty
 * vector and stays unchanged. A failed save logs one warning naming the step, the path and the
 * system's reason, and leaves no regular file behind.
 */
#include "Settings.h"

#include "LogLines.h"
#include "SettingsTestFiles.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>

using multiviewer::CSettings;
using multiviewer::SourceSettings;
using multiviewer::VevizerorSettings;

namespace
{

// Fixture that gives each test a fresh CSettings rooted at the scratch folder of SettingsFolder.
class Sessions : public SettingsFolder
{
protected:
    void SetUp() override
    {
        // The base set-up runs first so that Folder() is ready before the settings object is built
        // on it.
        SettingsFolder::SetUp();
        m_settings.emplace(Folder());
    }
    CSettings& Settings() { return *m_settings; }

private:
    // Held in an optional because it can only be constructed once SetUp knows the folder.
    std::optional<CSettings> m_settings;
};

TEST_F(Sessions, SaveWritesTheSixMultiviewsAloneAndListsTheName)
{
    EXPECT_TRUE(Settings().SaveSession("alpha"));
    // A session file holds only the Vevizerors list, six empty records, and none of the top-level
    // settings.
    EXPECT_EQ(ReadFile("sessions/alpha.json"), R"({"Vevizerors":[)" + Repeated(kEmptyVevizerorText, 6) + "]}");

    // Mixed-case stems, other extensions, a file with no extension and an empty stem are not
    // listed, while a stem with a space is.
    for (const char* other : {"alpha.JSON", "alpha.txt", "noextension", ".json", "Upper.json", "with space.json"})
        WriteFile(std::string("sessions/") + other, "{}");
    std::vector<std::string> names = Settings().GetSessions();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "with space"}));
}

TEST_F(Sessions, LoadGivesBackWhatWasSaved)
{
    // Layout 2 gives this record four source cells, so index 3 is its last cell.
    Settings().Vevizerors[1] = VevizerorSettings(2);
    Settings().Vevizerors[1].Name = "Studio";
    Settings().Vevizerors[1].NdiMode = 2;
    Settings().Vevizerors[1].Sources[3] = SourceSettings("CLOCK 12h", "Time", "", true, true, false);
    // AudioMixLeft is a run-time field; it is set here to show that the file does not carry it.
    Settings().Vevizerors[1].Sources[3].AudioMixLeft = 7;
    ASSERT_TRUE(Settings().SaveSession("beta"));
    // The live slot is changed after saving so the checks below can only pass if the values come
    // from the file.
    Settings().Vevizerors[1] = VevizerorSettings(5);

    std::vector<VevizerorSettings> records = Settings().LoadSession("beta");
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].Layout, 0);
    EXPECT_EQ(records[1].Layout, 2);
    EXPECT_EQ(records[1].Name, "Studio");
    EXPECT_EQ(records[1].NdiMode, 2);
    ASSERT_EQ(records[1].Sources.size(), 4u);
    const SourceSettings& clock = records[1].Sources[3];
    EXPECT_EQ(clock.SourceName, "CLOCK 12h");
    EXPECT_EQ(clock.CustomSourceName, "Time");
    EXPECT_TRUE(clock.ShowAudioMeter && clock.ShowSourceName && !clock.ShowTallyIndicator);
    // The mix value set before saving is not stored, so it loads back at its default of 1.
    EXPECT_EQ(clock.AudioMixLeft, 1u);
    // The live slot is not touched by loading.
    EXPECT_EQ(Settings().Vevizerors[1].Layout, 5);
}

TEST_F(Sessions, LoadTakesAtMostSixMultiviews)
{
    std::filesystem::create_directory(Folder() + "sessions");
    // The seventh element is ignored; a shorter list is returned as it is, not padded to six.
    WriteFile("sessions/many.json", R"({"Vevizerors":[{},{},{},{},{},{},{"Name":"seventh"}]})");
    EXPECT_EQ(Settings().LoadSession("many").size(), 6u);
    WriteFile("sessions/two.json", R"({"Vevizerors":[{"Layout":5},{"Name":"b"}]})");
    std::vector<VevizerorSettings> two = Settings().LoadSession("two");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].Name, "b");
}

TEST_F(Sessions, EveryUnreadableFileLoadsAsNothing)
{
    // Each text must load as an empty vector without throwing; the deep-nesting case checks that
    // 100000 nested brackets end in failure rather than a crash.
    const std::pair<const char*, std::string> cases[] = {
        {"not json", "{\"Vevizerors\":["},
        {"empty file", ""},
        {"root not an object", "[{\"Layout\":1}]"},
        {"multiviews not a list", R"({"Vevizerors":{"Layout":1}})"},
        {"null multiviews", R"({"Vevizerors":null})"},
        {"no multiviews", R"({"Other":[{}]})"},
        {"empty multiviews", R"({"Vevizerors":[]})"},
        {"multiview not an object", R"({"Vevizerors":[{},3]})"},
        {"wrong type", R"({"Vevizerors":[{"NdiOutput":1}]})"},
        {"integer out of range", R"({"Vevizerors":[{"NdiMode":4294967296}]})"},
        {"source without a flag",
         R"({"Vevizerors":[{"Layout":5,"Sources":[{"SourceName":"a","ShowAudioMeter":true,"ShowSourceName":true}]}]})"},
        {"source without a name",
         R"({"Vevizerors":[{"Layout":5,"Sources":[{"ShowAudioMeter":true,"ShowSourceName":true,"ShowTallyIndicator":true}]}]})"},
        {"source not an object", R"({"Vevizerors":[{"Layout":5,"Sources":["a"]}]})"},
        {"deep nesting", "{\"Vevizerors\":" + std::string(100000, '[') + std::string(100000, ']') + "}"},
    };
    std::filesystem::create_directory(Folder() + "sessions");
    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE(what);
        WriteFile("sessions/broken.json", text);
        std::vector<VevizerorSettings> records;
        EXPECT_NO_THROW(records = Settings().LoadSession("broken"));
        EXPECT_TRUE(records.empty());
        // Unlike settings.json, a broken session file is neither moved nor copied aside.
        EXPECT_EQ(ReadFile("sessions/broken.json"), text);
    }
    EXPECT_TRUE(Settings().LoadSession("missing").empty());
}

TEST_F(Sessions, NamesAreCleanedAndNeverLeaveTheSessionsFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  Studio A/B: Live? ", "studio a_b_ live_"},
        {"\\/:?\"<>|*", "_________"},
        {"../settings", ".._settings"},
        {"..", nullptr},
        {"   ", nullptr},
        {"", nullptr},
        {".", nullptr},
    };
    for (const auto& [typed, fileName] : cases)
    {
        SCOPED_TRACE(typed);
        const bool accepted = fileName != nullptr;
        // For an accepted name, save, load, delete and a second delete are checked in turn; for a
        // refused one every call fails.
        EXPECT_EQ(Settings().SaveSession(typed), accepted);
        EXPECT_EQ(Settings().LoadSession(typed).size(), accepted ? 6u : 0u);
        if (accepted)
        {
            EXPECT_TRUE(Exists(std::string("sessions/") + fileName + ".json"));
        }
        EXPECT_EQ(Settings().DeleteSession(typed), accepted);
        EXPECT_FALSE(Settings().DeleteSession(typed));
    }
    // Nothing was written beside the sessions folder.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        entries.push_back(entry.path().filename().string());
    // Only the sessions folder exists afterwards and it is empty, so no name reached a file
    // outside it.
    EXPECT_EQ(entries, std::vector<std::string>{"sessions"});
    EXPECT_TRUE(std::filesystem::is_empty(Folder() + "sessions"));
}

// A name as long as a file name allows once ".json" is added saves, lists and loads; one byte
// more cannot name a file, and its save fails leaving nothing behind.
TEST_F(Sessions, NamesUpToTheLongestFileNameSaveAndLoad)
{
    // 250 characters plus ".json" make a 255-byte file name; one more character makes the name too
    // long.
    const std::string longest(250, 'n');
    Settings().Vevizerors[2].Name = "long";
    ASSERT_TRUE(Settings().SaveSession(longest));
    EXPECT_EQ(Settings().GetSessions(), std::vector<std::string>{longest});
    std::vector<VevizerorSettings> records = Settings().LoadSession(longest);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[2].Name, "long");

    EXPECT_FALSE(Settings().SaveSession(longest + "n"));
    EXPECT_EQ(Settings().GetSessions(), std::vector<std::string>{longest});
    // The failed save left no partial file beside the saved one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() + "sessions"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(Sessions, SaveReportsAFolderItCannotUse)
{
    // A regular file named "sessions" stands where the folder must be made.
    WriteFile("sessions", "a file where the folder belongs");
    EXPECT_FALSE(Settings().SaveSession("alpha"));
    EXPECT_TRUE(Settings().GetSessions().empty());

    // The sessions folder would lie under two missing folders; the save fails without creating the
    // first of them.
    CSettings nowhere(Folder() + "missing/deeper");
    EXPECT_FALSE(nowhere.SaveSession("alpha"));
    EXPECT_FALSE(Exists("missing"));
}

// Files of this process may grow to a few bytes at most while it exists, as on a full disk; a
// write beyond that fails with EFBIG instead of ending the process.
class CFileSizeLimit
{
public:
    // Lowers only the soft limit and keeps the hard limit, so the destructor can raise it back;
    // SIGXFSZ is ignored so a write over the limit returns an error instead of killing the
    // process.
    explicit CFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedAction = signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        // The size limit is lifted before the signal action comes back, so no write in between can
        // end the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_savedAction);
    }
    // Not copyable, since two destructors would restore the saved limit and action twice.
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    sighandler_t m_savedAction = SIG_DFL;
};

// A save that fails logs the step that failed, on which path, and the system's reason, and
// leaves no file behind.
TEST_F(Sessions, AFailedSaveLogsWhatFailedWhereAndWhy)
{
    const std::string sessions = Settings().SessionsPath;
    const std::string tooLong(251, 'n');
    // The save writes under a temporary name first; its six random characters are masked before
    // the log line is compared.
    const std::string partialFile = sessions + "/.partial-XXXXXX";  // its last six characters vary
    const struct
    {
        const char* name;
        std::string session;
        std::function<void()> arrange;
        bool diskFull;
        std::string logged;
    } cases[] = {
        {"a name over the longest file name", tooLong, [] {}, false,
         "WARNING Saving session " + tooLong + " failed: cannot look at " + sessions + "/" + tooLong +
             ".json: File name too long"},
        {"a file where the sessions folder belongs", "alpha", [&] { WriteFile("sessions", "not a folder"); }, false,
         "WARNING Saving session alpha failed: cannot make the folder " + sessions + ": File exists"},
        {"a folder where the session file belongs", "alpha",
         [&] { std::filesystem::create_directories(sessions + "/alpha.json"); }, false,
         "WARNING Saving session alpha failed: " + sessions + "/alpha.json is not a regular file"},
        {"no room for the file", "alpha", [] {}, true,
         "WARNING Saving session alpha failed: cannot write " + partialFile + ": File too large"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts without a sessions folder so each arrange step works on a known state.
        std::filesystem::remove_all(sessions);
        c.arrange();
        CLogLines log;
        {
            // The size limit lives only inside this block, so reading the log and the folder
            // afterwards is not limited.
            std::optional<CFileSizeLimit> full;
            if (c.diskFull)
                full.emplace(16);
            EXPECT_FALSE(Settings().SaveSession(c.session));
        }
        std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        // Copies the pattern over the random part of the logged line, only when the expected text
        // contains the pattern and the line is long enough to hold it.
        if (const size_t random = c.logged.find(partialFile); random != std::string::npos && lines[0].size() > random)
            lines[0].replace(random, partialFile.size(), partialFile);
        EXPECT_EQ(lines[0], c.logged);
        // The error_code form leaves the loop empty when sessions is missing or is a file, instead
        // of throwing.
        std::error_code notAFolder;
        // A folder named alpha.json may remain; only regular files count as left behind.
        for (const auto& entry : std::filesystem::directory_iterator(sessions, notAFolder))
            EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " was left behind";
    }
}

TEST_F(Sessions, DeleteRemovesOnlyAnExistingFile)
{
    EXPECT_FALSE(Settings().DeleteSession("ghost"));
    ASSERT_TRUE(Settings().SaveSession("gamma"));
    // The name is cleaned before deleting, so "GAMMA" reaches gamma.json.
    EXPECT_TRUE(Settings().DeleteSession("GAMMA"));
    EXPECT_FALSE(Exists("sessions/gamma.json"));
    EXPECT_TRUE(Settings().GetSessions().empty());
}

}  // namespace
