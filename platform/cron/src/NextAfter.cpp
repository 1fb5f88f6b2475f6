#include "cron/Expression.h"

#include <limits>

namespace cron
{
namespace
{

std::optional<std::tm> ToLocal(std::time_t time)
{
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return std::nullopt;
    return local;
}

// The first second in (before, after] whose UTC offset differs from `offset`; the offset at
// `after` is known to differ. Offsets are constant between changes, so bisection finds it.
std::time_t FirstOffsetChange(std::time_t before, std::time_t after, long offset)
{
    while (after - before > 1)
    {
        std::time_t middle = before + (after - before) / 2;
        std::optional<std::tm> local = ToLocal(middle);
        if (local && local->tm_gmtoff == offset)
            before = middle;
        else
            after = middle;
    }
    return after;
}

}  // namespace

// Walks forward in absolute time. Between two offset changes local time runs evenly with
// absolute time, so a jump by the wall-clock distance to the next candidate skips no match;
// when a jump would cross an offset change, the walk stops at the change and looks again.
std::optional<std::time_t> Expression::NextAfter(std::time_t after) const
{
    if (after == std::numeric_limits<std::time_t>::max())
        return std::nullopt;
    std::time_t time = after + 1;
    std::optional<std::tm> local = ToLocal(time);
    if (!local)
        return std::nullopt;
    const int lastYear = local->tm_year + kSearchYears;
    while (local->tm_year <= lastYear)
    {
        long skip = WallSecondsToNextCandidate(*local);
        if (skip == 0)
            return time;
        std::time_t next = time + skip;
        std::optional<std::tm> nextLocal = ToLocal(next);
        if (!nextLocal)
            return std::nullopt;
        if (nextLocal->tm_gmtoff != local->tm_gmtoff)
        {
            next = FirstOffsetChange(time, next, local->tm_gmtoff);
            nextLocal = ToLocal(next);
            if (!nextLocal)
                return std::nullopt;
        }
        time = next;
        local = nextLocal;
    }
    return std::nullopt;
}

}  // namespace cron
