// The overlay kernels on small pictures drawn as character maps: tally borders, name strips,
// meter bars with their channel numbers and the frame-rate box.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CudaKernels.h"
#include "EmulatedCuda.h"
#include "GpuTestBuffers.h"

namespace multiviewer
{
namespace
{

using testing::GpuArray;
using testing::GpuPicture;

constexpr uchar4 kWhiteClear{255, 255, 255, 0};
constexpr uchar4 kBlackClear{0, 0, 0, 0};
constexpr uchar4 kWhite{255, 255, 255, 255};
// The name box over white and over black; text of coverage 128 over those.
constexpr uchar4 kBoxOverWhite{87, 87, 87, 255};
constexpr uchar4 kBoxOverBlack{10, 10, 10, 255};
constexpr uchar4 kHalfTextOverBoxOverWhite{171, 171, 171, 255};
constexpr uchar4 kHalfTextOverBoxOverBlack{132, 132, 132, 255};

// A label image of width x height pixels whose first bytes are the given coverages, by row.
std::vector<uchar4> Coverage(int width, int height, const std::vector<std::pair<std::pair<int, int>, int>>& marks)
{
    std::vector<uchar4> image(static_cast<size_t>(width) * height, uchar4{0, 0, 0, 0});
    for (const auto& [at, coverage] : marks)
        image[static_cast<size_t>(at.second) * width + at.first].x = static_cast<unsigned char>(coverage);
    return image;
}

class OverlayKernelsTest : public ::testing::Test
{
protected:
    CEmulatedCuda m_cuda;
};

TEST_F(OverlayKernelsTest, TileBordersShowTheirTallyAndKeepToTheirTile)
{
    const std::vector<Rectangle> tiles{
        {1, 1, 11, 11},   // program and preview, 4 wide: four red rings
        {11, 0, 17, 6},   // no tally: one dark ring, whatever the width says
        {17, 0, 24, 4},   // preview, rings deeper than the tile: cut to it
        {11, 6, 11, 12},  // empty: nothing
        {17, 4, 24, 12},  // program, 1 wide
    };
    const std::vector<TallyInfo> tally{{4, 3}, {5, 0}, {9, 1}, {4, 3}, {1, 2}};
    GpuPicture picture(24, 12, uchar4{1, 2, 3, 4});
    GpuArray<Rectangle> rectangles(tiles);
    GpuArray<TallyInfo> tallyTable(tally);

    ASSERT_EQ(LaunchDrawRects(nullptr, 5, tallyTable.Device(), rectangles.Device(), picture.Device(), picture.Pitch()),
              cudaSuccess);

    picture.Expect(
        {
            "...........KKKKKKKGGGGGK",
            ".KRRRRRRRRKK....KGGGGGGG",
            ".RRRRRRRRRRK....KGGGGGGG",
            ".RRRRRRRRRRK....KKGGGGGK",
            ".RRRRRRRRRRK....KKRRRRRK",
            ".RRRR..RRRRKKKKKKR.....R",
            ".RRRR..RRRR......R.....R",
            ".RRRRRRRRRR......R.....R",
            ".RRRRRRRRRR......R.....R",
            ".RRRRRRRRRR......R.....R",
            ".KRRRRRRRRK......R.....R",
            ".................KRRRRRK",
        },
        {{'.', {1, 2, 3, 4}}, {'K', {18, 18, 18, 255}}, {'R', {254, 0, 0, 255}}, {'G', {16, 255, 16, 255}}});
}

TEST_F(OverlayKernelsTest, NameLabelsAreCentredInTheirStripAndAWideOneKeepsItsStart)
{
    // Columns 0 to 7 white, 8 to 23 black, both with alpha 0.
    GpuPicture picture(24, 40, kBlackClear);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 8; ++x)
            picture.Set(x, y, kWhiteClear);
    picture.Upload();

