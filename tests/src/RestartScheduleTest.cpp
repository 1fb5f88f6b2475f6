/*
 * Checks that NextRestartTime turns a six-field schedule into its next matching local time, giving
 * -1 when the schedule is empty, never matches or cannot be read, and logs each outcome; and that
 * IsRestartDue fires only after the scheduled second.
 */
#include <gtest/gtest.h>

#include "LogLines.h"
#include "RestartSchedule.h"

#include <ctime>

namespace multiviewer
{
namespace
{

// A tm_isdst of -1 lets mktime work out daylight saving for the date itself instead of assuming
// either.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

TEST(RestartSchedule, NextRestartAndItsLogLines)
{
    const std::time_t now = LocalTime(2026, 3, 10, 14, 30, 0);
    struct Case
    {
        const char* schedule;
        int64_t next;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", -1, {}},
        {"0 0 3 * * *",
         LocalTime(2026, 3, 11, 3, 0, 0),
         {"INFO Auto restart scheduled: \"0 0 3 * * *\"", "INFO Next restart: 11/03/2026 03:00:00"}},
        {"0 0 0 30 2 *",
         -1,
         {"INFO Auto restart scheduled: \"0 0 0 30 2 *\"", "INFO Next restart: none, the schedule never matches"}},
    };
    for (const Case& schedule : cases)
    {
        // A fresh capture for each case, so each case's expected lines are compared alone; the
        // empty schedule logs nothing.
        CLogLines log;
        EXPECT_EQ(NextRestartTime(schedule.schedule, now), schedule.next) << schedule.schedule;
        EXPECT_EQ(log.Lines(), schedule.lines) << schedule.schedule;
    }

    CLogLines log;
    EXPECT_EQ(NextRestartTime("weekly", now), -1);
    ASSERT_EQ(log.Lines().size(), 1u);
    // Only the start of the error line is checked, leaving the reason after it open.
    EXPECT_EQ(log.Lines()[0].rfind("ERROR Failed to init auto restart: ", 0), 0u) << log.Lines()[0];
}

// The restart happens in the first turn whose second is past the scheduled one.
TEST(RestartSchedule, DueOnlyOnceItsSecondHasPassed)
{
    const int64_t at = LocalTime(2026, 3, 11, 3, 0, 0);
    EXPECT_FALSE(IsRestartDue(at, at - 1));
    EXPECT_FALSE(IsRestartDue(at, at));
    EXPECT_TRUE(IsRestartDue(at, at + 1));
    EXPECT_FALSE(IsRestartDue(-1, at + 1000));
}

}  // namespace
}  // namespace multiviewer
