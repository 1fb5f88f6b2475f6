#pragma once

#include <string>

namespace multiviewer
{

// Elapsed recording time as "HH:MM:SS", the fraction of a second dropped and hours not wrapped
// (100 hours read "100:00:00"). Times below zero read "00:00:00"; times beyond what an int holds
// in seconds read as that much.
std::string RecordingTimeText(double seconds);

}  // namespace multiviewer
