/*
 * Tests the CUtils singleton's time conversions, Trimmed, parent process lookup and program
 * restart. The restart tests spawn a probe program that restarts itself through CUtils. The
 * restarted copy writes a report, which the tests read to check its arguments, working folder,
 * open descriptors and signal state. They also check that a failed restart is logged with the
 * system's reason.
 */
#include "Utils.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "FileText.h"
#include "TempFolder.h"

using multiviewer::CUtils;

TEST(Utils, TimeConversions)
{
    std::tm utc{};
    // A zero return means success; the breakdown of this fixed second is compared field by field.
    ASSERT_EQ(CUtils::Instance()->GmTime(1'700'000'000, utc), 0);
    EXPECT_EQ(utc.tm_year + 1900, 2023);
    EXPECT_EQ(utc.tm_mon + 1, 11);
    EXPECT_EQ(utc.tm_mday, 14);
    EXPECT_EQ(utc.tm_hour, 22);
    EXPECT_EQ(utc.tm_min, 13);
    EXPECT_EQ(utc.tm_sec, 20);

    const std::time_t now = std::time(nullptr);
    std::tm expected{};
    localtime_r(&now, &expected);
    std::tm local{};
    ASSERT_EQ(CUtils::Instance()->LocalTime(now, local), 0);
    // mktime folds each breakdown into one time_t, so every date and time field is compared at
    // once against localtime_r on the same second.
    EXPECT_EQ(std::mktime(&local), std::mktime(&expected));
    EXPECT_EQ(local.tm_hour, expected.tm_hour);
}

TEST(Utils, FailedTimeConversionReportsTheErrorAndFillsMinusOne)
{
    for (const bool localTime : {true, false})
    {
        std::tm result{};
        // INT64_MAX seconds overflows the tm year. Both conversions must return EOVERFLOW and set
        // every field to -1.
        const int error = localTime ? CUtils::Instance()->LocalTime(INT64_MAX, result)
                                    : CUtils::Instance()->GmTime(INT64_MAX, result);
        EXPECT_EQ(error, EOVERFLOW);
        for (const int field : {result.tm_sec, result.tm_min, result.tm_hour, result.tm_mday, result.tm_mon,
                                result.tm_year, result.tm_wday, result.tm_yday, result.tm_isdst})
            EXPECT_EQ(field, -1);
    }
}

TEST(Utils, TrimmedReturnsATrimmedCopy)
{
    const std::string text = " \t Studio 1 \n";
    EXPECT_EQ(CUtils::Instance()->Trimmed(text), "Studio 1");
    // Trimmed works on a copy and leaves its argument as it was.
    EXPECT_EQ(text, " \t Studio 1 \n");
    EXPECT_EQ(CUtils::Instance()->Trimmed("   "), "");
}

TEST(Utils, ParentProcessId)
{
    EXPECT_EQ(CUtils::Instance()->GetParentProcessId(static_cast<unsigned>(getpid())),
              static_cast<unsigned>(getppid()));
    // Process ids stay below 2^22, so this one never exists.
    EXPECT_EQ(CUtils::Instance()->GetParentProcessId(1u << 22), UINT_MAX);
}

namespace
{

// Runs the restart probe in `folder` with MV_PROBE_REPORT naming `report`; returns its exit code.
int RunProbe(const std::vector<std::string>& arguments, const CTempFolder& folder, const std::string& report)
{
    // argv[0] is the probe's built-in path. The char pointers stay valid because the string
    // vectors live until posix_spawn returns.
    std::vector<std::string> argvStrings{RESTART_PROBE_PATH};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvStrings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The caller's whole environment is copied, with MV_PROBE_REPORT added in front.
    std::vector<std::string> environmentStrings{"MV_PROBE_REPORT=" + report};
    for (char** variable = environ; *variable != nullptr; ++variable)
        environmentStrings.emplace_back(*variable);
    std::vector<char*> environment;
    for (std::string& variable : environmentStrings)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child starts in folder, which is what the cwd check later expects.
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // Spawn errors return negated, apart from exit codes 0 to 255. A probe that does not exit
    // normally gives -1.
    if (error != 0)
        return -error;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The report of the restarted probe, once it has been written.
std::vector<std::string> WaitForReport(const std::string& path)
{
    // The report comes from the restarted process, which can run on after the probe exits. It is
    // polled every 20 ms for up to 60 seconds, and an empty result means it never arrived.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(path))
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ReadLines(path);
}

std::vector<std::string> Values(const std::vector<std::string>& lines, const std::string& key)
{
    std::vector<std::string> values;
    for (const std::string& line : lines)
    {
        // rfind at position 0 is a prefix test: for key "arg", the line "arg two  words" yields
        // "two  words". The space after the key keeps longer keys that begin the same out.
        if (line.rfind(key + " ", 0) == 0)
            values.push_back(line.substr(key.size() + 1));
    }
    return values;
}

std::string ProbePath()
{
    // canonical gives the absolute real path, the form the restarted process's argv[0] is expected
    // in.
    return std::filesystem::canonical(RESTART_PROBE_PATH).string();
}

}  // namespace

TEST(UtilsRestartProgram, NewProcessGetsExactArgumentsEnvironmentAndFolderButNoDescriptorsOrSignalState)
{
    CTempFolder folder;
    const std::string report = folder.File("report");
    // Mixes double quotes, an empty quoted word, shell characters, single quotes, non-ASCII bytes
    // and a tab. The expected argv shows that only double quotes group words, single quotes stay
    // literal, nothing is expanded, and spaces and tabs separate words.
    const std::string arguments = "  plain \"two  words\" \"\" $HOME;*|`id`>x 'single' \xC3\xA4\t-x ";

    ASSERT_EQ(RunProbe({"restart", arguments}, folder, report), 0);
    const std::vector<std::string> lines = WaitForReport(report);
    ASSERT_FALSE(lines.empty()) << "the restarted probe wrote no report";

    const std::vector<std::string> expectedArgv{ProbePath(),      "plain",    "two  words", "",
                                                "$HOME;*|`id`>x", "'single'", "\xC3\xA4",   "-x"};
    EXPECT_EQ(Values(lines, "arg"), expectedArgv);
    EXPECT_EQ(Values(lines, "cwd"), std::vector<std::string>{folder.Path()});
    // The probe held a file, a pipe and descriptor 200 open when it restarted. The only one
    // the new process may have beside 0, 1 and 2 is the logging library's own "/dev/null".
    const std::vector<std::string> descriptors = Values(lines, "fd");
    EXPECT_GE(descriptors.size(), 3u) << "the report lists the standard streams";
    int ownDescriptors = 0;
    for (const std::string& descriptor : descriptors)
    {
        if (std::stoi(descriptor) < 3)
            continue;
        // Each fd value reads as a number, a space, then the path it refers to.
        EXPECT_EQ(descriptor.substr(descriptor.find(' ') + 1), "/dev/null")
            << "descriptor " << descriptor << " was inherited";
        ++ownDescriptors;
    }
    EXPECT_LE(ownDescriptors, 1);

    // The probe ignored SIGTERM and blocked SIGUSR1; the new process starts with neither.
    const std::vector<std::string> ignored = Values(lines, "sigign");
    const std::vector<std::string> blocked = Values(lines, "sigblk");
    ASSERT_EQ(ignored.size(), 1u);
    ASSERT_EQ(blocked.size(), 1u);
    // The mask is hexadecimal with signal n at bit n - 1, so SIGTERM's bit must be clear.
    EXPECT_EQ(std::stoull(ignored[0], nullptr, 16) & (1ull << (SIGTERM - 1)), 0u) << ignored[0];
    EXPECT_EQ(std::stoull(blocked[0], nullptr, 16) & (1ull << (SIGUSR1 - 1)), 0u) << blocked[0];
}

TEST(UtilsRestartProgram, EmptyArgumentsGiveTheProgramPathAlone)
{
    CTempFolder folder;
    const std::string report = folder.File("report");
    ASSERT_EQ(RunProbe({"restart", ""}, folder, report), 0);
    EXPECT_EQ(Values(WaitForReport(report), "arg"), std::vector<std::string>{ProbePath()});
}

TEST(UtilsRestartProgram, FailureIsLoggedWithTheSystemsReason)
{
    CTempFolder folder;
    const std::string log = folder.File("probe.log");
    // The probe still exits 0 after the failed restart and writes its log at the given path. The
    // message must carry the system's text for the error.
    ASSERT_EQ(RunProbe({"restart-oversized", log}, folder, folder.File("report")), 0);
    const std::vector<std::string> lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" ERROR Utils.cpp: Could not restart the program: Argument list too long"),
              std::string::npos)
        << lines[0];
}
