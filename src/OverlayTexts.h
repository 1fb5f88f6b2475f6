#pragma once
// The texts of the overlay labels: a cell's name label, its clock and the frame-rate box.

#include <cstdint>
#include <string>

#include "VevizerorSettings.h"

namespace multiviewer
{

// value in fixed notation with exactly `decimals` decimals: 59.94f, 2 gives "59.94".
std::string ToFixedString(double value, int decimals);

// Size and rate of the picture a cell shows; a rate denominator of 0 means no known rate.
struct FrameFormat
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FrameRateN = 0;
    int32_t FrameRateD = 0;
};

// The name a cell shows for its source: the custom name when set, else the source name.
const std::string& DisplayedSourceName(const SourceSettings& source);

// The text of a cell's name label: the displayed source name. With analytics and the cell's name
// flag on, the once-a-second refresh (statisticsDue) turns it into "1920x1080 - CAM 2 - 59.94"
// for a picture with a known rate; between refreshes the label keeps currentText (null while the
// cell has no label yet).
std::string SourceLabelText(const SourceSettings& source, bool showAnalytics, bool statisticsDue,
                            const FrameFormat& frame, const std::string* currentText);

// "59.98/60.00": the measured rate (N/A while it is not a number) and the target rate.
std::string FrameRateLabelText(double measuredRate, float targetRate);

// A clock tile is a 24-hour clock when its source name contains "24h", else a 12-hour clock.
bool IsTwentyFourHourClock(const std::string& sourceName);

// The local time of `nowTicks` (100 ns ticks since 1970) as "15:04:05" on a 24-hour clock or
// "03:04:05 PM" on a 12-hour clock.
std::string ClockText(int64_t nowTicks, bool twentyFourHour);

}  // namespace multiviewer
