/*
 * Wraps process restart, thread-safe time conversion, trimming and parent lookup for the CUtils
 * singleton; the two time calls share one helper that reports a failure as an errno value.
 */
#include "Utils.h"

#include <cerrno>
#include <system_error>

#include <easylogging++.h>
#include <os/Process.h>

#include "StringHelpers.h"

namespace multiviewer
{
namespace
{

using TimeConversion = std::tm* (*)(const std::time_t*, std::tm*);

int ConvertTime(TimeConversion convert, int64_t seconds, std::tm& result)
{
    const auto time = static_cast<std::time_t>(seconds);
    // Cleared first so a failure reports this call's errno, not an earlier one.
    errno = 0;
    if (convert(&time, &result) != nullptr)
        return 0;
    // A conversion that fails without setting errno still returns nonzero: EOVERFLOW.
    const int error = errno != 0 ? errno : EOVERFLOW;
    result = std::tm{};
    result.tm_sec = result.tm_min = result.tm_hour = result.tm_mday = result.tm_mon = -1;
    result.tm_year = result.tm_wday = result.tm_yday = result.tm_isdst = -1;
    return error;
}

}  // namespace

void CUtils::RestartProgram(const std::string& arguments)
{
    const os::SpawnResult result = os::RestartSelf(arguments);
    if (result.error != 0)
        LOG(ERROR) << "Could not restart the program: " << std::generic_category().message(result.error);
}

int CUtils::LocalTime(int64_t seconds, std::tm& result)
{
    return ConvertTime(&localtime_r, seconds, result);
}

int CUtils::GmTime(int64_t seconds, std::tm& result)
{
    return ConvertTime(&gmtime_r, seconds, result);
}

std::string CUtils::GetRecorderFolder()
{
    return {};
}

std::string CUtils::Trimmed(const std::string& text)
{
    std::string copy = text;
    // Trim gets the copy, so the caller's text is left as it was.
    return Trim(copy);
}

unsigned CUtils::GetParentProcessId(unsigned processId)
{
    const std::optional<pid_t> parent = os::ParentProcessId(static_cast<pid_t>(processId));
    // ~0u is all ones, 4294967295 when unsigned has 32 bits.
    return parent ? static_cast<unsigned>(*parent) : ~0u;
}

}  // namespace multiviewer
