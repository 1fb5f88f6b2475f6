#pragma once

#include <array>
#include <string>

namespace multiviewer
{

// Source names that stand for clock tiles instead of network sources: 12-hour, then 24-hour.
extern const std::array<std::string, 2> ClockSourceNames;

// The marker in the names of sources that multiviews publish themselves.
extern const std::string RetransmitMarker;

// True when name is exactly one of the clock names (case-sensitive, whole string).
bool IsClockSource(const std::string& name);

// From the first occurrence of the marker to the end of the full name, without its last
// character: "PC (MV_RETRANSMIT_3)" gives "MV_RETRANSMIT_3". Empty when the marker is absent.
std::string ExtractRetransmitName(const std::string& fullName);

// "MV_RETRANSMIT_" followed by a process-wide counter that starts at 0.
std::string MakeRetransmitName();

}  // namespace multiviewer
