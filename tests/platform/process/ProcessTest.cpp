/*
 * Tests process::Process end to end with real programs. The tests cover start errors, PATH lookup,
 * output arriving in callbacks, input through Write and CloseStdin, Kill reaching the child's
 * group, a clean inheritance for the child, and cleanup on destruction. The callbacks store into
 * CCollected under a mutex, and FirstLine waits on a condition variable for output that arrives
 * later. HasEnded and OpenDescriptors read /proc, so the tests can see processes and descriptors
 * that Process does not expose.
 */
#include "process/Process.h"
#include "process/ProgramLookup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FileText.h"
#include "TempFolder.h"

using process::Process;
using namespace std::chrono_literals;

namespace
{

// Every wait in these tests is bounded by this, so a hang fails the test instead of blocking the
// run.
constexpr auto kPatience = 60s;  // only ever reached when something is broken

// Everything a stream delivered, with the size of its largest block.
class CCollected
{
public:
    // The lambda holds this, so the collector must outlive every Process that may still call it.
    // Each block is appended under the lock, and any thread waiting in FirstLine is woken.
    Process::OutputCallback Callback()
    {
        return [this](const char* bytes, size_t length) {
            std::lock_guard lock(m_mutex);
            m_text.append(bytes, length);
            m_largestBlock = std::max(m_largestBlock, length);
            m_changed.notify_all();
        };
    }

    std::string Text()
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

    size_t LargestBlock()
    {
        std::lock_guard lock(m_mutex);
        return m_largestBlock;
    }

