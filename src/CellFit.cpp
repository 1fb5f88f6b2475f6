#include "CellFit.h"

#include <algorithm>
#include <cmath>

namespace multiviewer
{

namespace
{

// A width/height ratio to two decimals, in the float arithmetic that the fit has always used.
float RatioToTwoDecimals(int width, int height)
{
    return std::round(static_cast<float>(width) / static_cast<float>(height) * 100.0f) / 100.0f;
}

int NextPerfectSquare(int n)
{
    const int root = static_cast<int>(std::floor(std::sqrt(static_cast<double>(n)))) + 1;
    return root * root;
}

bool IsPerfectSquare(int n)
{
    const int root = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
    return root * root == n;
}

}  // namespace

FittedArea FitSixteenByNine(const Rectangle& cell)
{
    const int cellWidth = cell.x2 - cell.x1;
    const int cellHeight = cell.y2 - cell.y1;
    if (cellWidth <= 0 || cellHeight <= 0)
        return {cell.x1, 0};
    const float wanted = std::round(177.77779f) / 100.0f;
    int width = cellWidth;
    while (width > 0 && RatioToTwoDecimals(width, cellHeight) != wanted)
        --width;
    // A cell narrower than 16:9 has no such width: the source then fills the whole cell.
    if (width == 0)
        width = cellWidth;
    const int fitted = width / 8 * 8;
    const int x = ((cellWidth - fitted) / 2 + cell.x1) & ~1;
    return {x, fitted};
}

int ComposeThreadCount(int realSources, int ndiMode)
{
    if (ndiMode == 1)
        return 1;
    const int square = IsPerfectSquare(realSources) ? realSources : NextPerfectSquare(realSources);
    const int root = static_cast<int>(std::lround(std::sqrt(static_cast<double>(square))));
    return std::max(1, root - 1);
}

}  // namespace multiviewer
