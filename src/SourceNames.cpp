/*
 * Defines the clock tile names and the retransmit marker, and tests and builds source names with
 * them. Retransmit names are numbered from one atomic counter shared by all threads.
 */
#include "SourceNames.h"

#include <algorithm>
#include <atomic>

namespace multiviewer
{

const std::array<std::string, 2> ClockSourceNames = {"CLOCK 12h", "CLOCK 24h"};
const std::string RetransmitMarker = "MV_RETRANSMIT";

namespace
{
std::atomic<int32_t> s_retransmitCounter{0};
}

bool IsClockSource(const std::string& name)
{
    return std::find(ClockSourceNames.begin(), ClockSourceNames.end(), name) != ClockSourceNames.end();
}

std::string ExtractRetransmitName(const std::string& fullName)
{
    const size_t position = fullName.find(RetransmitMarker);
    if (position == std::string::npos)
        return {};
    // The length drops the last character of the full name.
    return fullName.substr(position, fullName.size() - position - 1);
}

std::string MakeRetransmitName()
{
    // fetch_add returns the value before the increment, so the first name ends in "_0".
    return RetransmitMarker + "_" + std::to_string(s_retransmitCounter.fetch_add(1));
}

}  // namespace multiviewer
