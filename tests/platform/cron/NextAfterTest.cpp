/*
 * Tests cron::Expression::NextAfter, which takes seconds since 1970 and gives the next matching
 * moment or nothing. Each case gives its start in UTC and expects the result written in the
 * process's local zone. The fixture sets that zone through TZ and restores it in TearDown. This
 * lets one table format check carrying across calendar ends as well as daylight-saving changes.
 */
#include "cron/Expression.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Runs each case in a fixed time zone and puts the process's zone back afterwards.
class CronNextAfter : public ::testing::Test
{
protected:
    // tzset rereads TZ, so the localtime_r calls that follow use the new zone at once.
    void UseZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    void TearDown() override
    {
        // A TZ that was unset before the test is unset again rather than set to an empty value.
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // The zone is captured when the fixture is built, before any UseZone call changes it.
    std::optional<std::string> saved_ =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

// Seconds since 1970 of a UTC time written "YYYY-MM-DD HH:MM:SS".
std::time_t Utc(const std::string& text)
{
    std::tm time{};
    // A text that does not parse is reported, but the function still goes on and returns a time.
    EXPECT_NE(strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &time), nullptr) << text;
    // timegm reads the fields as UTC whatever TZ says, so the start moment does not depend on the
    // zone under test.
    return timegm(&time);
}

// The local time of `time` as "YYYY-MM-DD HH:MM:SS +hhmm", or "none".
std::string Local(std::optional<std::time_t> time)
{
    if (!time)
        return "none";
    std::tm local{};
    localtime_r(&*time, &local);
    char text[64];
    // %z prints the offset, which is what tells apart the two 02:30s of a fall-back night.
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

struct NextCase
{
    const char* expression;
    const char* afterUtc;
    const char* expectedLocal;
};

void ExpectNextTimes(const NextCase* begin, const NextCase* end)
{
    for (const NextCase* c = begin; c != end; ++c)
    {
        SCOPED_TRACE(std::string(c->expression) + " after " + c->afterUtc);
        // A missing result is written as "none", so dates that never occur are compared as text
        // like any other.
        EXPECT_EQ(Local(cron::Expression::Parse(c->expression).NextAfter(Utc(c->afterUtc))), c->expectedLocal);
    }
}

TEST_F(CronNextAfter, CarriesAcrossMinuteHourDayMonthAndYearEnds)
{
    UseZone("UTC");
    const NextCase cases[] = {
        {"* * * * * *", "2026-12-31 23:59:59", "2027-01-01 00:00:00 +0000"},
        {"0 * * * * *", "2026-06-01 10:00:00", "2026-06-01 10:01:00 +0000"},  // strictly after a match
        {"*/15 * * * * *", "2026-06-01 10:00:50", "2026-06-01 10:01:00 +0000"},
        {"0 0 * * * *", "2026-06-01 10:59:30", "2026-06-01 11:00:00 +0000"},
        {"0 0 3 * * *", "2026-06-01 03:00:00", "2026-06-02 03:00:00 +0000"},
        {"0 0 3 * * *", "2026-06-01 02:59:59", "2026-06-01 03:00:00 +0000"},
        {"30 15 10 * * *", "2026-01-31 11:00:00", "2026-02-01 10:15:30 +0000"},
        {"0 0 0 31 * *", "2026-04-01 00:00:00", "2026-05-31 00:00:00 +0000"},  // April has no 31st
        {"0 0 0 1 * *", "2026-12-15 08:00:00", "2027-01-01 00:00:00 +0000"},
        {"0 0 12 29 2 *", "2026-03-01 00:00:00", "2028-02-29 12:00:00 +0000"},
        {"0 0 0 13 * FRI", "2026-02-14 00:00:00", "2026-03-13 00:00:00 +0000"},
        {"0 0 0 1 * MON", "2026-01-01 00:00:00", "2026-06-01 00:00:00 +0000"},
        {"0 0 9-17/4 * * MON-FRI", "2026-06-05 17:00:00", "2026-06-08 09:00:00 +0000"},
        {"0 0 0 31 4 *", "2026-01-01 00:00:00", "none"},  // dates that never occur
        {"0 0 0 30 2 *", "2026-01-01 00:00:00", "none"},
    };
    ExpectNextTimes(std::begin(cases), std::end(cases));
}

TEST_F(CronNextAfter, FollowsDaylightSavingChanges)
{
    // 2026-03-29 02:00 CET jumps to 03:00 CEST; 2026-10-25 03:00 CEST falls back to 02:00 CET.
    UseZone("Europe/Berlin");
    // After 00:45 UTC, which is 02:45 CEST, the first 02:30 has passed, so the next match is 02:30
    // CET, at 01:30 UTC. On the spring night, "0 0 * * * *" after 01:30 CET has no 02:00, so it
    // lands on 03:00 CEST.
    const NextCase cases[] = {
        {"0 30 2 * * *", "2026-03-28 02:00:00", "2026-03-30 02:30:00 +0200"},  // 02:30 is skipped that night
        {"0 0 3 * * *", "2026-03-28 02:00:00", "2026-03-29 03:00:00 +0200"},
        {"0 0 * * * *", "2026-03-29 00:30:00", "2026-03-29 03:00:00 +0200"},
        {"0 59 1 * * *", "2026-03-29 00:00:00", "2026-03-29 01:59:00 +0100"},
        {"0 30 0 30 3 *", "2026-03-28 23:30:00", "2026-03-30 00:30:00 +0200"},  // a day's jump over the change
        {"0 30 0 * 4 *", "2026-03-01 00:00:00", "2026-04-01 00:30:00 +0200"},   // a month's jump over it
        {"0 30 2 * * *", "2026-10-25 00:00:00", "2026-10-25 02:30:00 +0200"},   // first 02:30
        {"0 30 2 * * *", "2026-10-25 00:45:00", "2026-10-25 02:30:00 +0100"},   // second 02:30
        {"0 0 3 * * *", "2026-10-24 01:00:00", "2026-10-25 03:00:00 +0100"},
    };
    ExpectNextTimes(std::begin(cases), std::end(cases));
}

TEST_F(CronNextAfter, GivesUpAtTheEndOfTime)
{
    UseZone("UTC");
    // No second comes after the largest time_t, so the expected answer is nothing.
    EXPECT_EQ(cron::Expression::Parse("* * * * * *").NextAfter(std::numeric_limits<std::time_t>::max()), std::nullopt);
}

}  // namespace
