/*
 * Turns a cron schedule into the time of the next restart and logs the result. Parse errors are
 * caught here, so callers only ever get a time or -1.
 */
#include "RestartSchedule.h"

#include <cron/Expression.h>
#include <easylogging++.h>

#include "Utils.h"

namespace multiviewer
{

int64_t NextRestartTime(const std::string& schedule, std::time_t now)
{
    if (schedule.empty())
        return -1;
    try
    {
        // A cron::ParseError thrown here is caught below and becomes -1.
        const std::optional<std::time_t> next = cron::Expression::Parse(schedule).NextAfter(now);
        LOG(INFO) << "Auto restart scheduled: \"" << schedule << "\"";
        if (!next)
        {
            LOG(INFO) << "Next restart: none, the schedule never matches";
            return -1;
        }
        std::tm local{};
        char text[64] = "";
        // When the local time cannot be worked out, the log shows an empty date, but the restart
        // time is still returned.
        if (CUtils::Instance()->LocalTime(*next, local) == 0)
            std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
        LOG(INFO) << "Next restart: " << text;
        return *next;
    }
    catch (const cron::ParseError& error)
    {
        LOG(ERROR) << "Failed to init auto restart: " << error.what();
        return -1;
    }
}

}  // namespace multiviewer
