#include "Logging.h"

#include <gmock/gmock.h>
#include <easylogging++.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <thread>

#include "FileText.h"
#include "TempFolder.h"

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

namespace
{

// Sets logging up with a log file of its own and reads the file back. These tests are the only
// ones that reconfigure the logging library, which is safe only while no other thread logs;
// every other test captures lines with CLogLines. The library's defaults come back afterwards.
class CLogFile
{
public:
    explicit CLogFile(const std::string& levelName, bool console = false)
    {
        multiviewer::InitLogging(1, m_argv, m_path, levelName, console);
    }

    ~CLogFile()
    {
        el::Loggers::removeFlag(el::LoggingFlag::HierarchicalLogging);
        el::Loggers::removeFlag(el::LoggingFlag::StrictLogFileSizeCheck);
        el::Configurations defaults;
        defaults.setToDefault();
        defaults.setGlobally(el::ConfigurationType::ToFile, "false");
        el::Loggers::reconfigureAllLoggers(defaults);
    }

    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Lines that contain text.
    std::vector<std::string> LinesWith(const std::string& text) const
    {
        el::Loggers::flushAll();
        std::vector<std::string> found = ReadLines(m_path);
        std::erase_if(found, [&](const std::string& line) { return line.find(text) == std::string::npos; });
        return found;
    }

    std::vector<std::string> Lines() const { return LinesWith(""); }

private:
    CTempFolder m_folder;
    std::string m_path = m_folder.File("test.log");
    char m_program[16] = "tests";
    char* m_argv[2] = {m_program, nullptr};
};

}  // namespace

TEST(Logging, WritesDateTimeLevelFileAndMessage)
{
    CLogFile log("info");
    LOG(INFO) << "ready to go";
    LOG(ERROR) << "it broke";
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string dateTime = R"(^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{3} )";
    EXPECT_THAT(lines[0], ContainsRegex(dateTime + "INFO LoggingTest\\.cpp: ready to go$"));
    EXPECT_THAT(lines[1], ContainsRegex(dateTime + "ERROR LoggingTest\\.cpp: it broke$"));
}

TEST(Logging, OnlyTheExactLevelNameDebugEnablesDebugLines)
{
    const struct
    {
        const char* levelName;
        bool debugShown;
    } cases[] = {
        {"debug", true}, {"DEBUG", false}, {"Debug", false}, {"debug ", false}, {"info", false}, {"", false},
    };
    for (const auto& c : cases)
    {
        CLogFile log(c.levelName);
        LOG(DEBUG) << "debug line";
        LOG(INFO) << "info line";
        LOG(WARNING) << "warning line";
        LOG(ERROR) << "error line";
        EXPECT_EQ(log.LinesWith("DEBUG LoggingTest.cpp: debug line").size(), c.debugShown ? 1u : 0u)
            << "level name '" << c.levelName << "'";
        for (const char* always : {"INFO LoggingTest.cpp: info line", "WARNING LoggingTest.cpp: warning line",
                                   "ERROR LoggingTest.cpp: error line"})
        {
            EXPECT_EQ(log.LinesWith(always).size(), 1u) << always << " with level name '" << c.levelName << "'";
        }
    }
}

TEST(Logging, EmptyPathStopsWritingTheFile)
{
    CLogFile log("info");
    LOG(INFO) << "to the file";
    char program[] = "tests";
    char* argv[] = {program, nullptr};
    multiviewer::InitLogging(1, argv, "", "info", false);
    LOG(INFO) << "not to the file";
    EXPECT_EQ(log.LinesWith("to the file").size(), 1u);
    EXPECT_TRUE(log.LinesWith("not to the file").empty());
}

TEST(Logging, ConsoleOutputFollowsTheSwitch)
{
    for (const bool console : {true, false})
    {
        CLogFile log("info", console);
        testing::internal::CaptureStdout();
        LOG(INFO) << "console check";
        el::Loggers::flushAll();
        const std::string printed = testing::internal::GetCapturedStdout();
        if (console)
            EXPECT_THAT(printed, HasSubstr("INFO LoggingTest.cpp: console check"));
        else
            EXPECT_THAT(printed, Not(HasSubstr("console check")));
        EXPECT_EQ(log.LinesWith("console check").size(), 1u) << "the file gets it either way";
    }
}

