#pragma once

#include "VevizerorLayout.h"

namespace multiviewer
{

// The part of a cell that a source fills: the full cell height, a width whose ratio to it
// rounds to 1.78 (16:9) and is a multiple of 8 pixels, centred on an even column so that no
// pixel pair is split.
struct FittedArea
{
    int x = 0;      // left column
    int width = 0;  // 0 for a cell without height
};

FittedArea FitSixteenByNine(const Rectangle& cell);

// Compose workers for a multiview: one per whole step of the square root of the real sources
// (rounded up to a perfect square) beyond the first, at least one; always one in low-quality
// mode. 0-4 sources: 1, 5-9: 2, 10-16: 3.
int ComposeThreadCount(int realSources, int ndiMode);

}  // namespace multiviewer
