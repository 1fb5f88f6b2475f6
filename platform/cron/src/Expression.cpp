/*
 * Turns six-field cron text into one bit mask per field and tests broken-down times against those
 * masks. Parse splits the text on blanks, then each field on commas, and each item ("*", "?", a
 * value or name, a range, each with an optional step) sets the bits of the values it covers;
 * FieldSpecs supplies every field's bounds and names, in the order Parse stores the masks. Matches
 * is WallSecondsToNextCandidate returning 0, and its nonzero distances are what NextAfter jumps
 * by. Every refusal throws ParseError through Fail, quoting the whole field text.
 */
#include "cron/Expression.h"

#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace cron
{
namespace
{

// Value v of a field is stored at bit v of a 64-bit mask, so every max here stays below 64.
struct FieldSpec
{
    const char* name;
    int min;
    int max;
    // Three-letter names of the values min, min+1, ... (empty when the field has none).
    std::vector<std::string_view> valueNames;
    bool allowsAny;  // "?" stands for every value
};

// A function-local static, built once on first use; its order must match the masks array in Parse,
// which indexes both by field position.
const std::array<FieldSpec, 6>& FieldSpecs()
{
    static const std::array<FieldSpec, 6> specs{{
        {"seconds", 0, 59, {}, false},
        {"minutes", 0, 59, {}, false},
        {"hours", 0, 23, {}, false},
        {"day-of-month", 1, 31, {}, true},
        {"month", 1, 12, {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"}, false},
        {"day-of-week", 0, 6, {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"}, true},
    }};
    return specs;
}

[[noreturn]] void Fail(const FieldSpec& spec, std::string_view text, const std::string& why)
{
    throw ParseError("invalid " + std::string(spec.name) + " field '" + std::string(text) + "': " + why);
}

// Used for value names, so "jan", "Jan" and "JAN" all match "JAN".
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Accepts only a whole decimal string: "12" succeeds, while "12a", an empty text or a number too
// large for int fail, because from_chars reports overflow and the end check refuses trailing text.
bool ParseNumber(std::string_view text, int& out)
{
    if (text.empty())
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// A number wins over a name, and a name maps to min plus its index: "MAR" gives 1 + 2 = 3 for
// months and "TUE" gives 0 + 2 = 2 for days of the week.
int ParseValue(const FieldSpec& spec, std::string_view field, std::string_view text)
{
    int value = 0;
    if (ParseNumber(text, value))
    {
        if (value < spec.min || value > spec.max)
            Fail(spec, field,
                 std::to_string(value) + " is outside " + std::to_string(spec.min) + "-" + std::to_string(spec.max));
        return value;
    }
    for (size_t i = 0; i < spec.valueNames.size(); ++i)
        if (EqualsIgnoringCase(text, spec.valueNames[i]))
            return spec.min + static_cast<int>(i);
    Fail(spec, field, "'" + std::string(text) + "' is not a value");
}

// One list item: "*", "?", "v", "a-b", each optionally followed by "/step".
std::uint64_t ParseItem(const FieldSpec& spec, std::string_view field, std::string_view item)
{
    std::string_view base = item;
    std::optional<int> step;
    if (size_t slash = item.find('/'); slash != std::string_view::npos)
    {
        base = item.substr(0, slash);
        int value = 0;
        if (!ParseNumber(item.substr(slash + 1), value) || value <= 0)
            Fail(spec, field, "step '" + std::string(item.substr(slash + 1)) + "' is not a positive number");
        // A step beyond the field's values would also carry the walk over the values past the
        // largest int.
        if (value > spec.max)
            Fail(spec, field, "step " + std::to_string(value) + " is outside 1-" + std::to_string(spec.max));
        step = value;
    }

    int low = 0;
    int high = 0;
    if (base == "*")
    {
        low = spec.min;
        high = spec.max;
    }
    else if (base == "?")
    {
        if (!spec.allowsAny)
            Fail(spec, field, "'?' is allowed only in the day-of-month and day-of-week fields");
        if (step)
            Fail(spec, field, "'?' takes no step");
        low = spec.min;
        high = spec.max;
    }
    else if (size_t dash = base.find('-'); dash != std::string_view::npos)
    {
        low = ParseValue(spec, field, base.substr(0, dash));
        high = ParseValue(spec, field, base.substr(dash + 1));
        if (low > high)
            Fail(spec, field, "range " + std::to_string(low) + "-" + std::to_string(high) + " runs backwards");
    }
    else
    {
        low = ParseValue(spec, field, base);
        // "a/n" runs from a to the field's largest value: in minutes "5/20" sets 5, 25 and 45.
        high = step ? spec.max : low;
    }

    std::uint64_t mask = 0;
    for (int value = low; value <= high; value += step.value_or(1))
        mask |= std::uint64_t{1} << value;
    return mask;
}

std::uint64_t ParseField(const FieldSpec& spec, std::string_view field)
{
    std::uint64_t mask = 0;
    size_t start = 0;
    while (true)
    {
        size_t comma = field.find(',', start);
        std::string_view item =
            field.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // This refuses "1,,2", a leading comma and a trailing comma alike.
        if (item.empty())
            Fail(spec, field, "empty list item");
        mask |= ParseItem(spec, field, item);
        if (comma == std::string_view::npos)
            return mask;
        start = comma + 1;
    }
}

// Any run of whitespace separates words, so leading, trailing or repeated blanks never yield an
// empty field.
std::vector<std::string_view> SplitOnBlanks(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year, 1900 is not, so February 1900 has 28 days.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool Has(std::uint64_t mask, int value)
{
    // A value outside 0-63 counts as absent, so the shift never reaches 64 bits or more.
    return value >= 0 && value < 64 && ((mask >> value) & 1) != 0;
}

}  // namespace

Expression Expression::Parse(std::string_view text)
{
    std::vector<std::string_view> fields = SplitOnBlanks(text);
    if (fields.size() != 6)
        throw ParseError("expected 6 fields (seconds minutes hours day-of-month month day-of-week), found " +
                         std::to_string(fields.size()) + " in '" + std::string(text) + "'");
    const auto& specs = FieldSpecs();
    Expression expression;
    std::uint64_t* masks[] = {&expression.seconds_,     &expression.minutes_, &expression.hours_,
                              &expression.daysOfMonth_, &expression.months_,  &expression.daysOfWeek_};
    for (size_t i = 0; i < fields.size(); ++i)
        *masks[i] = ParseField(specs[i], fields[i]);
    return expression;
}

bool Expression::Matches(const std::tm& time) const
{
    return WallSecondsToNextCandidate(time) == 0;
}

// Fields are tested from coarsest to finest, and the first that fails sets the jump to the start
// of its next unit. On 15 March at 10:20:30 (secondOfDay 37230) with March excluded, skip = 16 *
// 86400 + 86400 - 37230 = 1431570, which lands on 1 April at 00:00:00. A failing day field jumps
// to the next midnight; a failing hour jumps to the next whole hour, here 3600 - 1230 = 2370
// seconds.
long Expression::WallSecondsToNextCandidate(const std::tm& time) const
{
    constexpr long kDay = 24 * 3600;
    const long secondOfDay = time.tm_hour * 3600L + time.tm_min * 60L + time.tm_sec;
    long skip = 0;
    if (!Has(months_, time.tm_mon + 1))
        skip = (DaysInMonth(time.tm_year + 1900, time.tm_mon + 1) - time.tm_mday) * kDay + kDay - secondOfDay;
    else if (!Has(daysOfMonth_, time.tm_mday) || !Has(daysOfWeek_, time.tm_wday))
        skip = kDay - secondOfDay;
    else if (!Has(hours_, time.tm_hour))
        skip = 3600 - (time.tm_min * 60L + time.tm_sec);
    else if (!Has(minutes_, time.tm_min))
        skip = 60 - time.tm_sec;
    else if (!Has(seconds_, time.tm_sec))
        skip = 1;
    else
        return 0;
    // A leap second (tm_sec 60) can make the distance 0 without a match.
    return skip > 0 ? skip : 1;
}

}  // namespace cron
