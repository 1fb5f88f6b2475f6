#include "Settings.h"

#include "SettingsTestFiles.h"

#include <algorithm>

using multiviewer::CSettings;
using multiviewer::SourceSettings;
using multiviewer::VevizerorSettings;

namespace
{

class Sessions : public SettingsFolder
{
protected:
    void SetUp() override
    {
        SettingsFolder::SetUp();
        m_settings.emplace(Folder());
    }
    CSettings& Settings() { return *m_settings; }

private:
    std::optional<CSettings> m_settings;
};

TEST_F(Sessions, SaveWritesTheSixMultiviewsAloneAndListsTheName)
{
    EXPECT_TRUE(Settings().SaveSession("alpha"));
    EXPECT_EQ(ReadFile("sessions/alpha.json"), R"({"Vevizerors":[)" + Repeated(kEmptyVevizerorText, 6) + "]}");

    for (const char* other : {"alpha.JSON", "alpha.txt", "noextension", ".json", "Upper.json", "with space.json"})
        WriteFile(std::string("sessions/") + other, "{}");
    std::vector<std::string> names = Settings().GetSessions();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "with space"}));
}

TEST_F(Sessions, LoadGivesBackWhatWasSaved)
{
    Settings().Vevizerors[1] = VevizerorSettings(2);
    Settings().Vevizerors[1].Name = "Studio";
    Settings().Vevizerors[1].NdiMode = 2;
    Settings().Vevizerors[1].Sources[3] = SourceSettings("CLOCK 12h", "Time", "", true, true, false);
    Settings().Vevizerors[1].Sources[3].AudioMixLeft = 7;
    ASSERT_TRUE(Settings().SaveSession("beta"));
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
    EXPECT_EQ(clock.AudioMixLeft, 1u);
    // The live slot is not touched by loading.
    EXPECT_EQ(Settings().Vevizerors[1].Layout, 5);
}

TEST_F(Sessions, LoadTakesAtMostSixMultiviews)
{
    std::filesystem::create_directory(Folder() + "sessions");
    WriteFile("sessions/many.json", R"({"Vevizerors":[{},{},{},{},{},{},{"Name":"seventh"}]})");
    EXPECT_EQ(Settings().LoadSession("many").size(), 6u);
    WriteFile("sessions/two.json", R"({"Vevizerors":[{"Layout":5},{"Name":"b"}]})");
    std::vector<VevizerorSettings> two = Settings().LoadSession("two");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].Name, "b");
}

TEST_F(Sessions, EveryUnreadableFileLoadsAsNothing)
{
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
    EXPECT_EQ(entries, std::vector<std::string>{"sessions"});
    EXPECT_TRUE(std::filesystem::is_empty(Folder() + "sessions"));
}

// A name as long as a file name allows once ".json" is added saves, lists and loads; one byte
// more cannot name a file, and its save fails leaving nothing behind.
TEST_F(Sessions, NamesUpToTheLongestFileNameSaveAndLoad)
{
    const std::string longest(250, 'n');
    Settings().Vevizerors[2].Name = "long";
    ASSERT_TRUE(Settings().SaveSession(longest));
    EXPECT_EQ(Settings().GetSessions(), std::vector<std::string>{longest});
    std::vector<VevizerorSettings> records = Settings().LoadSession(longest);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[2].Name, "long");

    EXPECT_FALSE(Settings().SaveSession(longest + "n"));
    EXPECT_EQ(Settings().GetSessions(), std::vector<std::string>{longest});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() + "sessions"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(Sessions, SaveReportsAFolderItCannotUse)
{
    WriteFile("sessions", "a file where the folder belongs");
    EXPECT_FALSE(Settings().SaveSession("alpha"));
    EXPECT_TRUE(Settings().GetSessions().empty());

    CSettings nowhere(Folder() + "missing/deeper");
    EXPECT_FALSE(nowhere.SaveSession("alpha"));
    EXPECT_FALSE(Exists("missing"));
}

TEST_F(Sessions, DeleteRemovesOnlyAnExistingFile)
{
    EXPECT_FALSE(Settings().DeleteSession("ghost"));
    ASSERT_TRUE(Settings().SaveSession("gamma"));
    EXPECT_TRUE(Settings().DeleteSession("GAMMA"));
    EXPECT_FALSE(Exists("sessions/gamma.json"));
    EXPECT_TRUE(Settings().GetSessions().empty());
}

}  // namespace
