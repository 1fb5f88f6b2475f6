#include "RecordingTimeText.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace multiviewer
{

std::string RecordingTimeText(double seconds)
{
    // Converting a value beyond int's range (or NaN) is undefined: clamp first.
    int t = 0;
    if (seconds >= static_cast<double>(INT_MAX))
        t = INT_MAX;
    else if (seconds > 0)
        t = static_cast<int>(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, (t % 3600) / 60, t % 60);
    return text;
}

}  // namespace multiviewer
