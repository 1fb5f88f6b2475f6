// Saves made by a user without special rights: a file the user may not write stays as it is and
// the save fails; a session file that is a link has its target replaced and stays a link.
#include "Settings.h"

#include "LogLines.h"
#include "SettingsTestFiles.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using multiviewer::CSettings;

namespace
{

// The account without rights that Debian gives "nobody" and "nogroup".
constexpr uid_t kUnprivileged = 65534;
constexpr int kCannotChangeUser = 77;

// Runs steps in a child process as a user without special rights: when the tests run as root,
// the child gives root up for kUnprivileged first, and the folder is handed to that user.
// Returns the child's exit status: the steps' result, kCannotChangeUser when the child could not
// become that user.
int RunUnprivileged(const std::string& folder, const std::function<int()>& steps)
{
    if (geteuid() == 0)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            lchown(entry.path().c_str(), kUnprivileged, kUnprivileged);
        lchown(folder.c_str(), kUnprivileged, kUnprivileged);
    }
    const pid_t child = fork();
    if (child == 0)
    {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0 || geteuid() == 0))
            _exit(kCannotChangeUser);
        _exit(steps());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

mode_t ModeOf(const std::string& path)
{
    struct stat status = {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

class SaveRights : public SettingsFolder
{};

TEST_F(SaveRights, ReadOnlyFilesStayAndALinkedSessionReplacesItsTarget)
{
    const std::string readOnlySettings = R"({"Display":2})";
    const std::string readOnlySession = R"({"Vevizerors":[{"Name":"frozen"}]})";
    WriteFile("settings.json", readOnlySettings);
    WriteFile("sessions/frozen.json", readOnlySession);
    WriteFile("elsewhere/target.json", R"({"Vevizerors":[]})");
    chmod((Folder() + "settings.json").c_str(), 0444);
    chmod((Folder() + "sessions/frozen.json").c_str(), 0444);
    chmod((Folder() + "elsewhere/target.json").c_str(), 0640);
    ASSERT_EQ(symlink("../elsewhere/target.json", (Folder() + "sessions/linked.json").c_str()), 0);

    // Each step that goes as it should sets its bit of the exit status.
    enum : int
    {
        kSettingsSaveFailed = 1,
        kFrozenSaveFailed = 2,
        kLinkedSaveSucceeded = 4,
        kAll = 7
    };
    const int result = RunUnprivileged(Folder(), [this] {
        CLogLines log;
        CSettings settings(Folder());
        settings.Load();
        settings.Display = 5;
        settings.Vevizerors[0].Name = "saved through the link";
        settings.Save();
        int done = 0;
        if (!log.LinesWith("Could not write settings file").empty())
            done |= kSettingsSaveFailed;
        if (!settings.SaveSession("frozen"))
            done |= kFrozenSaveFailed;
        if (settings.SaveSession("linked"))
            done |= kLinkedSaveSucceeded;
        return done;
    });
    if (result == kCannotChangeUser)
        GTEST_SKIP() << "this process cannot change to the unprivileged user " << kUnprivileged;
    EXPECT_TRUE(result & kSettingsSaveFailed) << "status " << result;
    EXPECT_TRUE(result & kFrozenSaveFailed) << "status " << result;
    EXPECT_TRUE(result & kLinkedSaveSucceeded) << "status " << result;
    EXPECT_EQ(result & ~kAll, 0) << "status " << result;

    EXPECT_EQ(ReadFile("settings.json"), readOnlySettings);
    EXPECT_EQ(ModeOf(Folder() + "settings.json"), 0444u);
    EXPECT_EQ(ReadFile("sessions/frozen.json"), readOnlySession);
    EXPECT_EQ(ModeOf(Folder() + "sessions/frozen.json"), 0444u);

    EXPECT_TRUE(std::filesystem::is_symlink(Folder() + "sessions/linked.json"));
    EXPECT_EQ(std::filesystem::read_symlink(Folder() + "sessions/linked.json"), "../elsewhere/target.json");
    EXPECT_NE(ReadFile("elsewhere/target.json").find(R"("Name":"saved through the link")"), std::string::npos);
    EXPECT_EQ(ModeOf(Folder() + "elsewhere/target.json"), 0640u);

    // Nothing else was left in any of the folders.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder()))
        entries.push_back(entry.path().lexically_relative(Folder()).string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"elsewhere", "elsewhere/target.json", "sessions",
                                                 "sessions/frozen.json", "sessions/linked.json", "settings.json"}));
}

}  // namespace