// A message far beyond the size of the log file would make the file start afresh right after it
// was written, losing every earlier line and itself: it is cut, and the file keeps its lines.
TEST(Logging, OverlongLineIsCutAndTheFileKept)
{
    CLogFile log("info");
    LOG(INFO) << "before the long line";
    LOG(INFO) << "long: " << std::string(6 * 1024 * 1024, 'x');
    LOG(INFO) << "after the long line";
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], HasSubstr("INFO LoggingTest.cpp: before the long line"));
    EXPECT_THAT(lines[1], ContainsRegex("INFO LoggingTest\\.cpp: long: x+ \\[cut: [0-9]+ bytes left out\\]$"));
    EXPECT_LE(lines[1].size(), 64u * 1024);
    EXPECT_THAT(lines[2], HasSubstr("INFO LoggingTest.cpp: after the long line"));
}

// Names come from the network and from users. Whatever bytes they hold, an entry stays one line
// of the file and of the console, nothing in it can pass for another entry or reach a terminal
// as a control sequence, and readable names stay readable.
TEST(Logging, ControlCharactersInNamesAreEscapedSoEachEntryIsOneLine)
{
    const struct
    {
        const char* what;
        std::string name;
        std::string logged;
    } cases[] = {
        {"forged line", "Studio\n2026-12-15 00:00:00,000 ERROR Forged.cpp: forged line",
         R"(Studio\n2026-12-15 00:00:00,000 ERROR Forged.cpp: forged line)"},
        {"carriage return", "cam\r2026-12-15 00:00:00,000 INFO over", R"(cam\r2026-12-15 00:00:00,000 INFO over)"},
        {"tab", "cam\t1", R"(cam\t1)"},
        {"terminal title", "\x1b]0;owned\x07", R"(\x1b]0;owned\x07)"},
        {"clear screen", "\x1b[2J", R"(\x1b[2J)"},
        {"backspaces and other C0", "cam\x08\x08\x01\x1f", R"(cam\x08\x08\x01\x1f)"},
        {"delete", "cam\x7f", R"(cam\x7f)"},
        {"C1 control sequence introducer", "\xc2\x9b" "31m", R"(\xc2\x9b31m)"},
        {"C1 next line", "cam\xc2\x85one", R"(cam\xc2\x85one)"},
        {"stray C1 byte", "\x9b" "31m", R"(\x9b31m)"},
        {"cut-off sequence", "cam\xe6\x9d", R"(cam\xe6\x9d)"},
        {"backslash", R"(C:\new\x1b)", R"(C:\\new\\x1b)"},
        {"two-byte letters and no-break space", "Cam\xc3\xa9ra\xc2\xa0" "2", "Cam\xc3\xa9ra\xc2\xa0" "2"},
        {"three- and four-byte letters", "\xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x8e\xa5", "\xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x8e\xa5"},
    };
    CLogFile log("info", true);
    testing::internal::CaptureStdout();
    for (const auto& c : cases)
        LOG(ERROR) << "Recording could not be started:\n" << c.name << "\nCAM 1";
    el::Loggers::flushAll();
    const std::string console = testing::internal::GetCapturedStdout();

    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        EXPECT_THAT(lines[i], ContainsRegex(R"(^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:,]{12} ERROR LoggingTest\.cpp: )"));
        EXPECT_TRUE(lines[i].ends_with(R"(: Recording could not be started:\n)" + cases[i].logged + R"(\nCAM 1)"))
            << lines[i];
        EXPECT_THAT(console, HasSubstr(lines[i] + "\n"));
    }
    const auto isControl = [](unsigned char c) { return (c < 0x20 && c != '\n') || c == 0x7f; };
    EXPECT_TRUE(std::none_of(console.begin(), console.end(), isControl)) << "a control character reached the console";
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), static_cast<long>(std::size(cases)));
}

