/*
 * Tests the drawing helpers on packed 4:2:2 pictures, and on RGBA for glyphs, covering rectangle
 * fills, gradients, blends, glyph blending, outlines, corner saving and restoring, and meter bars.
 * Most tests draw into Canvas.picture while painting the intended result into Canvas.expected with
 * Set422, then compare the whole buffers, so any stray write fails. In 4:2:2 each even and odd
 * column pair shares one chroma, so writing a pixel also sets its partner's chroma. That is why
 * many expectations spell out the partner pixel too. Worked numbers give each derived value.
 */
#include <gtest/gtest.h>

#include "DrawingHelpers.h"
#include "TestPicture.h"

namespace multiviewer
{
namespace
{

using testing::TestPicture;

const Colour3 kBackground{100, 60, 190};

// A picture filled with the background, and a copy of it in which each test sets the pixels
// it expects to change; the two must then agree byte for byte, padding included.
struct Canvas
{
    Canvas(int width, int height) : picture(width, height, 2), expected(width, height, 2)
    {
        picture.Fill422(kBackground);
        expected.Fill422(kBackground);
    }
    void ExpectAsExpected() { EXPECT_EQ(picture.Bytes(), expected.Bytes()); }

    TestPicture picture;
    TestPicture expected;
};

// One hundred distinct entries, entry i = {i, 200 − i, 50 + i}, so a wrong index shows as a wrong
// colour.
std::vector<Colour3> TestGradient()
{
    std::vector<Colour3> gradient;
    for (int i = 0; i < 100; ++i)
    {
        gradient.push_back(
            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(200 - i), static_cast<std::uint8_t>(50 + i)});
    }
    return gradient;
}

// The bitmap borrows the vector's storage, which must outlive it. Each row is width bytes of 8-bit
// coverage.
FT_Bitmap GreyBitmap(std::vector<unsigned char>& coverage, unsigned width, unsigned rows)
{
    FT_Bitmap bitmap{};
    bitmap.rows = rows;
    bitmap.width = width;
    bitmap.pitch = static_cast<int>(width);
    bitmap.buffer = coverage.data();
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    return bitmap;
}

TEST(FillRect422, FillsTheRectangleAndKeptCornersKeepTheirPairsChroma)
{
    const Colour3 fill{235, 90, 240};
    for (const bool keepCorners : {false, true})
    {
        Canvas canvas(10, 6);
        // x 2, y 1, 4 wide, 3 high: columns 2 to 5, rows 1 to 3.
        FillRect422(canvas.picture.Record(), 2, 1, 4, 3, fill, keepCorners);
        for (int y = 1; y < 4; ++y)
        {
            for (int x = 2; x < 6; ++x)
            {
                canvas.expected.Set422(x, y, fill);
            }
        }
        if (keepCorners)
        {
            // Restoring a corner restores the chroma it shares with its neighbour in the pair,
            // so (3, 1) keeps the fill's Y under the background's chroma.
            for (const auto& [x, y] : {std::pair{2, 1}, std::pair{2, 3}, std::pair{5, 3}, std::pair{5, 1}})
            {
                canvas.expected.Set422(x, y, kBackground);
            }
            EXPECT_EQ(canvas.picture.Get422(3, 1), (Colour3{235, 60, 190}));
        }
        canvas.ExpectAsExpected();
    }
}

TEST(FillGradient422, RowsStepFromTheSecondColourAtTheTop)
{
    Canvas canvas(8, 6);
    FillGradient422(canvas.picture.Record(), 2, 1, 4, 4, {16, 128, 128}, {216, 28, 228}, 4, false);
    // Row j gets first + (second − first) / steps × (height − j). For j = 1: 16 + 200 / 4 × 3 =
    // 166, and the chroma steps by 25 per row.
    const Colour3 rows[] = {{216, 28, 228}, {166, 53, 203}, {116, 78, 178}, {66, 103, 153}};
    for (int j = 0; j < 4; ++j)
    {
        for (int x = 2; x < 6; ++x)
        {
            canvas.expected.Set422(x, 1 + j, rows[j]);
        }
    }
    canvas.ExpectAsExpected();
}

TEST(FillGradient422, ClampsOvershootAndDrawsNothingWithoutSteps)
{
    Canvas canvas(4, 2);
    // With steps below the height the top row would overshoot to 16 + 200 / 1 * 2 = 416.
    FillGradient422(canvas.picture.Record(), 0, 0, 2, 2, {16, 128, 128}, {216, 128, 128}, 1, false);
    EXPECT_EQ(canvas.picture.Get422(0, 0)[0], 255);
    EXPECT_EQ(canvas.picture.Get422(0, 1)[0], 216);

    Canvas untouched(4, 2);
    // Zero steps draws nothing rather than dividing by zero.
    FillGradient422(untouched.picture.Record(), 0, 0, 2, 2, {16, 128, 128}, {116, 128, 128}, 0, false);
    untouched.ExpectAsExpected();
}

TEST(BlendRect422, BlendsWholePairsOnly)
{
    // 200 * 0.3 + 15 * 0.7 = 70.5, 60 * 0.3 + 128 * 0.7 = 107.6, 190 * 0.3 + 128 * 0.7 = 146.6.
    const Colour3 blended{70, 107, 146};
    const Colour3 background{200, 60, 190};
    struct Case
    {
        unsigned width;
        int blendedColumns;
    };
    // The blended width is rounded down to whole pairs: width 1 blends nothing, and width 31
    // blends 30 columns.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{31, 30}})
    {
        TestPicture picture(40, 3, 2);
        picture.Fill422(background);
        TestPicture expected = picture;
        BlendRect422(picture.Record(), 2, 1, c.width, 1, {15, 128, 128}, 0.7f, false);
        for (int x = 2; x < 2 + c.blendedColumns; ++x)
        {
            expected.Set422(x, 1, blended);
        }
        EXPECT_EQ(picture.Bytes(), expected.Bytes()) << "width " << c.width;
    }
}

TEST(BlendRect422, KeptCornersStayUnblended)
{
    Canvas canvas(8, 4);
    // Rectangle: columns 2 to 5, rows 0 to 2, with the four corner pixels kept.
    BlendRect422(canvas.picture.Record(), 2, 0, 4, 3, {15, 128, 128}, 0.7f, true);
    // 100 * 0.3 + 15 * 0.7 = 40.5; 60 -> 107.6; 190 -> 146.6.
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 2; x < 6; ++x)
        {
            const bool corner = (x == 2 || x == 5) && (y == 0 || y == 2);
            canvas.expected.Set422(x, y, corner ? kBackground : Colour3{40, 107, 146});
        }
    }
    // The corner restores also give back the chroma of the pairs they sit in.
    for (const auto& [x, y] : {std::pair{3, 0}, std::pair{4, 0}, std::pair{3, 2}, std::pair{4, 2}})
    {
        canvas.expected.Set422(x, y, {40, 60, 190});
    }
    canvas.ExpectAsExpected();
}