    // Tile 0 is 7 wide and stands on a 3-wide program border, so its strip covers rows 7 to 36.
    // Its 9 x 34 label is wider and taller than the strip: it starts at the tile's left edge, so
    // label column c and row r + 2 land on strip column c and row r; the label's last two columns
    // and its outer rows are cut.
    GpuArray<uchar4> wideLabel(Coverage(9, 34,
                                        {{{0, 2}, 128},   // first strip row, first column
                                         {{6, 31}, 255},  // last strip row, last column
                                         {{0, 0}, 255},
                                         {{8, 33}, 255},
                                         {{7, 5}, 255},
                                         {{8, 5}, 255},
                                         {{4, 1}, 255},
                                         {{4, 32}, 255}}));
    // Tile 1 is 8 wide without tally: its 3 x 1 label starts at column 8 / 2 - 3 / 2 = 3 and
    // stands on strip row 15.
    GpuArray<uchar4> smallLabel(Coverage(3, 1, {{{0, 0}, 128}, {{1, 0}, 255}}));
    const std::vector<Rectangle> tiles{{1, 4, 8, 40}, {8, 10, 16, 40}, {16, 0, 20, 40}, {20, 0, 24, 40}};
    const std::vector<SourceNameInfo> infos{
        {9, 34, 0, 0, 1},
        {3, 1, 0, 0, 1},
        {3, 1, 0, 1, 1},  // a clock is never drawn as a name
        {3, 1, 0, 0, 0},  // hidden
    };
    const std::vector<TallyInfo> tally{{3, 2}, {5, 0}, {0, 0}, {0, 0}};
    const SourceNameWrapper labels{{wideLabel.Device(), smallLabel.Device(), smallLabel.Device(), smallLabel.Device()}};
    GpuArray<Rectangle> rectangles(tiles);
    GpuArray<SourceNameInfo> infoTable(infos);
    GpuArray<TallyInfo> tallyTable(tally);

    ASSERT_EQ(LaunchDrawSourceNames(nullptr, 4, rectangles.Device(), infoTable.Device(), &labels, tallyTable.Device(),
                                    picture.Device(), picture.Pitch()),
              cudaSuccess);

