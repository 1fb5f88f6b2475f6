/*
 * These tests check VevizerorLayout, which splits a picture of a given width and height into cell
 * rectangles for a layout type, and which reports meter bar and border widths per cell and hit
 * tests points. Each test builds a layout and then reads GetTiles, GetMeterBarWidth,
 * GetBorderWidth or HitTest. CellCount(type) gives the number of cells the layout will hold. Type
 * 0 holds 16 zero rectangles, and unknown types hold none.
 */
#include "VevizerorLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using multiviewer::CellCount;
using multiviewer::Rectangle;
using multiviewer::VevizerorLayout;

namespace
{

// Returns the x1 of each cell in [firstCell, firstCell + count) plus the x2 of the last one, which
// is count + 1 vertical edges of one row. count must be at least one and the range must lie within
// the tiles.
std::vector<int> Columns(const VevizerorLayout& layout, size_t firstCell, size_t count)
{
    std::vector<int> edges;
    for (size_t i = firstCell; i < firstCell + count; ++i)
        edges.push_back(layout.GetTiles()[i].x1);
    edges.push_back(layout.GetTiles()[firstCell + count - 1].x2);
    return edges;
}

}  // namespace

// Types 0 and 4 give 16 cells, 1 gives 10, 2 gives 4, 3 gives 9 and 5 gives 1. Types 6, 7,
// negative and very large give none. The tile count must equal CellCount for every type, including
// type 0.
TEST(VevizerorLayout, CellCountsPerType)
{
    const std::vector<std::pair<int, int>> expected = {{0, 16}, {1, 10}, {2, 4}, {3, 9},  {4, 16},
                                                       {5, 1},  {6, 0},  {7, 0}, {-1, 0}, {1000, 0}};
    for (auto [type, cells] : expected)
    {
        EXPECT_EQ(CellCount(type), cells) << "type " << type;
        EXPECT_EQ(VevizerorLayout(1920, 1080, type).GetTiles().size(), static_cast<size_t>(cells)) << "type " << type;
    }
}

// Edges come from integer division with the product formed first. For width 1001, 1001*2/3 = 667,
// whereas (1001/3)*2 would give 666. For height 1000, the edges are 1000/3 = 333 and 2000/3 = 666.
TEST(VevizerorLayout, ThreeByThreeOnUnevenSizeRoundsProductFirst)
{
    const VevizerorLayout layout(1001, 1000, 3);
    EXPECT_EQ(Columns(layout, 0, 3), (std::vector<int>{0, 333, 667, 1001}));
    std::vector<int> rows;
    for (size_t r = 0; r < 3; ++r)
        rows.push_back(layout.GetTiles()[r * 3].y1);
    rows.push_back(layout.GetTiles()[8].y2);
    EXPECT_EQ(rows, (std::vector<int>{0, 333, 666, 1000}));
}

// Type 1 at 1280x720 has two half-width, half-height cells on top, then two rows of four
// quarter-width cells, each a quarter of the height (360..540 and 540..720), listed row by row.
TEST(VevizerorLayout, TwoLargeCellsOverTwoQuarterRows)
{
    const VevizerorLayout layout(1280, 720, 1);
    const std::vector<Rectangle> expected = {
        {0, 0, 640, 360},      {640, 0, 1280, 360}, {0, 360, 320, 540},   {320, 360, 640, 540}, {640, 360, 960, 540},
        {960, 360, 1280, 540}, {0, 540, 320, 720},  {320, 540, 640, 720}, {640, 540, 960, 720}, {960, 540, 1280, 720},
    };
    EXPECT_EQ(layout.GetTiles(), expected);
}

// 1281/2 truncates to 640, so the second cell takes the odd pixel and is 641 wide.
TEST(VevizerorLayout, OddWidthTwoByTwo)
{
    const VevizerorLayout layout(1281, 720, 2);
    EXPECT_EQ(Columns(layout, 0, 2), (std::vector<int>{0, 640, 1281}));
}

// Type 0 yields 16 all-zero rectangles at any size, even 0x0.
TEST(VevizerorLayout, EmptySlotHasSixteenZeroRectangles)
{
    for (auto [w, h] : {std::pair{0, 0}, std::pair{1920, 1080}, std::pair{7, 3}})
    {
        const VevizerorLayout layout(w, h, 0);
        ASSERT_EQ(layout.GetTiles().size(), 16u);
        for (const Rectangle& tile : layout.GetTiles())
            EXPECT_EQ(tile, (Rectangle{0, 0, 0, 0}));
    }
}