TEST(BlendGlyph422, CoverageZeroKeepsAndFullCoverageGivesExactlyTheColour)
{
    const Colour3 background{16, 50, 200};
    const Colour3 text{255, 128, 128};
    TestPicture picture(8, 2, 2);
    picture.Fill422(background);
    // Pairs (2, 3): 0 and 0; (4, 5): 255 and 0; (6, 7): 128 and 128.
    std::vector<unsigned char> coverage{0, 0, 255, 0, 128, 128};
    // Placed at column 2, with the clip covering the whole picture.
    BlendGlyph422(picture.Record(), GreyBitmap(coverage, 6, 1), 2, 0, {0, 0, 8, 2}, text);

    EXPECT_EQ(picture.Get422(2, 0), background);
    EXPECT_EQ(picture.Get422(3, 0), background);
    EXPECT_EQ(picture.Get422(4, 0), text);
    // The pair's chroma is the text's, the uncovered pixel keeps its Y.
    EXPECT_EQ(picture.Get422(5, 0), (Colour3{16, 128, 128}));
    // Half coverage: Y 16 -> 135; the shared chroma is blended twice: 50 -> 89 -> 108 and
    // 200 -> 163 -> 145.
    EXPECT_EQ(picture.Get422(6, 0), (Colour3{135, 108, 145}));
    EXPECT_EQ(picture.Get422(7, 0), (Colour3{135, 108, 145}));
    // Pixels outside the bitmap, including the whole second row, stay as they were.
    EXPECT_EQ(picture.Get422(0, 0), background);
    EXPECT_EQ(picture.Get422(0, 1), background);
}

