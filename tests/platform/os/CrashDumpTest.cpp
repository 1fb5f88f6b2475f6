#include "os/CrashDump.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CrashLock.h"
#include "ThreadSignalStack.h"
#include "FileText.h"
#include "TempFolder.h"

using namespace multiviewer::os;

namespace
{

enum class CrashKind
{
    Segfault,
    Abort,
    AbortSentByAnotherProcess,
    UncaughtException,
    ExceptionOnAnotherThread,
    StackOverflow,
    StackOverflowOnAnotherThread,
};

// An address in the first page, which is never mapped (not null, which the undefined-behaviour
// checker would report before the fault).
constexpr uintptr_t kUnmappedAddress = 16;

void Throw()
{
    throw std::runtime_error("nobody caught this");
}

// Nothing above this frame may catch: the test framework catches what its statements throw.
void ThrowPastNoexcept() noexcept
{
    Throw();
}

// Recurses until the stack is used up; the volatile frame keeps the calls from being folded away.
int Overflow(int depth)
{
    if (depth == std::numeric_limits<int>::max())
        return 0;
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return Overflow(depth + 1) + frame[0];
}

void Segfault()
{
    *reinterpret_cast<volatile int*>(kUnmappedAddress) = 1;
}

void Crash(CrashKind kind)
{
    switch (kind)
    {
    case CrashKind::Segfault:
        Segfault();
        break;
    case CrashKind::Abort:
        std::abort();
    case CrashKind::AbortSentByAnotherProcess:
        // Whoever sends it, the process ends with its dump; a process that ran on would fault
        // here next and end with another signal.
        kill(getpid(), SIGABRT);
        Segfault();
        break;
    case CrashKind::UncaughtException:
        ThrowPastNoexcept();
        break;
    case CrashKind::ExceptionOnAnotherThread:
        std::thread(Throw).join();
        break;
    case CrashKind::StackOverflow:
        Overflow(0);
        break;
    case CrashKind::StackOverflowOnAnotherThread:
        std::thread([] { Overflow(0); }).join();
        break;
    }
}

std::vector<std::string> DumpFiles(const std::string& folder)
{
    std::vector<std::string> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("minidump_", 0) == 0 && entry.path().extension() == ".dmp")
            dumps.push_back(entry.path().string());
    }
    return dumps;
}

int CountLinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos;
    return count;
}

// Where the stand-in for the logging library's crash handler leaves its mark.
char EarlierHandlerMark[4096] = "";

// Stands for the logging library's crash handler, which logs the crash (allocating as it goes)
// and aborts: after a dump nothing of it may run, since the crash may have happened while the
// allocator's lock was held.
void LogAndAbort(int)
{
    close(open(EarlierHandlerMark, O_WRONLY | O_CREAT, 0600));
    std::abort();
}

class CrashDumps : public ::testing::Test
{
protected:
    // The child of a death test writes into this fixture's folder, so it must be a fork of
    // this process rather than a new run of the test program.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    // In the child: handlers set up as the program does it, after the logging library had put
    // its own in place.
    void Install(bool full) const
    {
        SetCrashDumpFolder(m_folder.Path() + "/");
        SetCrashLogFile(LogFile());
        SetFullCrashDumps(full);
        const std::string mark = m_folder.File("earlier handler ran");
        std::strncpy(EarlierHandlerMark, mark.c_str(), sizeof EarlierHandlerMark - 1);
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal(signal, &LogAndAbort);
        InstallCrashHandlers();
    }

    std::string LogFile() const { return m_folder.File("program.log"); }
    // The log says once that a dump in the folder could not be written, and why, and claims none.
    void ExpectDumpFailureLogged(const std::string& folder, const std::string& reason) const
    {
        const std::vector<std::string> log = ReadLines(LogFile());
        EXPECT_EQ(CountLinesWith(log, " ERROR CrashDump.cpp: Crashdump could not be written: " + folder + "/minidump_"),
                  1);
        EXPECT_EQ(CountLinesWith(log, ".dmp (" + reason + ")"), 1);
        EXPECT_EQ(CountLinesWith(log, "written to"), 0);
    }
    bool EarlierHandlerRan() const { return std::filesystem::exists(m_folder.File("earlier handler ran")); }

    CTempFolder m_folder;
};

struct CrashCase
{
    const char* name;
    CrashKind kind;
    int endingSignal;
    const char* dumpedSignal;
    const char* dumpDetail;
};

void PrintTo(const CrashCase& crash, std::ostream* out)
{
    *out << crash.name;
}

class CrashDumpCase : public CrashDumps, public ::testing::WithParamInterface<CrashCase>
{};

