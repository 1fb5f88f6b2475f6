#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cron
{

// Thrown by Expression::Parse; the message names the field and the text that was refused.
class ParseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A six-field cron expression with seconds:
//   seconds minutes hours day-of-month month day-of-week
//   0-59    0-59    0-23  1-31         1-12  0-6 (0 is Sunday)
// Each field is "*", a value, a range "a-b", a step "*/n", "a/n" or "a-b/n" (n from 1 to the
// field's largest value), or a comma-separated list of these. Months may be named JAN-DEC and days of the week SUN-SAT (any letter case).
// "?" means "any" in the two day fields. A time matches when every field matches, the day of
// the month and the day of the week included.
class Expression
{
public:
    static Expression Parse(std::string_view text);

    // True when the broken-down time (seconds 0-59) matches every field.
    bool Matches(const std::tm& time) const;

    // The first second strictly after `after` whose local time (the process time zone) matches.
    // Local times skipped by a daylight-saving change never match; a local time that occurs
    // twice matches at each occurrence. Searches at most kSearchYears ahead and returns nothing
    // when no second in that span matches (for example the 30th of February).
    std::optional<std::time_t> NextAfter(std::time_t after) const;

    static constexpr int kSearchYears = 100;

private:
    // Wall-clock seconds from `time` to the earliest local time that could match: 0 when `time`
    // matches, otherwise the distance to the start of the next month, day, hour, minute or
    // second, whichever field fails first.
    long WallSecondsToNextCandidate(const std::tm& time) const;

    // Bit v is set when value v matches; one mask per field, in field order.
    std::uint64_t seconds_ = 0;
    std::uint64_t minutes_ = 0;
    std::uint64_t hours_ = 0;
    std::uint64_t daysOfMonth_ = 0;
    std::uint64_t months_ = 0;
    std::uint64_t daysOfWeek_ = 0;
};

}  // namespace cron
