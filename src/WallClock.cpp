/*
 * Hands out one process-wide IWallClock whose NowTicks reads the system clock through
 * NowIn100nsTicks.
 */
#include "WallClock.h"

#include "Frames.h"

namespace multiviewer
{
namespace
{

class CSystemWallClock final : public IWallClock
{
public:
    int64_t NowTicks() override { return NowIn100nsTicks(); }
};

}  // namespace

IWallClock& SystemWallClock()
{
    static CSystemWallClock clock;
    return clock;
}

}  // namespace multiviewer