// Each crash, on any thread and whoever raised it, leaves exactly one dump and the two log
// lines, and then ends the process with its own signal; the handler found at installation (the
// logging library's, which allocates) never runs.
TEST_P(CrashDumpCase, LeavesExactlyOneDumpAndTheLogLinesThenEnds)
{
    const CrashCase& crash = GetParam();
    EXPECT_EXIT(
        {
            Install(true);
            Crash(crash.kind);
        },
        ::testing::KilledBySignal(crash.endingSignal), "Application crashed");

    EXPECT_FALSE(EarlierHandlerRan());
    const std::vector<std::string> dumps = DumpFiles(m_folder.Path());
    ASSERT_EQ(dumps.size(), 1u);
    const std::string dump = ReadTextFile(dumps[0]);
    EXPECT_NE(dump.find(std::string("signal: ") + crash.dumpedSignal), std::string::npos) << dump.substr(0, 300);
    EXPECT_NE(dump.find(crash.dumpDetail), std::string::npos);
    for (const char* section : {"thread: ", "backtrace:\n", "memory map:\n", "stack memory from "})
        EXPECT_NE(dump.find(section), std::string::npos) << section;

    const std::vector<std::string> log = ReadLines(LogFile());
    EXPECT_EQ(CountLinesWith(log, " ERROR CrashDump.cpp: Application crashed"), 1);
    EXPECT_EQ(CountLinesWith(log, " ERROR CrashDump.cpp: Crashdump (full) written to: " + dumps[0]), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CrashDumpCase,
    ::testing::Values(
        CrashCase{"Segfault", CrashKind::Segfault, SIGSEGV, "11 (SIGSEGV)", "address: 0000000000000010"},
        CrashCase{"Abort", CrashKind::Abort, SIGABRT, "6 (SIGABRT)", "backtrace:"},
        CrashCase{"AbortSentByAnotherProcess", CrashKind::AbortSentByAnotherProcess, SIGABRT, "6 (SIGABRT)",
                  "code: 0\n"},
        CrashCase{"UncaughtException", CrashKind::UncaughtException, SIGABRT, "6 (SIGABRT)",
                  "uncaught exception: nobody caught this"},
        CrashCase{"UncaughtExceptionOnAnotherThread", CrashKind::ExceptionOnAnotherThread, SIGABRT, "6 (SIGABRT)",
                  "uncaught exception: nobody caught this"},
        CrashCase{"StackOverflow", CrashKind::StackOverflow, SIGSEGV, "11 (SIGSEGV)", "backtrace:"},
        CrashCase{"StackOverflowOnAnotherThread", CrashKind::StackOverflowOnAnotherThread, SIGSEGV, "11 (SIGSEGV)",
                  "backtrace:"}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

TEST_F(CrashDumps, NormalDumpLeavesOutTheStackMemory)
{
    EXPECT_EXIT(
        {
            Install(false);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "Crashdump written to: ");
    const std::vector<std::string> dumps = DumpFiles(m_folder.Path());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(ReadTextFile(dumps[0]).find("stack memory"), std::string::npos);
}

// From here on files may grow to `bytes`, as on a disk that fills up; a write beyond fails
// instead of raising SIGXFSZ.
void FillTheDiskAt(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A file system of its own in the folder, filled up to the last byte (and to the last inode, with
// "nr_inodes=2" among the options: the root and the filler); only root may mount one.
class FullDisk
{
public:
    explicit FullDisk(std::string path, const char* options = "size=64k") : m_path(std::move(path))
    {
        std::filesystem::create_directory(m_path);
        m_mounted = mount("tmpfs", m_path.c_str(), "tmpfs", 0, options) == 0;
        const int filler = m_mounted ? open((m_path + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) : -1;
        const std::vector<char> block(4096, 'x');
        while (filler >= 0 && write(filler, block.data(), block.size()) > 0)
        {}
        if (filler >= 0)
            close(filler);
    }
    ~FullDisk()
    {
        if (m_mounted)
            umount2(m_path.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Path() const { return m_path; }

private:
    const std::string m_path;
    bool m_mounted = false;
};

// A disk that fills up while the dump is written: the log says that the dump could not be
// written instead of claiming it, and the dump cut short is taken away.
TEST_F(CrashDumps, ADumpCutShortByAFullDiskIsReportedAndRemoved)
{
    EXPECT_EXIT(
        {
            Install(true);
            FillTheDiskAt(4096);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "Crashdump could not be written: ");
    EXPECT_EQ(DumpFiles(m_folder.Path()), std::vector<std::string>{});
    ExpectDumpFailureLogged(m_folder.Path(), "File too large");
}

// A disk that is full before the crash: not even an empty dump is left behind.
TEST_F(CrashDumps, ACrashOnAFullDiskLeavesNoDumpAndLogsTheFailure)
{
    const FullDisk disk(m_folder.File("full disk"));
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    EXPECT_EXIT(
        {
            Install(true);
            SetCrashDumpFolder(disk.Path() + "/");
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "Crashdump could not be written: ");
    EXPECT_EQ(DumpFiles(disk.Path()), std::vector<std::string>{});
    ExpectDumpFailureLogged(disk.Path(), "No space left on device");
}

// Crashes within one second each keep their own dump.
TEST_F(CrashDumps, DumpsOfTheSameSecondAreNotOverwritten)
{
    SetCrashDumpFolder(m_folder.Path() + "/");
    SetCrashLogFile("");
    std::set<std::string> paths;
    for (int i = 0; i < 3; ++i)
        paths.insert(WriteCrashDump(SIGABRT, nullptr, nullptr));
    EXPECT_EQ(paths.size(), 3u);
    EXPECT_EQ(DumpFiles(m_folder.Path()).size(), 3u);
    EXPECT_EQ(paths.count(""), 0u);
}

// A dump that cannot even be created: the crash is still logged, and the log says which dump
// could not be created and why; nothing claims a dump.
TEST_F(CrashDumps, ADumpThatCannotBeCreatedIsLoggedWithWhy)
{
    const FullDisk noInodes(m_folder.File("no inodes"), "size=64k,nr_inodes=2");
    m_folder.Write("a file", "");
    struct Case
    {
        const char* name;
        std::string folder;
        const char* reason;
    };
    std::vector<Case> cases{
        {"a missing folder", m_folder.File("missing"), "No such file or directory"},
        {"a file in place of the folder", m_folder.File("a file"), "Not a directory"},
    };
    if (noInodes.Mounted())
        cases.push_back({"a file system with no inode left", noInodes.Path(), "No space left on device"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(LogFile());
        SetCrashDumpFolder(c.folder + "/");
        SetCrashLogFile(LogFile());
        EXPECT_EQ(WriteCrashDump(SIGABRT, nullptr, nullptr), "");
        const std::vector<std::string> log = ReadLines(LogFile());
        EXPECT_EQ(CountLinesWith(log, "Application crashed"), 1);
        EXPECT_EQ(CountLinesWith(log, " ERROR CrashDump.cpp: Crashdump could not be created: " + c.folder + "/minidump_"),
                  1);
        EXPECT_EQ(CountLinesWith(log, ".dmp (" + std::string(c.reason) + ")"), 1);
        EXPECT_EQ(CountLinesWith(log, "written to"), 0);
    }
}

// The data folder's path comes from the user and may hold any bytes: each crash line stays one
// line of the log, with the path escaped as every other log line escapes it, even when escaping
// makes the line longer than the handler's buffer.
TEST_F(CrashDumps, ControlCharactersInTheFolderAreEscapedSoEachCrashLineIsOneLine)
{
    const struct
    {
        const char* what;
        std::string name;  // of a folder in the test's folder
        bool exists;
        std::string shown;  // how the second crash line shows the path from the name on
    } cases[] = {
        {"a forged line and other controls",
         "data\n2026-12-15 00:00:00,000 ERROR Forged.cpp: forged\r\x1b[2J\t\x01\x7f\xc2\x9b\\x1b Cam\xc3\xa9ra", true,
         R"(data\n2026-12-15 00:00:00,000 ERROR Forged.cpp: forged\r\x1b[2J\t\x01\x7f\xc2\x9b\\x1b Cam)"
         "\xc3\xa9ra/minidump_"},
        // Escaped, the line breaks fill more than a crash line's room; one byte more before them
        // moves the cut by one, so that one of the two lines is cut at its very last byte.
        {"line breaks that escaped overfill the line", std::string(2500, '\n'), false, R"(\n\n\n\n)"},
        {"the same one byte later", "x" + std::string(2500, '\n'), false, R"(x\n\n\n\n)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string folder = m_folder.File(c.name);
        if (c.exists)
            std::filesystem::create_directory(folder);
        std::filesystem::remove(LogFile());
        SetCrashDumpFolder(folder + "/");
        SetCrashLogFile(LogFile());
        EXPECT_EQ(WriteCrashDump(SIGABRT, nullptr, nullptr).empty(), !c.exists);
        const std::vector<std::string> log = ReadLines(LogFile());
        ASSERT_EQ(log.size(), 2u);
        EXPECT_TRUE(ReadTextFile(LogFile()).ends_with('\n')) << "the last line has no end";
        for (const std::string& line : log)
            EXPECT_THAT(line,
                        ::testing::ContainsRegex(R"(^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:,]{12} ERROR CrashDump\.cpp: )"));
        EXPECT_THAT(log[1], ::testing::HasSubstr(m_folder.Path() + "/" + c.shown));
    }
}

// The death test of a stack overflow on another thread proves little under the address
// sanitizer, which gives its threads a signal stack of its own: every thread the program starts
// must have one that holds a whole dump, whoever would have given it one.
TEST(ThreadSignalStack, EveryNewThreadHasOneThatHoldsADump)
{
    stack_t stack{};
    std::thread([&] { sigaltstack(nullptr, &stack); }).join();
    EXPECT_FALSE(stack.ss_flags & SS_DISABLE);
    EXPECT_GE(stack.ss_size, kSignalStackBytes);
}

// A crash of the thread that is writing a dump ends the process at once, without waiting for
// the lock that it holds itself.
TEST_F(CrashDumps, CrashInsideTheDumpWriterDoesNotHang)
{
    EXPECT_EXIT(
        {
            Install(true);
            CrashLockOwner = static_cast<pid_t>(syscall(SYS_gettid));
            Segfault();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_TRUE(DumpFiles(m_folder.Path()).empty());
}

}  // namespace