// Every pixel of the picture belongs to exactly one cell, for every layout with geometry and
// many picture sizes, including tiny and odd ones.
TEST(VevizerorLayout, EveryLayoutTilesThePictureExactly)
{
    // Sizes go down to one pixel, where there are more cells than pixels, so tiles of zero width
    // or height must be allowed; the checks below use <= for that reason.
    for (int type = 1; type <= 5; ++type)
    {
        for (int w : {1, 2, 3, 5, 7, 17, 100, 333, 1001, 1280, 1281, 1920, 3840})
        {
            for (int h : {1, 2, 3, 9, 31, 720, 1000, 1080, 2160})
            {
                const VevizerorLayout layout(w, h, type);
                int64_t area = 0;
                for (const Rectangle& t : layout.GetTiles())
                {
                    ASSERT_LE(0, t.x1);
                    ASSERT_LE(t.x1, t.x2);
                    ASSERT_LE(t.x2, w);
                    ASSERT_LE(0, t.y1);
                    ASSERT_LE(t.y1, t.y2);
                    ASSERT_LE(t.y2, h);
                    area += int64_t(t.x2 - t.x1) * (t.y2 - t.y1);
                }
                ASSERT_EQ(area, int64_t(w) * h) << "type " << type << " " << w << "x" << h;
                // Equal area and pairwise disjoint interiors means no gap and no overlap.
                const auto& tiles = layout.GetTiles();
                for (size_t a = 0; a < tiles.size(); ++a)
                    for (size_t b = a + 1; b < tiles.size(); ++b)
                    {
                        // Two tiles are disjoint when one lies wholly left of, right of, above or
                        // below the other. Shared edges count as disjoint because x2 and y2 are
                        // exclusive.
                        const bool disjoint = tiles[a].x2 <= tiles[b].x1 || tiles[b].x2 <= tiles[a].x1 ||
                                              tiles[a].y2 <= tiles[b].y1 || tiles[b].y2 <= tiles[a].y1;
                        ASSERT_TRUE(disjoint) << "type " << type << " cells " << a << "," << b;
                    }
            }
        }
    }
}

// Expected widths per cell index at 1920x1080. In type 1 the two large cells get meter 15 and
// border 10, and the eight small ones get 10 and 3. The empty tiles of type 0 get 10 and 1.
TEST(VevizerorLayout, MeterAndBorderWidthsByCellIndex)
{
    struct Case
    {
        int type;
        std::vector<int> meter;
        std::vector<int> border;
    };
    const std::vector<Case> cases = {
        {1, {15, 15, 10, 10, 10, 10, 10, 10, 10, 10}, {10, 10, 3, 3, 3, 3, 3, 3, 3, 3}},
        {2, std::vector<int>(4, 10), std::vector<int>(4, 1)},
        {3, std::vector<int>(9, 10), std::vector<int>(9, 5)},
        {4, std::vector<int>(16, 10), std::vector<int>(16, 3)},
        {5, {10}, {1}},
        {0, std::vector<int>(16, 10), std::vector<int>(16, 1)},
    };
    for (const Case& c : cases)
    {
        const VevizerorLayout layout(1920, 1080, c.type);
        std::vector<int> meter, border;
        for (const Rectangle& tile : layout.GetTiles())
        {
            meter.push_back(layout.GetMeterBarWidth(tile));
            border.push_back(layout.GetBorderWidth(tile));
        }
        EXPECT_EQ(meter, c.meter) << "type " << c.type;
        EXPECT_EQ(border, c.border) << "type " << c.type;
    }
}

// The width lookup depends on which stored tile is passed. A copy of tile 0 with equal coordinates
// is treated like a small cell and gets 10 and 3.
TEST(VevizerorLayout, WidthsGoByPlaceNotByCoordinates)
{
    const VevizerorLayout layout(1280, 720, 1);
    const Rectangle copyOfFirst = layout.GetTiles()[0];
    EXPECT_EQ(layout.GetMeterBarWidth(layout.GetTiles()[0]), 15);
    EXPECT_EQ(layout.GetMeterBarWidth(copyOfFirst), 10);
    EXPECT_EQ(layout.GetBorderWidth(copyOfFirst), 3);
}

// In a 100x100 quad layout, only a point strictly inside a cell hits. Points on a shared edge, on
// the picture corners or outside miss and leave out untouched.
TEST(VevizerorLayout, HitTestUsesStrictInteriorInCellOrder)
{
    const VevizerorLayout layout(100, 100, 2);
    struct Case
    {
        int x, y;
        bool hit;
        Rectangle cell;
    };
    const std::vector<Case> cases = {
        {25, 25, true, {0, 0, 50, 50}},
        {75, 25, true, {50, 0, 100, 50}},
        {75, 75, true, {50, 50, 100, 100}},
        {50, 25, false, {}},
        {0, 0, false, {}},
        {100, 100, false, {}},
        {-5, 10, false, {}},
    };
    for (const Case& c : cases)
    {
        const Rectangle untouched{1, 2, 3, 4};
        Rectangle out = untouched;
        // The point is passed as an array of two ints, x then y.
        const int point[2] = {c.x, c.y};
        EXPECT_EQ(layout.HitTest(point, out), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(out, c.hit ? c.cell : untouched) << c.x << "," << c.y;
    }
}
