/*
 * Formats the texts of the overlay labels. A stringstream gives fixed decimals, the name label
 * gains size and rate on statistics ticks, and the clock turns 100 ns ticks into local time
 * through CUtils and strftime.
 */
#include "OverlayTexts.h"

#include <cmath>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "Utils.h"

namespace multiviewer
{

std::string ToFixedString(double value, int decimals)
{
    std::ostringstream stream;
    stream << std::fixed << std::setprecision(decimals) << value;
    return stream.str();
}

const std::string& DisplayedSourceName(const SourceSettings& source)
{
    // Returns a reference into source, valid as long as source lives.
    return source.CustomSourceName.empty() ? source.SourceName : source.CustomSourceName;
}

std::string SourceLabelText(const SourceSettings& source, bool showAnalytics, bool statisticsDue,
                            const FrameFormat& frame, const std::string* currentText)
{
    std::string text = DisplayedSourceName(source);
    // With analytics off or the name flag off, each call gives the plain name.
    if (!showAnalytics || !source.ShowSourceName)
    {
        return text;
    }
    if (statisticsDue)
    {
        // When the refresh is due but the rate is unknown, the label falls back to the plain name.
        // For example, 60000/1001 gives 59.94.
        if (frame.FrameRateD != 0)
        {
            const float rate = static_cast<float>(frame.FrameRateN) / static_cast<float>(frame.FrameRateD);
            text = std::to_string(frame.Width) + "x" + std::to_string(frame.Height) + " - " + text + " - " +
                   ToFixedString(rate, 2);
        }
    }
    else if (currentText != nullptr)
    {
        // Between refreshes the decorated text from the last refresh is kept, so it does not
        // flicker back to the plain name.
        text = *currentText;
    }
    return text;
}

std::string FrameRateLabelText(double measuredRate, float targetRate)
{
    const std::string measured = std::isnan(measuredRate) ? "N/A" : ToFixedString(measuredRate, 2);
    return measured + "/" + ToFixedString(targetRate, 2);
}

bool IsTwentyFourHourClock(const std::string& sourceName)
{
    return sourceName.find("24h") != std::string::npos;
}

std::string ClockText(int64_t nowTicks, bool twentyFourHour)
{
    std::tm local{};
    // Dividing by 10,000,000 turns ticks into whole seconds, dropping the fraction.
    CUtils::Instance()->LocalTime(nowTicks / 10'000'000, local);
    // 19 bytes holds "03:04:05 PM" (11 characters) and its terminator with room to spare.
    char text[19] = {};
    std::strftime(text, sizeof text, twentyFourHour ? "%H:%M:%S" : "%I:%M:%S %p", &local);
    return text;
}

}  // namespace multiviewer
