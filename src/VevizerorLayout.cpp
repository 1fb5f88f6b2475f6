/*
 * Builds a layout's cell rectangles once in the constructor from its type and picture size. The
 * width queries then recognise a cell by its address inside that vector, and CellCount builds a
 * zero-sized layout just to count cells.
 */
#include "VevizerorLayout.h"

#include <functional>

namespace multiviewer
{

namespace
{
constexpr int EmptySlotCells = 16;
constexpr int LargeCellMeterWidth = 15;
constexpr int MeterWidth = 10;
}  // namespace

VevizerorLayout::VevizerorLayout(int width, int height, int layoutType)
    : m_width(width), m_height(height), m_layoutType(layoutType)
{
    ComputeTiles();
}

// Every coordinate is a product first and a quotient second (i * w / n, not i * (w / n)), so
// the cells of a row always end exactly at the picture's edge.
void VevizerorLayout::AddGrid(int columns, int firstRow, int rows, int rowsInPicture)
{
    // 64-bit operands keep the products i * w and r * h from overflowing int before the division.
    const int64_t w = m_width;
    const int64_t h = m_height;
    for (int r = firstRow; r < firstRow + rows; ++r)
    {
        for (int i = 0; i < columns; ++i)
        {
            // For w = 1920 and 3 columns the x edges come out 0, 640, 1280 and 1920.
            m_tiles.push_back({static_cast<int32_t>(i * w / columns), static_cast<int32_t>(r * h / rowsInPicture),
                               static_cast<int32_t>((i + 1) * w / columns),
                               static_cast<int32_t>((r + 1) * h / rowsInPicture)});
        }
    }
}

void VevizerorLayout::ComputeTiles()
{
    switch (m_layoutType)
    {
    case 0:
        m_tiles.assign(EmptySlotCells, Rectangle{});
        break;
    case 1:
        // Type 1 has two cells across the top half, then rows 2 and 3 of a four-row division, the
        // bottom half, in four columns: six cells.
        AddGrid(2, 0, 1, 2);
        AddGrid(4, 2, 2, 4);
        break;
    case 2:
    case 3:
    case 4:
        AddGrid(m_layoutType, 0, m_layoutType, m_layoutType);
        break;
    case 5:
        m_tiles.push_back({0, 0, m_width, m_height});
        break;
    default:
        break;
    }
}

int VevizerorLayout::IndexOf(const Rectangle& tile) const
{
    // std::less gives a total order even for pointers outside the vector, where the built-in <
    // does not.
    const std::less<const Rectangle*> before;
    const Rectangle* first = m_tiles.data();
    const Rectangle* last = first + m_tiles.size();
    if (before(&tile, first) || !before(&tile, last))
        return -1;
    return static_cast<int>(&tile - first);
}

bool VevizerorLayout::IsLargeCell(const Rectangle& tile) const
{
    const int index = IndexOf(tile);
    return m_layoutType == 1 && (index == 0 || index == 1);
}

int VevizerorLayout::GetMeterBarWidth(const Rectangle& tile) const
{
    return IsLargeCell(tile) ? LargeCellMeterWidth : MeterWidth;
}

int VevizerorLayout::GetBorderWidth(const Rectangle& tile) const
{
    switch (m_layoutType)
    {
    case 1:
        return IsLargeCell(tile) ? 10 : 3;
    case 3:
        return 5;
    case 4:
        return 3;
    default:
        return 1;
    }
}

bool VevizerorLayout::HitTest(const int point[2], Rectangle& out) const
{
    for (const Rectangle& tile : m_tiles)
    {
        // Strict bounds: a point on a shared edge lies in no cell.
        if (tile.x1 < point[0] && point[0] < tile.x2 && tile.y1 < point[1] && point[1] < tile.y2)
        {
            out = tile;
            return true;
        }
    }
    return false;
}

int CellCount(int layoutType)
{
    // The count does not depend on the picture size, so a 0 x 0 picture serves: type 1 gives 6 and
    // type 4 gives 16.
    return static_cast<int>(VevizerorLayout(0, 0, layoutType).GetTiles().size());
}

}  // namespace multiviewer