namespace
{

struct ChildRun
{
    bool ended = false;  // within the hang guard
    int exitCode = -1;
    std::string output;  // standard output
};

// Runs the body in a child process with its standard output in a pipe, and waits for its end
// for a minute at most: a guard against a hang, not a measurement. A child still running then is
// killed.
ChildRun RunInChild(const std::function<int()>& body)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        const int code = body();
        el::Loggers::flushAll();
        std::fflush(stdout);
        _exit(code);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    ChildRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;)
    {
        char buffer[4096];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, static_cast<size_t>(n));
        if (waitpid(child, &status, WNOHANG) == child)
        {
            run.ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    run.exitCode = run.ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

// A log path that names no regular file gets no log file: the set-up returns at once (opening a
// named pipe waited for a reader for ever), and the lines go to standard output, the first of
// them saying why. A named pipe that has a reader is refused as well, so nothing reaches it.
TEST(Logging, ALogPathThatIsNoRegularFileGivesStandardOutputAndSaysSo)
{
    CTempFolder folder;
    const std::string pipePath = folder.File("pipe.log");
    const std::string readPipePath = folder.File("read pipe.log");
    const std::string socketPath = folder.File("socket.log");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(readPipePath.c_str(), 0600), 0);
    const int reader = open(readPipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_directory(folder.File("folder.log"));
    folder.Write("a file", "");
    const struct
    {
        std::string path;
        const char* refusal;
    } cases[] = {
        {pipePath, "is a named pipe"},
        {readPipePath, "is a named pipe"},
        {socketPath, "is a socket"},
        {folder.File("folder.log"), "is a folder"},
        {folder.File("a file/x.log"), "cannot be opened: Not a directory"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const ChildRun run = RunInChild([&] {
            char program[] = "tests";
            char* argv[] = {program, nullptr};
            const std::string written = multiviewer::InitLogging(1, argv, c.path, "", true);
            LOG(INFO) << "after the set-up";
            return written.empty() ? 0 : 1;
        });
        ASSERT_TRUE(run.ended) << "the set-up hangs";
        EXPECT_EQ(run.exitCode, 0) << "a log file was configured";
        EXPECT_THAT(run.output, HasSubstr("WARNING Logging.cpp: Log file " + c.path + " " + c.refusal +
                                          "; logging to standard output only"));
        EXPECT_THAT(run.output, HasSubstr("INFO LoggingTest.cpp: after the set-up"));
    }
    char ignored;
    EXPECT_LE(read(reader, &ignored, 1), 0) << "a line reached the named pipe";
    close(reader);
    close(listener);
}

// The log file is reached through the file opened at the set-up, not its name: a named pipe put
// in its place later holds nothing, also when the file is started afresh at its size limit.
TEST(Logging, AFileReplacedByANamedPipeAfterTheSetUpHoldsNothing)
{
    CTempFolder folder;
    const std::string path = folder.File("program.log");
    const ChildRun run = RunInChild([&] {
        char program[] = "tests";
        char* argv[] = {program, nullptr};
        if (multiviewer::InitLogging(1, argv, path, "", false).empty())
            return 2;
        LOG(INFO) << "first line";
        std::filesystem::rename(path, path + ".old");
        if (mkfifo(path.c_str(), 0600) != 0)
            return 3;
        // Beyond the 5 MiB limit: the file is started afresh.
        for (int i = 0; i < 90; ++i)
            LOG(INFO) << std::string(60 * 1024, 'x');
        LOG(INFO) << "last line";
        return 0;
    });
    ASSERT_TRUE(run.ended) << "logging hangs";
    EXPECT_EQ(run.exitCode, 0);
    const std::string text = ReadTextFile(path + ".old");
    EXPECT_THAT(text, HasSubstr("INFO LoggingTest.cpp: last line"));
    EXPECT_LT(text.size(), size_t{5} << 20) << "not started afresh";
}