TEST(BlendGlyph, WritesOnlyInsideTheClipRectangle)
{
    // Five columns by four rows at full coverage, so every written pixel takes exactly the text
    // colour.
    std::vector<unsigned char> coverage(5 * 4, 255);
    struct Case
    {
        const char* name;
        int x, y;
        ClipRect clip;
    };
    // Left of the picture, the bitmap is cut to columns 0 to 1 and rows 0 to 1. Right of the clip,
    // nothing is written.
    const Case cases[] = {
        {"inside", 1, 1, {0, 0, 8, 6}},
        {"cut by the clip", 1, 1, {2, 2, 4, 4}},
        {"left of and above the picture", -3, -2, {0, 0, 8, 6}},
        {"right of the clip", 6, 0, {0, 0, 6, 6}},
    };
    for (const Case& c : cases)
    {
        for (const int bytesPerPixel : {2, 4})
        {
            TestPicture picture(8, 6, bytesPerPixel);
            // Neither picture is filled, so the expected picture differs only where the glyph may
            // write.
            TestPicture expected(8, 6, bytesPerPixel);
            const FT_Bitmap bitmap = GreyBitmap(coverage, 5, 4);
            if (bytesPerPixel == 2)
            {
                BlendGlyph422(picture.Record(), bitmap, c.x, c.y, c.clip, {255, 128, 128});
            }
            else
            {
                BlendGlyphRgba(picture.Record(), bitmap, c.x, c.y, c.clip, {255, 128, 128});
            }
            // The expected area is the bitmap's rectangle intersected with the clip.
            for (int y = std::max(c.y, c.clip.top); y < std::min(c.y + 4, c.clip.bottom); ++y)
            {
                for (int x = std::max(c.x, c.clip.left); x < std::min(c.x + 5, c.clip.right); ++x)
                {
                    if (bytesPerPixel == 2)
                    {
                        expected.Set422(x, y, {255, 128, 128});
                    }
                    else
                    {
                        expected.At(x, y, 0, 4) = 255;
                        expected.At(x, y, 1, 4) = 128;
                        expected.At(x, y, 2, 4) = 128;
                        // RGBA writes take full alpha wherever coverage lands.
                        expected.At(x, y, 3, 4) = 255;
                    }
                }
            }
            EXPECT_EQ(picture.Bytes(), expected.Bytes()) << c.name << ", " << bytesPerPixel << " bytes per pixel";
        }
    }
}

