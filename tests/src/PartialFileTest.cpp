#include "PartialFile.h"
#include "Settings.h"

#include "SettingsTestFiles.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <ctime>
#include <thread>

using multiviewer::CPartialFile;
using multiviewer::CSettings;
using multiviewer::IsPartialFileName;
using multiviewer::RemoveAbandonedPartialFiles;

namespace
{

std::set<std::string> PartialFilesIn(const std::vector<std::string>& folders)
{
    std::set<std::string> found;
    for (const std::string& folder : folders)
    {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        {
            if (IsPartialFileName(it->path().filename().string()))
                found.insert(it->path().string());
        }
    }
    return found;
}

class PartialFiles : public SettingsFolder
{};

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
    // Earlier versions' partial files had no lock: only one untouched for long is abandoned.
    const timespec elevenMinutesAgo[2] = {{time(nullptr) - 11 * 60, 0}, {time(nullptr) - 11 * 60, 0}};
    WriteFile("settings.json.Ef34Gh", "left by an earlier version");
    ASSERT_EQ(utimensat(AT_FDCWD, (Folder() + "settings.json.Ef34Gh").c_str(), elevenMinutesAgo, 0), 0);
    const char* lookAlikes[] = {
        ".partial-Ab12C",       ".partial-Ab12Cde",
        ".partial-Ab12C_",      "partial-Ab12Cd",
        ".partial-Ab12Cd.json", "settings.json.Ab12Cd" /* an earlier version's save in progress */,
        "settings.txt.Ab12Cd",  "settings.json.Ab12C"};
    for (const char* other : lookAlikes)
        WriteFile(other, "not ours");
    ASSERT_EQ(utimensat(AT_FDCWD, (Folder() + "settings.txt.Ab12Cd").c_str(), elevenMinutesAgo, 0), 0);
    std::filesystem::create_directory(Folder() + ".partial-Dir123");
    std::filesystem::create_symlink(writing.Path(), Folder() + ".partial-Lnk123");

    EXPECT_EQ(RemoveAbandonedPartialFiles(Folder()), 2);
    EXPECT_FALSE(Exists(".partial-Ab12Cd"));
    EXPECT_FALSE(Exists("settings.json.Ef34Gh"));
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
    const std::vector<std::string> folders{Folder(), Folder() + "sessions"};
    int cutShort = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const std::set<std::string> before = PartialFilesIn(folders);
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
        // Then as soon as that save has a partial file of its own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (PartialFilesIn(folders).size() == before.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        cutShort += PartialFilesIn(folders).size() > before.size();
    }
    // Without a save cut short the checks below would prove nothing.
    ASSERT_GT(cutShort, 0);
    RecordProperty("saves cut short", cutShort);

    CSettings next(Folder());
    next.Load();
    EXPECT_TRUE(PartialFilesIn(folders).empty());
    EXPECT_EQ(next.Vevizerors[0].Name.size(), kNameBytes);
    EXPECT_FALSE(Exists("settings.json.bad")) << "the settings file was torn";
    const std::vector<multiviewer::VevizerorSettings> session = next.LoadSession("cut short");
    ASSERT_EQ(session.size(), 6u) << "the session file was torn";
    EXPECT_EQ(session[0].Name.size(), kNameBytes);
}

}  // namespace
