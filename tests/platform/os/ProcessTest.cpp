/*
 * Tests the os process helpers against what Linux reports under /proc. ExecutablePath must match
 * the /proc/self/exe link. StartDetached must give pid -1 and the errno of a start that fails.
 * ParentProcessId must read the right field even when the process name holds parentheses and
 * blanks. The last test starts sleep through a link with such a name, waits until the child's stat
 * shows that name, and only then reads the parent.
 */
#include "os/Process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TempFolder.h"

using namespace multiviewer::os;

TEST(ExecutablePath, IsTheRunningProgram)
{
    int error = 0;
    const std::string path = ExecutablePath(error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(path, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(std::filesystem::path(path).is_absolute());
}

TEST(StartDetached, ReportsWhyAProgramCannotStart)
{
    CTempFolder folder;
    // The folder is new and empty, so this path names nothing and the start fails with ENOENT.
    const SpawnResult missing = StartDetached(folder.File("missing"), {"missing"});
    EXPECT_EQ(missing.pid, -1);
    EXPECT_EQ(missing.error, ENOENT);

    const std::string notExecutable = folder.File("plain.txt");
    std::ofstream(notExecutable) << "text";
    // The ofstream creates an ordinary file without execute permission, so starting it is refused
    // with EACCES.
    const SpawnResult refused = StartDetached(notExecutable, {"plain.txt"});
    EXPECT_EQ(refused.pid, -1);
    EXPECT_EQ(refused.error, EACCES);
}

TEST(ParentProcessId, ReadsTheParentEvenWhenTheNameHoldsParenthesesAndBlanks)
{
    EXPECT_EQ(ParentProcessId(getpid()), getppid());
    EXPECT_EQ(ParentProcessId(1 << 22), std::nullopt) << "ids stay below 2^22";

    // A process's name is its program file's name: a link with an awkward name to sleep.
    CTempFolder folder;
    const std::string awkward = folder.File("a) 1 2 (b");
    std::filesystem::create_symlink("/bin/sleep", awkward);
    const SpawnResult child = StartDetached(awkward, {awkward, "60"});
    ASSERT_EQ(child.error, 0);

    // The name changes when exec has happened; until then the child has this program's name.
    const std::string statPath = "/proc/" + std::to_string(child.pid) + "/stat";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string stat;
    while (stat.find("(a) 1 2 (b)") == std::string::npos && std::chrono::steady_clock::now() < giveUp)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::getline(std::ifstream(statPath), stat);
    }
    // The parent is read only after the awkward name shows, so the parsing is tested against that
    // name and not this program's.
    const std::optional<pid_t> parent = ParentProcessId(child.pid);

    // The child is killed and reaped before the assertions, so a failing check leaves neither a
    // sleep running for 60 s nor a zombie.
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    ASSERT_NE(stat.find("(a) 1 2 (b)"), std::string::npos) << stat;
    EXPECT_EQ(parent, getpid());
}