TEST(BlendGlyphRgba, ZeroCoverageSetsOnlyAlphaAndPixelsBesideTheBitmapStayClear)
{
    TestPicture image(6, 2, 4);
    std::vector<unsigned char> coverage{0, 255, 128};
    // A 3-pixel row at column 1 with coverages 0, 255 and 128.
    BlendGlyphRgba(image.Record(), GreyBitmap(coverage, 3, 1), 1, 0, {0, 0, 6, 2}, {200, 255, 10});

    const auto pixel = [&](int x, int y) {
        return std::array<int, 4>{image.At(x, y, 0, 4), image.At(x, y, 1, 4), image.At(x, y, 2, 4),
                                  image.At(x, y, 3, 4)};
    };
    EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{0, 0, 0, 0}));
    // Zero coverage inside the bitmap still sets alpha to 255 and leaves the colour at zero.
    EXPECT_EQ(pixel(1, 0), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(2, 0), (std::array<int, 4>{200, 255, 10, 255}));
    // 128 / 255 of 200, 255 and 10, truncated.
    EXPECT_EQ(pixel(3, 0), (std::array<int, 4>{100, 128, 5, 255}));
    // Columns and rows beyond the bitmap stay all zero, alpha included.
    EXPECT_EQ(pixel(4, 0), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(1, 1), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(DrawRectOutline422, CornerRulesOnAFourByThreeRectangle)
{
    const Colour3 outline{235, 90, 240};
    struct Case
    {
        bool handle, paint;
        Colour3 corner;
    };
    // The two flags pick the corners: both set paints them dark, the first flag alone restores
    // them to the picture, and without the first flag they keep the outline colour.
    const Case cases[] = {
        {true, true, {0, 128, 128}},
        {true, false, kBackground},
        {false, false, outline},
        {false, true, outline},
    };
    for (const Case& c : cases)
    {
        Canvas canvas(10, 5);
        DrawRectOutline422(canvas.picture.Record(), 2, 1, 4, 3, outline, c.handle, c.paint);
        for (int x = 2; x < 6; ++x)
        {
            canvas.expected.Set422(x, 1, outline);
            canvas.expected.Set422(x, 3, outline);
        }
        // The middle row's outline pixels set the chroma of the pairs (2, 3) and (4, 5); the
        // interior pixels 3 and 4 keep their Y.
        canvas.expected.Set422(2, 2, outline);
        canvas.expected.Set422(5, 2, outline);
        // Corners go last, with the chroma of their pairs: the whole top and bottom rows.
        for (const auto& [x, y] : {std::pair{2, 1}, std::pair{2, 3}, std::pair{5, 3}, std::pair{5, 1}})
        {
            canvas.expected.Set422(x, y, c.corner);
            // The corner's partner keeps the outline's luma but takes the corner's chroma.
            canvas.expected.Set422(x == 2 ? 3 : 4, y, {outline[0], c.corner[1], c.corner[2]});
        }
        canvas.ExpectAsExpected();
        // The interior of the middle row keeps the background's luma.
        EXPECT_EQ(canvas.picture.Get422(3, 2)[0], kBackground[0]);
        EXPECT_EQ(canvas.picture.Get422(4, 2)[0], kBackground[0]);
    }
}

TEST(SaveCorners422, EmptySizesTakeTheStartAsTheFarCorner)
{
    Canvas canvas(8, 4);
    canvas.picture.Set422(2, 1, {1, 2, 3});
    canvas.picture.Set422(5, 1, {4, 5, 6});
    CornerStore store{};
    // Zero width and height: all four stored corners come from the start pixel (2, 1).
    SaveCorners422(canvas.picture.Record(), 2, 1, 0, 0, store);
    for (const Colour3& corner : store)
    {
        EXPECT_EQ(corner, (Colour3{1, 2, 3}));
    }
    // Width 4 with height 0: entries 0 and 1 come from column 2, and entries 2 and 3 from column 5
    // (2 + 4 − 1).
    SaveCorners422(canvas.picture.Record(), 2, 1, 4, 0, store);
    EXPECT_EQ(store[0], (Colour3{1, 2, 3}));
    EXPECT_EQ(store[1], (Colour3{1, 2, 3}));
    EXPECT_EQ(store[2], (Colour3{4, 5, 6}));
    EXPECT_EQ(store[3], (Colour3{4, 5, 6}));
}

TEST(SaveCornerPairs422, RestoresWholePairsInTheirOwnOrder)
{
    Canvas canvas(8, 4);
    canvas.picture.Set422(4, 0, {11, 12, 13});
    canvas.picture.Set422(5, 0, {14, 12, 13});
    CornerPairStore store{};
    // Saves the whole pairs at the four corners of columns 2 to 5 and rows 0 to 2.
    SaveCornerPairs422(canvas.picture.Record(), 2, 0, 4, 3, store);
    EXPECT_EQ(store[3], (std::array<std::uint8_t, 4>{12, 11, 13, 14}));  // top-right as Cb, Y0, Cr, Y1

    FillRect422(canvas.picture.Record(), 0, 0, 8, 4, {0, 0, 0}, false);
    // The picture is blackened first, so only the restored pairs come back.
    RestoreCornerPairs422(canvas.picture.Record(), 2, 0, 4, 3, store);
    EXPECT_EQ(canvas.picture.Get422(4, 0), (Colour3{11, 12, 13}));
    EXPECT_EQ(canvas.picture.Get422(5, 0), (Colour3{14, 12, 13}));
    EXPECT_EQ(canvas.picture.Get422(2, 2), kBackground);
    EXPECT_EQ(canvas.picture.Get422(3, 2), kBackground);
    // Row 1 is no corner row and stays black.
    EXPECT_EQ(canvas.picture.Get422(3, 1), (Colour3{0, 0, 0}));
}

TEST(DrawMeterBar422, EachRowTakesTheGradientEntryOfItsHeight)
{
    const std::vector<Colour3> gradient = TestGradient();
    struct Case
    {
        unsigned height;
        int full;
        std::vector<std::pair<int, int>> rowEntries;  // (row, expected entry)
    };
    const Case cases[] = {
        {50, 200, {{0, 24}, {10, 19}, {49, 0}}},           // 99 * 50 / 200, 99 * 40 / 200, 99 / 200
        {120, 120, {{0, 99}, {60, 49}, {119, 0}}},         // full height: top entry 99, bottom 99 / 120
        {50, 50, {{0, 99}, {49, 1}}},                      // bottom 99 / 50
        {60, 30, {{0, 99}, {29, 99}, {30, 99}, {59, 3}}},  // taller than the scale: clamped to the top
    };
    for (const Case& c : cases)
    {
        TestPicture picture(8, 130, 2);
        picture.Fill422(kBackground);
        // Draws from column 2, row 2, four columns wide, without kept corners.
        DrawMeterBar422(picture.Record(), 2, 2, 4, c.height, gradient, c.full, false);
        for (const auto& [row, entry] : c.rowEntries)
        {
            for (int x = 2; x < 6; ++x)
            {
                EXPECT_EQ(picture.Get422(x, 2 + row), gradient[entry]) << "height " << c.height << " row " << row;
            }
        }
        // The rows above and below the bar and the column right of it stay untouched.
        EXPECT_EQ(picture.Get422(2, 1), kBackground);
        EXPECT_EQ(picture.Get422(2, 2 + c.height), kBackground);
        EXPECT_EQ(picture.Get422(6, 2), kBackground);
    }
}

TEST(DrawMeterBar422, KeptCornersLeaveTheFourCornerPairsAsThePictureWas)
{
    const std::vector<Colour3> gradient = TestGradient();
    Canvas canvas(10, 8);
    DrawMeterBar422(canvas.picture.Record(), 2, 1, 6, 5, gradient, 100, true);
    for (int j = 0; j < 5; ++j)
    {
        for (int x = 2; x < 8; ++x)
        {
            const bool cornerPair = (j == 0 || j == 4) && (x < 4 || x >= 6);
            // The entry for row j is 99 × (5 − j) / 100: 4 on the top row, 0 on the bottom row.
            // The kept corners are whole pairs, columns 2 to 3 and 6 to 7.
            canvas.expected.Set422(x, 1 + j, cornerPair ? kBackground : gradient[99 * (5 - j) / 100]);
        }
    }
    canvas.ExpectAsExpected();
}

TEST(DrawMeterBar422, DrawsNothingForAnEmptyBarOrScale)
{
    const std::vector<Colour3> gradient = TestGradient();
    Canvas canvas(8, 4);
    // Zero height, zero width, a zero full scale and an empty gradient each draw nothing.
    DrawMeterBar422(canvas.picture.Record(), 2, 1, 4, 0, gradient, 100, true);
    DrawMeterBar422(canvas.picture.Record(), 2, 1, 0, 2, gradient, 100, true);
    DrawMeterBar422(canvas.picture.Record(), 2, 1, 4, 2, gradient, 0, true);
    DrawMeterBar422(canvas.picture.Record(), 2, 1, 4, 2, {}, 100, true);
    canvas.ExpectAsExpected();
}

}  // namespace
}  // namespace multiviewer
