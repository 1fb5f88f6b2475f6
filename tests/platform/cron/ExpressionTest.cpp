/*
 * Table-driven tests of cron::Expression::Parse with six-field expressions. The fields are, in
 * order, seconds, minutes, hours, day of month, month and day of week, as the error messages name
 * them. One table pairs each expression with a broken-down time and whether Matches accepts it.
 * The other lists refused expressions, each with a piece of text that the ParseError message must
 * contain.
 */
#include "cron/Expression.h"

#include <gtest/gtest.h>

namespace
{

// A broken-down time; tm_wday must agree with the date (2026-06-01 is a Monday).
std::tm Time(int year, int month, int day, int weekday, int hour, int minute, int second)
{
    // Value-initialising zeroes every field not set below, such as tm_yday and tm_isdst, so the
    // cases differ only in what they name.
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    // The weekday is passed in, not worked out from the date, so a wrong argument would silently
    // test another day. 0 is Sunday and 6 is Saturday, as the rows for 2026-06-07 and 2026-06-06
    // show.
    time.tm_wday = weekday;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

// One row: the expression, the moment to test and the expected answer of Matches.
struct MatchCase
{
    const char* expression;
    std::tm time;
    bool matches;
};

TEST(CronExpression, AcceptedSyntaxMatchesTheRightTimes)
{
    // Most rows come in pairs at a boundary: 10-20 takes second 20 but not 21. 10-40/10 on minutes
    // takes 40 but not 50, because the range ends at 40. The tab row is refused only because its
    // time has second 1, so tabs must separate fields just as spaces do. "0 0 0 1 * 2" fails on
    // June 1st, a Monday, because both day fields must agree.
    const MatchCase cases[] = {
        {"* * * * * *", Time(2026, 6, 1, 1, 0, 0, 0), true},
        {"  0   0 3 * * *  ", Time(2026, 6, 1, 1, 3, 0, 0), true},  // blanks around and between fields
        {"0\t0\t3 * * *", Time(2026, 6, 1, 1, 3, 0, 1), false},
        {"59 59 23 31 12 6", Time(2026, 12, 31, 6, 23, 59, 59), true},  // every maximum
        {"0 0 0 1 1 0", Time(2026, 1, 1, 0, 0, 0, 0), true},            // every minimum
        {"10-20 * * * * *", Time(2026, 6, 1, 1, 0, 0, 20), true},
        {"10-20 * * * * *", Time(2026, 6, 1, 1, 0, 0, 21), false},
        {"1,5,9 * * * * *", Time(2026, 6, 1, 1, 0, 0, 5), true},
        {"1,5,9 * * * * *", Time(2026, 6, 1, 1, 0, 0, 6), false},
        {"*/15 * * * * *", Time(2026, 6, 1, 1, 0, 0, 45), true},
        {"*/15 * * * * *", Time(2026, 6, 1, 1, 0, 0, 46), false},
        {"5/20 * * * * *", Time(2026, 6, 1, 1, 0, 0, 45), true},  // 5, 25, 45
        {"5/20 * * * * *", Time(2026, 6, 1, 1, 0, 0, 40), false},
        {"0 10-40/10 * * * *", Time(2026, 6, 1, 1, 0, 40, 0), true},
        {"0 10-40/10 * * * *", Time(2026, 6, 1, 1, 0, 50, 0), false},
        {"0 0 */23 * * *", Time(2026, 6, 1, 1, 23, 0, 0), true},  // the widest step of the field
        {"0 0 */23 * * *", Time(2026, 6, 1, 1, 22, 0, 0), false},
        {"0 0 0 */31 * *", Time(2026, 6, 1, 1, 0, 0, 0), true},
        {"0 0 0 * JAN-MAR *", Time(2026, 3, 1, 0, 0, 0, 0), true},
        {"0 0 0 * jan-mar *", Time(2026, 4, 1, 3, 0, 0, 0), false},  // names in any case
        {"0 0 0 * Dec *", Time(2026, 12, 1, 2, 0, 0, 0), true},
        {"0 0 0 ? * MON-FRI", Time(2026, 6, 1, 1, 0, 0, 0), true},
        {"0 0 0 ? * MON-FRI", Time(2026, 6, 6, 6, 0, 0, 0), false},  // Saturday
        {"0 0 0 * * SUN,sat", Time(2026, 6, 7, 0, 0, 0, 0), true},
        {"0 0 0 1 * ?", Time(2026, 6, 1, 1, 0, 0, 0), true},
        {"0 0 0 1 * 2", Time(2026, 6, 1, 1, 0, 0, 0), false},  // day of month and day of week both count
        {"0 0 0 1-5,20 * *", Time(2026, 6, 20, 6, 0, 0, 0), true},
        {"0 0 0 1-5,20 * *", Time(2026, 6, 6, 6, 0, 0, 0), false},
    };
    // A ParseError thrown here is not caught, so an accepted-syntax row that fails to parse ends
    // the whole test as a failure rather than one row.
    for (const MatchCase& c : cases)
    {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(cron::Expression::Parse(c.expression).Matches(c.time), c.matches);
    }
}

// messagePart is matched as a substring, so a row can pin the whole message or only the telling
// part.
struct ErrorCase
{
    const char* expression;
    const char* messagePart;
};

TEST(CronExpression, RefusesAnythingElseWithAMessageNamingTheFault)
{
    // Wrong field counts report how many fields were found. For "-1" the dash is read as a range
    // separator, so the value named is the empty text before it. A step must lie between 1 and the
    // field's maximum: 59 for seconds, 23 for hours, 31 for days, 12 for months and 6 for
    // weekdays. A step of 2147483647 is still read as a number and refused by range. One more than
    // that, past the largest 32-bit int, is refused as not a positive number.
    const ErrorCase cases[] = {
        {"", "found 0"},
        {"restart", "found 1"},
        {"0 0 3 * *", "found 5"},
        {"0 0 3 * * * 2026", "found 7"},
        {"60 * * * * *", "seconds field '60': 60 is outside 0-59"},
        {"* 60 * * * *", "minutes field"},
        {"* * 24 * * *", "hours field '24': 24 is outside 0-23"},
        {"* * * 0 * *", "day-of-month field '0': 0 is outside 1-31"},
        {"* * * 32 * *", "day-of-month"},
        {"* * * * 0 *", "month field '0'"},
        {"* * * * 13 *", "month"},
        {"* * * * * 7", "day-of-week field '7': 7 is outside 0-6"},
        {"* * * * JANUARY *", "'JANUARY' is not a value"},
        {"* * * * * MON-JAN", "'JAN' is not a value"},
        {"* * * * FRI *", "'FRI' is not a value"},
        {"x * * * * *", "'x' is not a value"},
        {"-1 * * * * *", "'' is not a value"},
        {"+1 * * * * *", "'+1' is not a value"},
        {"1.5 * * * * *", "'1.5' is not a value"},
        {"99999999999 * * * * *", "is not a value"},
        {"20-10 * * * * *", "range 20-10 runs backwards"},
        {"1-2-3 * * * * *", "not a value"},
        {"*/0 * * * * *", "step '0' is not a positive number"},
        {"*/ * * * * *", "step '' is not a positive number"},
        {"*/-5 * * * * *", "step '-5'"},
        {"*/5/5 * * * * *", "step '5/5'"},
        {"*/60 * * * * *", "seconds field '*/60': step 60 is outside 1-59"},
        {"1/2147483647 * * * * *", "step 2147483647 is outside 1-59"},
        {"0 0-59/2147483647 * * * *", "minutes field '0-59/2147483647': step 2147483647 is outside 1-59"},
        {"0 0 */70 * * *", "hours field '*/70': step 70 is outside 1-23"},
        {"0 0 0 1/32 * *", "step 32 is outside 1-31"},
        {"0 0 0 * */13 *", "step 13 is outside 1-12"},
        {"0 0 0 * * MON/7", "day-of-week field 'MON/7': step 7 is outside 1-6"},
        {"*/2147483648 * * * * *", "step '2147483648' is not a positive number"},
        {"1,,2 * * * * *", "empty list item"},
        {"1, * * * * *", "empty list item"},
        {"? * * * * *", "'?' is allowed only in the day-of-month and day-of-week fields"},
        {"* * * * ? *", "'?' is allowed only"},
        {"* * * ?/2 * *", "'?' takes no step"},
        {"* * * L * *", "'L' is not a value"},
        {"@daily * * * * *", "not a value"},
    };
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.expression);
        // A row passes only when Parse throws cron::ParseError. Any other exception escapes the
        // loop and fails the test.
        try
        {
            cron::Expression::Parse(c.expression);
            // ADD_FAILURE marks the row but lets the loop go on to the next expression.
            ADD_FAILURE() << "accepted";
        }
        catch (const cron::ParseError& error)
        {
            // The full message is printed whenever the expected piece is missing from it.
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
        }
    }
}

}  // namespace
