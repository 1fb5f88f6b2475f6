#include "Logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LogCapture.h"

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

TEST(Logging, WritesDateTimeLevelFileAndMessage)
{
    CLogCapture log("info");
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
        CLogCapture log(c.levelName);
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
    CLogCapture log("info");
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
        CLogCapture log("info", console);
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
