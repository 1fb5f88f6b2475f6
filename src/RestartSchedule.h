#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace multiviewer
{

// The time of the scheduled restart for a six-field cron expression with seconds (seconds
// minutes hours day-of-month month day-of-week), in seconds since 1970: the first matching local
// time after now; -1 when the expression is empty, invalid or never matches. Logs the schedule
// and the next restart, or why there is none.
int64_t NextRestartTime(const std::string& schedule, std::time_t now);

// A restart is due once the clock has passed its second.
inline bool IsRestartDue(int64_t nextRestart, std::time_t now)
{
    return nextRestart != -1 && now > nextRestart;
}

}  // namespace multiviewer
