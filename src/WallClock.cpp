#include "WallClock.h"

#include <chrono>

namespace multiviewer
{
namespace
{

class CSystemWallClock final : public IWallClock
{
public:
    int64_t NowTicks() override
    {
        using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
        return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

IWallClock& SystemWallClock()
{
    static CSystemWallClock clock;
    return clock;
}

}  // namespace multiviewer