    std::vector<std::string> map;
    for (int y = 0; y < 40; ++y)
    {
        std::string row = y >= 7 && y <= 36 ? "wbbbbbbb" : "wwwwwwww";
        row += y >= 10 ? "kkkkkkkk" : "zzzzzzzz";
        row += "zzzzzzzz";
        map.push_back(row);
    }
    map[7][1] = 'T';
    map[36][7] = 'W';
    map[25].replace(11, 2, "hW");
    picture.Expect(map, {{'w', kWhiteClear},
                         {'z', kBlackClear},
                         {'b', kBoxOverWhite},
                         {'k', kBoxOverBlack},
                         {'T', kHalfTextOverBoxOverWhite},
                         {'h', kHalfTextOverBoxOverBlack},
                         {'W', kWhite}});
}

// A tile lower than the strip and the border it stands on gets the part of the strip inside
// it; tiles without a label image or without width get nothing.
TEST_F(OverlayKernelsTest, NameStripsNeverLeaveTheirTile)
{
    GpuPicture picture(12, 12, kBlackClear);
    GpuArray<uchar4> label(Coverage(1, 1, {{{0, 0}, 255}}));
    const std::vector<Rectangle> tiles{{0, 2, 8, 12}, {8, 0, 12, 12}, {12, 0, 12, 12}};
    const std::vector<SourceNameInfo> infos{{1, 1, 0, 0, 1}, {1, 1, 0, 0, 1}, {1, 1, 0, 0, 1}};
    const std::vector<TallyInfo> tally{{3, 1}, {0, 0}, {0, 0}};
    const SourceNameWrapper labels{{label.Device(), nullptr, label.Device()}};
    GpuArray<Rectangle> rectangles(tiles);
    GpuArray<SourceNameInfo> infoTable(infos);
    GpuArray<TallyInfo> tallyTable(tally);

    ASSERT_EQ(LaunchDrawSourceNames(nullptr, 3, rectangles.Device(), infoTable.Device(), &labels, tallyTable.Device(),
                                    picture.Device(), picture.Pitch()),
              cudaSuccess);

    // Strip rows 12 - 30 - 3 = -21 to 8: rows 2 to 8 are inside tile 0, its label row is not.
    std::vector<std::string> map(12, "zzzzzzzzzzzz");
    for (int y = 2; y <= 8; ++y)
        map[y].replace(0, 8, "kkkkkkkk");
    picture.Expect(map, {{'z', kBlackClear}, {'k', kBoxOverBlack}});
}

TEST_F(OverlayKernelsTest, MeterBarsFollowTheScaleWithTheirNumberUnderneath)
{
    GpuPicture picture(20, 12, uchar4{50, 60, 70, 80});
    GpuArray<uchar4> numberOne(
        Coverage(3, 2, {{{0, 0}, 255}, {{1, 0}, 255}, {{2, 0}, 255}, {{0, 1}, 255}, {{1, 1}, 255}, {{2, 1}, 255}}));
    GpuArray<uchar4> numberTwo(
        Coverage(6, 1, {{{0, 0}, 255}, {{1, 0}, 255}, {{2, 0}, 255}, {{3, 0}, 255}, {{4, 0}, 255}, {{5, 0}, 255}}));
    std::vector<SourceNameInfo> glyphInfos(kChannelGlyphCount, SourceNameInfo{});
    glyphInfos[0] = {3, 2, 0, 0, 0};
    glyphInfos[1] = {6, 1, 0, 0, 0};
    glyphInfos[2] = {3, 2, 0, 0, 0};
    ChannelNoWrapper glyphs{};
    glyphs.images[0] = numberOne.Device();
    glyphs.images[1] = numberTwo.Device();  // wider than its bar: cut to the bar's columns 0 to 2
    // Channel 3's image is missing: its bar is drawn without a number.
    const std::vector<AudioMeterBarInfo> bars{
        // Five lit rows of eight take entries 61, 49, 37, 24 and 12 from the top.
        {2, 3, 4, 0.6f, 5, 8, 0},
        // Nothing lit: only the number, right where the bar's foot is.
        {10, 3, 2, 0.0f, 0, 8, 1},
        // Taller than the full scale: the scale's top colour, never beyond it.
        {16, 3, 2, 1.0f, 3, 2, 2},
    };
    GpuArray<AudioMeterBarInfo> barTable(bars);
    GpuArray<SourceNameInfo> glyphTable(glyphInfos);

    ASSERT_EQ(LaunchDrawAudioMeters(nullptr, 3, 5 + 2, 6, barTable.Device(), glyphTable.Device(), &glyphs,
                                    picture.Device(), picture.Pitch()),
              cudaSuccess);

    picture.Expect(
        {
            "....................",
            "....................",
            "....................",
            "...ooo....WWW....r..",
            "..ggggg.........rrr.",
            "..ggggg..........g..",
            "..ggggg.............",
            "...ggg..............",
            "...WWW..............",
            "...WWW..............",
            "....................",
            "....................",
        },
        {{'.', {50, 60, 70, 80}},
         {'o', {66, 225, 0, 255}},
         {'g', {46, 233, 0, 255}},
         {'r', {254, 0, 0, 255}},
         {'W', kWhite}});
}

TEST_F(OverlayKernelsTest, FrameRateBoxStandsInTheTopLeftCorner)
{
    GpuArray<uchar4> image(Coverage(3, 2, {{{0, 0}, 255}, {{1, 0}, 128}}));
    const struct
    {
        const char* name;
        SourceNameInfo info;
        const uchar4* image;
        std::vector<std::string> map;
    } cases[] = {
        {"drawn", {3, 2, 1, 0, 0}, image.Device(), {"WTbwww", "bbbwww", "wwwwww", "wwwwww"}},
        {"no width", {0, 2, 1, 0, 0}, image.Device(), {"wwwwww", "wwwwww", "wwwwww", "wwwwww"}},
        {"no image", {3, 2, 1, 0, 0}, nullptr, {"wwwwww", "wwwwww", "wwwwww", "wwwwww"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GpuPicture picture(6, 4, kWhiteClear);
        ASSERT_EQ(LaunchDrawFps(nullptr, &c.info, c.image, picture.Device(), picture.Pitch()), cudaSuccess);
        picture.Expect(c.map,
                       {{'w', kWhiteClear}, {'W', kWhite}, {'T', kHalfTextOverBoxOverWhite}, {'b', kBoxOverWhite}});
    }
}

// Launches over no tiles or bars start nothing: their grids would wrap around to a huge size.
TEST_F(OverlayKernelsTest, NothingToDrawLaunchesNothing)
{
    GpuPicture picture(4, 4, kWhiteClear);
    GpuArray<Rectangle> rectangles({{0, 0, 4, 4}});
    GpuArray<TallyInfo> tally({{2, 2}});
    GpuArray<SourceNameInfo> infos({{1, 1, 0, 0, 1}});
    GpuArray<AudioMeterBarInfo> bars({{0, 0, 2, 1.0f, 2, 2, 0}});
    const SourceNameWrapper labels{};
    const ChannelNoWrapper glyphs{};
    EXPECT_EQ(LaunchDrawRects(nullptr, 0, tally.Device(), rectangles.Device(), picture.Device(), picture.Pitch()),
              cudaSuccess);
    EXPECT_EQ(LaunchDrawSourceNames(nullptr, 0, rectangles.Device(), infos.Device(), &labels, tally.Device(),
                                    picture.Device(), picture.Pitch()),
              cudaSuccess);
    for (const auto& [count, rows, columns] : {std::tuple{0, 4, 4}, std::tuple{1, 0, 4}, std::tuple{1, 4, 0}})
        EXPECT_EQ(LaunchDrawAudioMeters(nullptr, count, rows, columns, bars.Device(), infos.Device(), &glyphs,
                                        picture.Device(), picture.Pitch()),
                  cudaSuccess);
    picture.Expect(std::vector<std::string>(4, "wwww"), {{'w', kWhiteClear}});
}

}  // namespace
}  // namespace multiviewer
