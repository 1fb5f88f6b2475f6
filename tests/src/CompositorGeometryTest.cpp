// The pieces of a compose tick that need no network: fitting sources into cells, the number of
// compose workers, recycling picture memory and the preview conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "CellFit.h"
#include "ComposedPicturePool.h"
#include "PreviewConversion.h"
#include "VevizerorLayout.h"

namespace multiviewer
{
namespace
{

TEST(CellFit, FitsEveryCellOfTheOutputLayouts)
{
    struct Case
    {
        int width, height, layout;
        std::vector<int> expectedX;  // fitted left edge of the first cells, in order
        int expectedWidth;           // fitted width of those cells
    };
    const Case cases[] = {
        // 2 x 2 cells of 960 x 540: the source fills the whole cell.
        {1920, 1080, 2, {0, 960, 0, 960}, 960},
        // Cells 426 or 427 wide and 240 high: 424 wide, one column further right in the last.
        {1280, 720, 3, {0, 426, 854}, 424},
    };
    for (const Case& c : cases)
    {
        VevizerorLayout layout(c.width, c.height, c.layout);
        for (size_t i = 0; i < c.expectedX.size(); ++i)
        {
            const FittedArea area = FitSixteenByNine(layout.GetTiles()[i]);
            EXPECT_EQ(area.x, c.expectedX[i]) << c.width << " layout " << c.layout << " cell " << i;
            EXPECT_EQ(area.width, c.expectedWidth) << c.width << " layout " << c.layout << " cell " << i;
        }
    }
}

TEST(CellFit, NarrowsWideCellsAndEndsOnNarrowOnes)
{
    // 1000 x 400 is wider than 16:9: 712 / 400 rounds to 1.78, cut to 712 (a multiple of 8),
    // centred on an even column.
    const FittedArea wide = FitSixteenByNine(Rectangle{100, 0, 1100, 400});
    EXPECT_EQ(wide.width, 712);
    EXPECT_EQ(wide.x, 244);
    // A square cell has no 16:9 width; the source fills the cell.
    const FittedArea square = FitSixteenByNine(Rectangle{0, 0, 300, 300});
    EXPECT_EQ(square.width, 296);
    EXPECT_EQ(square.x, 2);
    EXPECT_EQ(FitSixteenByNine(Rectangle{8, 8, 8, 8}).width, 0);
}

TEST(ComposeThreads, GrowWithTheSquareRootOfRealSources)
{
    const std::pair<int, int> fullQuality[] = {{0, 1}, {1, 1}, {4, 1}, {5, 2}, {9, 2}, {10, 3}, {16, 3}};
    for (const auto& [sources, threads] : fullQuality)
    {
        EXPECT_EQ(ComposeThreadCount(sources, 0), threads) << sources;
        EXPECT_EQ(ComposeThreadCount(sources, 2), threads) << sources;
        EXPECT_EQ(ComposeThreadCount(sources, 1), 1) << sources;
    }
}

TEST(ComposedPicturePool, RecyclesSlotsAndOutlivesItsOwner)
{
    auto pool = CComposedPicturePool::Create(64, 8);
    auto first = pool->Acquire();
    auto second = pool->Acquire();
    ASSERT_TRUE(first.Bgra && second.Bgra);
    EXPECT_NE(first.Picture, second.Picture);
    EXPECT_EQ(first.Picture->linesize[0], 128);
    const AVPicture* firstPicture = first.Picture;
    first = {};
    // The returned slot is lent again; no third slot is made.
    auto third = pool->Acquire();
    EXPECT_EQ(third.Picture, firstPicture);
    EXPECT_EQ(pool->SlotCount(), 2u);

    // Copies held on another thread keep the memory after the pool's owner lets go.
    std::shared_ptr<uint8_t[]> held = third.Bgra;
    pool.reset();
    third = {};
    second = {};
    std::thread([held = std::move(held)]() mutable {
        std::fill(held.get(), held.get() + 64 * 8 * 4, uint8_t{1});
        held.reset();
    }).join();
}

TEST(PreviewConversion, MatchesTheVideoRangeFormula)
{
    constexpr int kWidth = 8, kHeight = 3;
    std::vector<uint8_t> bytes(kWidth * 2 * kHeight);
    const uint8_t samples[][3] = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240},  {145, 54, 34},
                                  {41, 240, 110}, {200, 16, 16},   {16, 240, 240}, {128, 100, 150}};
    // Every pair of pixels shares chroma; give each pair its own colour on each row.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const auto& s = samples[(x / 2 * 2 + y) % 8];
            uint8_t* pixel = bytes.data() + y * kWidth * 2;
            pixel[2 * x] = samples[(x + y * 3) % 8][0];
            pixel[4 * (x / 2) + 1] = s[1];
            pixel[4 * (x / 2) + 3] = s[2];
        }
    AVPicture picture{};
    picture.data[0] = bytes.data();
    picture.linesize[0] = kWidth * 2;
    std::vector<uint8_t> bgra(kWidth * kHeight * 4);
    CPreviewConverter converter;
    converter.Convert(picture, kWidth, kHeight, bgra.data());

    const auto clamp = [](double v) { return std::clamp(v, 0.0, 255.0); };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* pixel = bytes.data() + y * kWidth * 2;
            const double luma = 1.164 * (pixel[2 * x] - 16);
            const double cb = pixel[4 * (x / 2) + 1] - 128, cr = pixel[4 * (x / 2) + 3] - 128;
            const double expected[3] = {clamp(luma + 2.018 * cb), clamp(luma - 0.813 * cr - 0.391 * cb),
                                        clamp(luma + 1.596 * cr)};
            const uint8_t* out = bgra.data() + (y * kWidth + x) * 4;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(out[c], expected[c], 1.5) << "pixel " << x << "," << y << " channel " << c;
            EXPECT_EQ(out[3], 255);
        }
}

}  // namespace
}  // namespace multiviewer
