#pragma once

#include <cstdint>
#include <vector>

namespace multiviewer
{

// A window rectangle in screen pixels, in 64 bits: stored placements may hold any 32-bit values,
// whose differences and sums do not fit 32 bits.
struct ScreenRectangle
{
    int64_t Left = 0;
    int64_t Top = 0;
    int64_t Right = 0;
    int64_t Bottom = 0;

    int64_t Width() const { return Right - Left; }
    int64_t Height() const { return Bottom - Top; }
};

// Whether a window placed at `window` can be used on these displays (their bounds): it has a
// size, no larger than the box around all displays, and it overlaps at least one of them, so the
// user can see it and reach its title bar. A window partly off screen still fits.
bool FitsDisplays(const ScreenRectangle& window, const std::vector<ScreenRectangle>& displays);

}  // namespace multiviewer
