#pragma once

#include <cstdint>

namespace multiviewer
{

// Calendar time for the overlays' clock tiles and their once-a-second texts. Tests hand in a
// fake set to a chosen moment.
class IWallClock
{
public:
    virtual ~IWallClock() = default;
    // Now, in 100 ns ticks since 1970 (UTC).
    virtual int64_t NowTicks() = 0;
};

// The system's real-time clock.
IWallClock& SystemWallClock();

}  // namespace multiviewer
