/*
 * Checks where CSettings puts its files. With XDG_DATA_HOME set, they go in an application folder
 * beneath it. Without it or HOME, they go in a folder under /tmp named with the effective user id,
 * owned by that user and closed to group and others. The fixture records both variables at
 * construction and restores them in TearDown, so tests may change them freely.
 */
#include "Settings.h"

#include "SettingsTestFiles.h"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using multiviewer::CSettings;

namespace
{

// Sets the variables that decide the per-user folder and puts them back afterwards.
class UserDataFolder : public SettingsFolder
{
protected:
    void TearDown() override
    {
        Restore("HOME", m_home);
        Restore("XDG_DATA_HOME", m_dataHome);
        SettingsFolder::TearDown();
    }

private:
    static std::optional<std::string> Get(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    // Read when the fixture is built, before the test body changes anything.
    std::optional<std::string> m_home = Get("HOME");
    std::optional<std::string> m_dataHome = Get("XDG_DATA_HOME");
};

TEST_F(UserDataFolder, FilesGoToTheApplicationFolderOfTheUser)
{
    const std::string dataHome = Folder() + "data";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    CSettings settings;
    EXPECT_EQ(settings.PrefPath, dataHome + "/Quorvex Vevizeror/");
    // The doubled slash comes from joining the slash-ended PrefPath with "/sessions".
    EXPECT_EQ(settings.SessionsPath, dataHome + "/Quorvex Vevizeror//sessions");
    settings.Load();
    EXPECT_EQ(ReadFile("data/Quorvex Vevizeror/settings.json"), kDefaultSettingsText);
    EXPECT_TRUE(settings.SaveSession("alpha"));
    EXPECT_TRUE(Exists("data/Quorvex Vevizeror/sessions/alpha.json"));
}

TEST_F(UserDataFolder, WithoutAHomeAPrivateFolderOfTheUserStandsIn)
{
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    CSettings settings;
    const std::string expected = "/tmp/Quorvex Vevizeror-" + std::to_string(geteuid()) + "/";
    // Only the part before the final slash is compared, so the folder name may go on past the user
    // id.
    EXPECT_EQ(settings.PrefPath.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1));
    EXPECT_EQ(settings.PrefPath.back(), '/');
    struct stat status
    {};
    ASSERT_EQ(lstat(settings.PrefPath.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, geteuid());
    // 077 masks the group and other permission bits; every one must be clear.
    EXPECT_EQ(status.st_mode & 077, 0u);
}

}  // namespace
