/*
 * Reads the system clock and counts whole 100 ns ticks since its epoch, truncating finer
 * precision.
 */
#include "Frames.h"

#include <chrono>

namespace multiviewer
{

int64_t NowIn100nsTicks()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace multiviewer
