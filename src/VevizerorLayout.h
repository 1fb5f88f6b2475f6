#pragma once

#include <cstdint>
#include <vector>

namespace multiviewer
{

// One cell of a picture. Neighbouring cells share an edge coordinate: one cell's x2 is the next
// cell's x1, so a cell is x2 - x1 pixels wide.
struct Rectangle
{
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;

    bool operator==(const Rectangle&) const = default;
};

// The cells of one layout type for one picture size, computed once at construction.
//   0: empty slot, sixteen zero rectangles      1: two large cells over two rows of four
//   2, 3, 4: n x n grid with n = the type          5: one full cell
// Any other type has no cells.
class VevizerorLayout
{
public:
    VevizerorLayout(int width, int height, int layoutType);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::vector<Rectangle>& GetTiles() const { return m_tiles; }

    // Widths in pixels for one of this layout's own cells; the cell is recognised by its place
    // in GetTiles(), so the argument must refer to an element of that vector. Any other
    // rectangle gets the widths of an ordinary cell.
    int GetMeterBarWidth(const Rectangle& tile) const;
    int GetBorderWidth(const Rectangle& tile) const;

    // The first cell whose interior strictly contains the point; copied to out.
    bool HitTest(const int point[2], Rectangle& out) const;

private:
    void ComputeTiles();
    void AddGrid(int columns, int firstRow, int rows, int rowsInPicture);
    // Index of tile inside m_tiles, or -1 when it is not one of ours.
    int IndexOf(const Rectangle& tile) const;
    // One of the two large cells of layout type 1.
    bool IsLargeCell(const Rectangle& tile) const;

    int32_t m_width;
    int32_t m_height;
    int32_t m_layoutType;
    std::vector<Rectangle> m_tiles;
};

// Number of cells (and so of sources in a settings record) of a layout type.
int CellCount(int layoutType);

}  // namespace multiviewer
