#include "PartialFile.h"
#include "Settings.h"

#include "SettingsTestFiles.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using multiviewer::CPartialFile;
using multiviewer::CSettings;
using multiviewer::IsPartialFileName;
using multiviewer::RemoveAbandonedPartialFiles;

namespace
{

std::vector<std::string> PartialFilesIn(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        if (IsPartialFileName(it->path().filename().string()))
            found.push_back(it->path().string());
    }
    return found;
}

class PartialFiles : public SettingsFolder
{
};

// A partial file being written is held; one whose writer died is not. Only the latter goes, and
// nothing that merely looks alike.
TEST_F(PartialFiles, OnlyThoseOfOurFormThatNobodyHoldsAreRemoved)
{
    CPartialFile writing(Folder());
    ASSERT_TRUE(writing.Valid());
    const std::string name = std::filesystem::path(writing.Path()).filename().string();
    EXPECT_TRUE(IsPartialFileName(name)) << name;
    EXPECT_EQ(name.size(), 15u) << "short, whatever the final name";

    WriteFile(".partial-Ab12Cd", "left by a writer that died");
    const char* lookAlikes[] = {".partial-Ab12C", ".partial-Ab12Cde", ".partial-Ab12C_", "settings.json.Ab12Cd",
                                "partial-Ab12Cd", ".partial-Ab12Cd.json"};
    for (const char* other : lookAlikes)
        WriteFile(other, "not ours");
    std::filesystem::create_directory(Folder() + ".partial-Dir123");
    std::filesystem::create_symlink(writing.Path(), Folder() + ".partial-Lnk123");

    EXPECT_EQ(RemoveAbandonedPartialFiles(Folder()), 1);
    EXPECT_FALSE(Exists(".partial-Ab12Cd"));
    EXPECT_TRUE(Exists(name));
    for (const char* other : lookAlikes)
        EXPECT_TRUE(Exists(other)) << other;
    EXPECT_TRUE(Exists(".partial-Dir123"));
    EXPECT_TRUE(std::filesystem::is_symlink(Folder() + ".partial-Lnk123"));

    // The save in progress goes on undisturbed.
    ASSERT_TRUE(writing.Fill("whole", 0600));
    ASSERT_TRUE(writing.Replace(Folder() + "final.json"));
    EXPECT_EQ(ReadFile("final.json"), "whole");
    EXPECT_FALSE(Exists(name));
    EXPECT_EQ(RemoveAbandonedPartialFiles(Folder() + "missing"), 0);
}

// Thirty saves of the settings and a session, each killed while a partial file was being
// written: the next start removes every partial file and finds the settings whole.
TEST_F(PartialFiles, SavesKilledMidWayLeaveNothingAfterTheNextStart)
{
    constexpr int kRounds = 30;
    constexpr size_t kNameBytes = size_t{256} << 10;  // a save long enough to be caught in the act
    const std::string sessions = Folder() + "sessions";
    int caughtMidWay = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        int savedOnce[2];
        ASSERT_EQ(pipe(savedOnce), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(savedOnce[0]);
            CSettings settings(Folder());
            settings.Vevizerors[0].Name = std::string(kNameBytes, static_cast<char>('a' + round % 26));
            for (bool first = true;; first = false)
            {
                settings.Save();
                settings.SaveSession("cut short");
                if (first)
                    close(savedOnce[1]);
            }
        }
        // The kill comes during a later save, so there is always a whole file it could tear.
        close(savedOnce[1]);
        char ignored;
        ASSERT_EQ(read(savedOnce[0], &ignored, 1), 0);
        close(savedOnce[0]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (PartialFilesIn(Folder()).empty() && PartialFilesIn(sessions).empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        caughtMidWay += !PartialFilesIn(Folder()).empty() || !PartialFilesIn(sessions).empty();
    }
    // Without a save cut short the checks below would prove nothing.
    ASSERT_GT(caughtMidWay, 0);
    RecordProperty("rounds that left partial files", caughtMidWay);

    CSettings next(Folder());
    next.Load();
    EXPECT_TRUE(PartialFilesIn(Folder()).empty());
    EXPECT_TRUE(PartialFilesIn(sessions).empty());
    EXPECT_EQ(next.Vevizerors[0].Name.size(), kNameBytes);
    EXPECT_FALSE(Exists("settings.json.bad")) << "the settings file was torn";
    if (Exists("sessions/cut short.json"))
    {
        ASSERT_EQ(next.LoadSession("cut short").size(), 6u);
    }
}

}  // namespace
