#include "PartialFile.h"
#include "Settings.h"

#include "SettingsTestFiles.h"
#include "TempFolder.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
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

// A partial file being written is held; one whose writer died is not. Only the latter goes at a
// start: whatever else merely looks like a temporary file stays, however old, in the data folder
// and in the sessions folder alike, since the user may have made it.
TEST_F(PartialFiles, AStartRemovesOnlyPartialFilesOfOursThatNobodyHolds)
{
    const std::vector<std::string> folders{Folder(), Folder() + "sessions/"};
    std::filesystem::create_directory(folders[1]);
    std::vector<std::unique_ptr<CPartialFile>> writing;
    for (const std::string& folder : folders)
    {
        writing.push_back(std::make_unique<CPartialFile>(folder));
        ASSERT_TRUE(writing.back()->Valid());
        const std::string name = std::filesystem::path(writing.back()->Path()).filename().string();
        EXPECT_TRUE(IsPartialFileName(name)) << name;
        EXPECT_EQ(name.size(), 15u) << "short, whatever the final name";
    }

    const char* lookAlikes[] = {
        "settings.json.backup", "settings.json.Ef34Gh" /* an earlier version's form */, "studio.json.sunday",
        "notes.json.before",    "settings.json.bak",    "settings.json~",
        "settings.json.Ab12C",  "settings.txt.Ab12Cd",  ".partial-Ab12C",
        ".partial-Ab12Cde",     ".partial-Ab12C_",      "partial-Ab12Cd",
        ".partial-Ab12Cd.json",
    };
    const timespec twoDaysAgo[2] = {{time(nullptr) - 2 * 24 * 3600, 0}, {time(nullptr) - 2 * 24 * 3600, 0}};
    std::vector<std::string> kept;
    for (const std::string& folder : folders)
    {
        for (const char* name : lookAlikes)
        {
            const std::string path = folder + name;
            std::ofstream(path) << "the user's own";
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), twoDaysAgo, 0), 0);
            kept.push_back(path);
        }
        // Of our name form, but not a file of ours that a save left: a folder, a link, a named
        // pipe, a file that has another name too, and one of another user (where a test may make
        // one).
        std::filesystem::create_directory(folder + ".partial-Dir123");
        std::filesystem::create_symlink(writing[0]->Path(), folder + ".partial-Lnk123");
        ASSERT_EQ(mkfifo((folder + ".partial-Fif123").c_str(), 0600), 0);
        std::ofstream(folder + "linked") << "the user's own";
        std::filesystem::create_hard_link(folder + "linked", folder + ".partial-Two123");
        std::ofstream(folder + ".partial-Oth123") << "another user's";
        if (geteuid() == 0)
            ASSERT_EQ(chown((folder + ".partial-Oth123").c_str(), 65534, 65534), 0);
        for (const char* name : {".partial-Dir123", ".partial-Lnk123", ".partial-Fif123", ".partial-Two123"})
            kept.push_back(folder + name);
        if (geteuid() == 0)
            kept.push_back(folder + ".partial-Oth123");
        std::ofstream(folder + ".partial-Ab12Cd") << "left by a writer that died";
    }

    CSettings(Folder()).Load();

    for (const std::string& path : folders)
        EXPECT_FALSE(std::filesystem::exists(path + ".partial-Ab12Cd")) << path;
    for (const std::string& path : kept)
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    for (const auto& partial : writing)
        EXPECT_TRUE(std::filesystem::exists(partial->Path())) << partial->Path();

    // The saves in progress go on undisturbed.
    ASSERT_TRUE(writing[0]->Fill("whole", 0600));
    ASSERT_TRUE(writing[0]->Replace(Folder() + "final.json"));
    EXPECT_EQ(ReadFile("final.json"), "whole");
    EXPECT_FALSE(std::filesystem::exists(writing[0]->Path()));
    EXPECT_EQ(RemoveAbandonedPartialFiles(Folder() + "missing"), 0);
}

// A settings or session file that is a link to a file in another folder is saved through a
// partial file in that folder: a save cut short there is cleaned at the next start as well, and
// what else that folder holds stays.
TEST_F(PartialFiles, PartialFilesBesideTheTargetsOfLinkedFilesAreRemoved)
{
    CTempFolder elsewhere;
    CTempFolder sessionsElsewhere;
    std::filesystem::create_directory(Folder() + "sessions");
    std::ofstream(elsewhere.File("real-settings.json")) << "{}";
    std::filesystem::create_symlink(elsewhere.File("real-settings.json"), Folder() + "settings.json");
    std::ofstream(sessionsElsewhere.File("studio.json")) << "{}";
    std::filesystem::create_symlink(sessionsElsewhere.File("studio.json"), Folder() + "sessions/studio.json");
    for (const CTempFolder* folder : {&elsewhere, &sessionsElsewhere})
    {
        std::ofstream(folder->File(".partial-Ab12Cd")) << "left by a writer that died";
        std::ofstream(folder->File("settings.json.backup")) << "the user's own";
    }

    CSettings(Folder()).Load();

    for (const CTempFolder* folder : {&elsewhere, &sessionsElsewhere})
    {
        EXPECT_FALSE(std::filesystem::exists(folder->File(".partial-Ab12Cd"))) << folder->Path();
        EXPECT_TRUE(std::filesystem::exists(folder->File("settings.json.backup"))) << folder->Path();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(Folder() + "settings.json"));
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