    // Waits until the text holds a line feed; the text up to it.
    std::string FirstLine()
    {
        std::unique_lock lock(m_mutex);
        // wait_for gives up after kPatience even without a line feed. find then returns npos, and
        // substr returns the whole text.
        m_changed.wait_for(lock, kPatience, [this] { return m_text.find('\n') != std::string::npos; });
        return m_text.substr(0, m_text.find('\n'));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
    size_t m_largestBlock = 0;
};

// Polls every 5 ms and returns false once kPatience has passed without the condition holding.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// True when the process no longer runs: gone, or a zombie left to a parent other than us.
bool HasEnded(pid_t pid)
{
    const std::string stat = ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    // The name is in parentheses and may itself hold ')', so the last ')' ends it and the state
    // letter follows a blank. "42 (a) b) Z ..." is ended, and text without ')' also counts as
    // ended.
    const size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || stat.compare(nameEnd, 3, ") Z") == 0;
}

// Counts the entries of /proc/self/fd. Both counts are taken the same way, so the iterator's own
// descriptor cancels out.
size_t OpenDescriptors()
{
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// PATH with a folder in front for one test.
class CPathInFront
{
public:
    // An unset PATH is saved as empty, so the destructor restores it as an empty PATH rather than
    // an unset one.
    explicit CPathInFront(const std::string& folder) : m_saved(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", (folder + ":" + m_saved).c_str(), 1);
    }
    ~CPathInFront() { setenv("PATH", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

}  // namespace

TEST(Process, StartsAProgramByPathSearchOrPathAndReportsWhyOneCannotStart)
{
    CTempFolder folder;
    const std::string script = folder.Write("mv-probe-exit-7", "#!/bin/sh\nexit 7\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    CPathInFront path(folder.Path());

    // Read after CPathInFront, so the expected description names the changed PATH.
    const std::string searched = std::string("on PATH=") + std::getenv("PATH");
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        int startError;
        int status;
        std::string lookedFor;  // as DescribeProgramLookup tells it
    };
    // When a start fails, both status queries must give kNotStartedStatus. An empty argument list
    // is EINVAL and has no program to describe.
    const Case cases[] = {
        {"found on PATH", {"mv-probe-exit-7"}, 0, 7, searched},
        {"given by path", {script}, 0, 7, "at " + script},
        {"not on PATH", {"mv-probe-no-such-program"}, ENOENT, Process::kNotStartedStatus, searched},
        {"path to nothing",
         {folder.File("missing")},
         ENOENT,
         Process::kNotStartedStatus,
         "at " + folder.File("missing")},
        {"no program at all", {}, EINVAL, Process::kNotStartedStatus, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Process child(c.arguments, {}, {});
        EXPECT_EQ(child.StartError(), c.startError);
        // Only a started child has a positive id.
        EXPECT_EQ(child.GetId() > 0, c.startError == 0);
        EXPECT_EQ(child.GetExitStatus(kPatience), c.status);
        EXPECT_EQ(child.TryGetExitStatus(), c.status);
        // Write fails both for a child that has exited and for one that never started.
        EXPECT_FALSE(child.Write("ignored\n"));
        child.Kill();  // nothing to reach, and no harm
        if (!c.arguments.empty())
        {
            EXPECT_EQ(process::DescribeProgramLookup(c.arguments[0]), c.lookedFor);
        }
    }
}

TEST(Process, DeliversAMebibyteOnEachStreamInBlocksOfTheReadSize)
{
    CTempFolder folder;
    const std::string data = folder.File("data");
    CCollected out, err;
    // The argument after the command string becomes $0, the data path. The shell saves a random
    // mebibyte there and copies it to both streams, so the file holds the expected bytes.
    Process child({"sh", "-c", "head -c 1048576 /dev/urandom > \"$0\" && cat \"$0\" && cat \"$0\" >&2", data},
                  out.Callback(), err.Callback());
    ASSERT_EQ(child.GetExitStatus(kPatience), 0);

    const std::string expected = ReadTextFile(data);
    ASSERT_EQ(expected.size(), 1048576u);
    EXPECT_TRUE(out.Text() == expected) << "stdout differs in its " << out.Text().size() << " bytes";
    EXPECT_TRUE(err.Text() == expected) << "stderr differs in its " << err.Text().size() << " bytes";
    // Each callback receives at most one read's worth of bytes.
    EXPECT_LE(out.LargestBlock(), Process::kReadBlockBytes);
    EXPECT_LE(err.LargestBlock(), Process::kReadBlockBytes);
}

TEST(Process, InputReachesTheChildUntilItIsClosed)
{
    CCollected out;
    Process child({"cat"}, out.Callback(), {});
    ASSERT_TRUE(child.Write("first line\n"));
    // cat echoes the line while its input is still open, so it is still running.
    EXPECT_EQ(out.FirstLine(), "first line");
    EXPECT_EQ(child.TryGetExitStatus(), std::nullopt);

    ASSERT_TRUE(child.Write("second\n"));
    // End of input lets cat finish and exit with 0.
    child.CloseStdin();
    EXPECT_EQ(child.GetExitStatus(kPatience), 0);
    EXPECT_EQ(out.Text(), "first line\nsecond\n");
    EXPECT_FALSE(child.Write("after closing\n"));
}

TEST(Process, WritingToAChildThatHasEndedFailsWithoutRaisingSigpipe)
{
    Process child({"true"}, {}, {});
    ASSERT_EQ(child.GetExitStatus(kPatience), 0);
    // Under the default action SIGPIPE would end this test program here.
    EXPECT_FALSE(child.Write("<exit/>\n"));
}

TEST(Process, KillEndsTheChildAndTheProgramsItStarted)
{
    CCollected out;
    // The shell prints the background sleep's id and then waits, so the grandchild is known while
    // the child still runs.
    Process child({"sh", "-c", "sleep 600 & echo $!; wait"}, out.Callback(), {});
    const pid_t grandchild = std::stoi(out.FirstLine());
    EXPECT_EQ(child.TryGetExitStatus(), std::nullopt);

    child.Kill();
    // A child ended by a signal reports 128 plus its number, here 137.
    EXPECT_EQ(child.GetExitStatus(kPatience), 128 + SIGKILL);
    // sleep is not this program's child, so HasEnded accepts a zombie as ended.
    EXPECT_TRUE(WaitUntil([&] { return HasEnded(grandchild); })) << "sleep " << grandchild << " still runs";
}

TEST(Process, ChildGetsOnlyItsThreeStreamsDefaultSignalsAndAGroupOfItsOwn)
{
    // What a careless part of this program might leave for a child to inherit.
    const int leaked = open("/dev/null", O_RDONLY);
    // A descriptor above the three standard ones shows in the child's listing if it was passed on.
    ASSERT_GE(leaked, 3);
    struct sigaction ignore = {}, savedInterrupt = {};
    ignore.sa_handler = SIG_IGN;
    // SIGINT is ignored and SIGUSR1 is blocked here, and the child must see neither. Both are
    // restored after the cases.
    sigaction(SIGINT, &ignore, &savedInterrupt);
    sigset_t user1, savedMask;
    sigemptyset(&user1);
    sigaddset(&user1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &user1, &savedMask);

    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void(const std::string&)> check;
    };
    const Case cases[] = {
        {"descriptors", {"sh", "-c", "ls /proc/$$/fd"}, [](const std::string& out) { EXPECT_EQ(out, "0\n1\n2\n"); }},
        {"signals",
         {"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"},
         [](const std::string& out) {
             // Masks of signals 1 to 64, lowest in the last digit; the C library keeps two
             // real-time signals above 31 for itself.
             unsigned long long blocked = ~0ull, ignored = ~0ull;
             // 0x7fffffff covers signals 1 to 31 and leaves out the real-time ones above.
             ASSERT_EQ(std::sscanf(out.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked, &ignored), 2) << out;
             EXPECT_EQ(blocked & 0x7fffffff, 0u) << out;
             EXPECT_EQ(ignored & 0x7fffffff, 0u) << out;
         }},
        {"process group",
         {"cut", "-d", " ", "-f1,5", "/proc/self/stat"},
         [](const std::string& out) {
             // cut prints the pid and the process group id. They are equal only when the child
             // leads its own group.
             const size_t blank = out.find(' ');
             ASSERT_NE(blank, std::string::npos) << out;
             EXPECT_EQ(out.substr(0, blank) + "\n", out.substr(blank + 1)) << "id and group id differ";
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCollected out;
        {
            // The Process is destroyed before the check runs on what was collected.
            Process child(c.arguments, out.Callback(), {});
            ASSERT_EQ(child.GetExitStatus(kPatience), 0);
        }
        c.check(out.Text());
    }

    pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
    sigaction(SIGINT, &savedInterrupt, nullptr);
    close(leaked);
}

TEST(Process, LeavesNoZombieAndNoDescriptorBehind)
{
    // Counted before any Process exists and compared after all of them are destroyed.
    const size_t descriptorsBefore = OpenDescriptors();
    std::vector<pid_t> started;
    CCollected discarded;
    {
        Process ended({"true"}, discarded.Callback(), {});
        ASSERT_EQ(ended.GetExitStatus(kPatience), 0);
        started.push_back(ended.GetId());
    }
    {
        CCollected out;
        Process killed({"sleep", "600"}, out.Callback(), out.Callback());
        killed.Kill();
        ASSERT_EQ(killed.GetExitStatus(kPatience), 128 + SIGKILL);
        started.push_back(killed.GetId());
    }
    {
        // A start that fails must release whatever it opened as well.
        Process notStarted({"mv-probe-no-such-program"}, discarded.Callback(), {});
    }
    pid_t leftRunning;
    {
        // Left running by its owner: it reads its input to the end, which the destructor closes.
        CCollected out;
        Process reader({"sh", "-c", "read line"}, out.Callback(), {});
        leftRunning = reader.GetId();
    }
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
    for (const pid_t pid : started)
    {
        errno = 0;
        // ECHILD means the pid is no longer this program's child, so it was already reaped.
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << pid << " was not reaped";
        EXPECT_EQ(errno, ECHILD);
    }
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(leftRunning)); }))
        << leftRunning << " was not reaped after it ended";
}

TEST(Process, DestructorReturnsWhileADescendantOutsideTheGroupHoldsTheStreams)
{
    // The grandchild leaves the group and keeps standard input, output and error open; it reads
    // its input to the end.
    CCollected out;
    bool destroyed = false;
    bool calledAfterDestruction = false;
    pid_t grandchild = -1;
    {
        // Descriptor 3 copies the child's input for the grandchild. setsid takes the grandchild
        // out of the group, and echo prints its id. cat inherits standard output and error and
        // keeps them open.
        Process child({"sh", "-c", "exec 3<&0; setsid sh -c 'exec cat <&3' & echo $!"},
                      [&](const char* bytes, size_t length) {
                          // destroyed turns true only after the scope closes, so this records any
                          // call made after destruction.
                          calledAfterDestruction = calledAfterDestruction || destroyed;
                          out.Callback()(bytes, length);
                      },
                      {});
        grandchild = std::stoi(out.FirstLine());
        ASSERT_TRUE(WaitUntil([&] { return child.TryGetExitStatus().has_value(); }));
        // The status is ready within 10 ms although the grandchild still holds the output open.
        EXPECT_EQ(child.GetExitStatus(10ms), 0) << "the child has ended although its output has not";
        child.Kill();  // the grandchild is out of reach
        // Kill signals only the child's group, which the grandchild has left.
        EXPECT_FALSE(HasEnded(grandchild));
    }
    destroyed = true;
    EXPECT_FALSE(calledAfterDestruction);
    // The destructor closed the input, so cat reads end of file and exits.
    EXPECT_TRUE(WaitUntil([&] { return HasEnded(grandchild); })) << "its input was not closed";
}
