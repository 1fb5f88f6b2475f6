#include "os/CrashDump.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CrashLock.h"
#include "FileText.h"
#include "TempFolder.h"

using namespace multiviewer::os;

namespace
{

enum class CrashKind
{
    Segfault,
    Abort,
    UncaughtException,
    ExceptionOnAnotherThread,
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

void Crash(CrashKind kind)
{
    switch (kind)
    {
    case CrashKind::Segfault:
        *reinterpret_cast<volatile int*>(kUnmappedAddress) = 1;
        break;
    case CrashKind::Abort:
        std::abort();
    case CrashKind::UncaughtException:
        ThrowPastNoexcept();
        break;
    case CrashKind::ExceptionOnAnotherThread:
        std::thread(Throw).join();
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

// Stands for the logging library's crash handler, which logs the crash and aborts.
void LogAndAbort(int)
{
    const char line[] = "earlier handler ran\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    std::abort();
}

class CrashDumps : public ::testing::Test
{
protected:
    // The child of a death test writes into this fixture's folder, so it must be a fork of
    // this process rather than a new run of the test program.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    // In the child: handlers set up as the program does it.
    void Install(bool dropChained, bool full) const
    {
        SetCrashDumpFolder(m_folder.Path() + "/");
        SetCrashLogFile(LogFile());
        SetFullCrashDumps(full);
        std::signal(SIGSEGV, &LogAndAbort);
        InstallCrashHandlers();
        if (dropChained)
            DropChainedCrashHandlers();
    }

    std::string LogFile() const { return m_folder.File("program.log"); }

    CTempFolder m_folder;
};

struct CrashCase
{
    const char* name;
    CrashKind kind;
    bool dropChained;
    int endingSignal;
    const char* dumpedSignal;
    const char* dumpDetail;
    const char* stderrText;
};

void PrintTo(const CrashCase& crash, std::ostream* out)
{
    *out << crash.name;
}

class CrashDumpCase : public CrashDumps, public ::testing::WithParamInterface<CrashCase>
{};

// Each crash leaves exactly one dump and the two log lines, whether the handler found at
// installation (which logs and aborts, as the logging library's does) still runs after the dump
// or not.
TEST_P(CrashDumpCase, LeavesExactlyOneDumpAndTheLogLines)
{
    const CrashCase& crash = GetParam();
    EXPECT_EXIT(
        {
            Install(crash.dropChained, true);
            Crash(crash.kind);
        },
        ::testing::KilledBySignal(crash.endingSignal), crash.stderrText);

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
    ::testing::Values(CrashCase{"SegfaultThroughTheEarlierHandler", CrashKind::Segfault, false, SIGABRT, "11 (SIGSEGV)",
                                "address: 0000000000000010", "Application crashed(.|\n)*earlier handler ran"},
                      CrashCase{"SegfaultAlone", CrashKind::Segfault, true, SIGSEGV, "11 (SIGSEGV)",
                                "address: 0000000000000010", "Application crashed"},
                      CrashCase{"Abort", CrashKind::Abort, false, SIGABRT, "6 (SIGABRT)",
                                "backtrace:", "Application crashed"},
                      CrashCase{"UncaughtException", CrashKind::UncaughtException, false, SIGABRT, "6 (SIGABRT)",
                                "uncaught exception: nobody caught this", "Application crashed"},
                      CrashCase{"UncaughtExceptionOnAnotherThread", CrashKind::ExceptionOnAnotherThread, true, SIGABRT,
                                "6 (SIGABRT)", "uncaught exception: nobody caught this", "Application crashed"}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

TEST_F(CrashDumps, NormalDumpLeavesOutTheStackMemory)
{
    EXPECT_EXIT(
        {
            Install(false, false);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "Crashdump written to: ");
    const std::vector<std::string> dumps = DumpFiles(m_folder.Path());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(ReadTextFile(dumps[0]).find("stack memory"), std::string::npos);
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

// Without a folder to write into, the crash is still logged and nothing else happens.
TEST_F(CrashDumps, MissingFolderLogsTheCrashOnly)
{
    SetCrashDumpFolder(m_folder.File("missing") + "/");
    SetCrashLogFile(LogFile());
    EXPECT_EQ(WriteCrashDump(SIGABRT, nullptr, nullptr), "");
    const std::vector<std::string> log = ReadLines(LogFile());
    EXPECT_EQ(CountLinesWith(log, "Application crashed"), 1);
    EXPECT_EQ(CountLinesWith(log, "written to"), 0);
}

// A crash of the thread that is writing a dump ends the process at once, without waiting for
// the lock that it holds itself.
TEST_F(CrashDumps, CrashInsideTheDumpWriterDoesNotHang)
{
    EXPECT_EXIT(
        {
            Install(false, true);
            CrashLockOwner = static_cast<pid_t>(syscall(SYS_gettid));
            Crash(CrashKind::Segfault);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_TRUE(DumpFiles(m_folder.Path()).empty());
}

}  // namespace
