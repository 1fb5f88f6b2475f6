/*
 * Draws cell overlays with CCellOverlays on an 800 × 320 packed 4:2:2 test picture and checks the
 * pixels. The overlays covered are meter bars, channel numbers, tally rings, the name box, clock
 * tiles, the frame-rate box and the name label's text from tick to tick. The fixture fills the
 * picture with one background colour before each test. Cell builds an input with every flag off,
 * and each test switches on what it checks. Results are compared either to fixed colours or to an
 * expected picture drawn with the same public helpers, such as BlendRect422 and CTextLabel. Tests
 * that show a name call UpdateSourceLabel before Draw.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "CellOverlays.h"
#include "FontData.h"
#include "OverlayColours.h"
#include "OverlayFont.h"
#include "TestPicture.h"

namespace multiviewer
{
namespace
{

using testing::TestPicture;

const Colour3 kBackground{100, 90, 160};
// Meter gradient colours as the tests expect them: every entry up to 59 is kGreen, and the top
// entry, 99, is kRed.
const Colour3 kGreen{151, 42, 54};
const Colour3 kRed{76, 85, 255};

// 100 ns ticks of the moment whose local time is hh:mm:ss on 14 December 2026.
int64_t LocalTicks(int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = 2026 - 1900;
    // tm_mon counts from zero, so 11 is December; tm_year counts from 1900.
    local.tm_mon = 11;
    local.tm_mday = 14;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies, so the hour stays the local hour in
    // any time zone.
    local.tm_isdst = -1;
    // mktime gives whole seconds; × 10,000,000 turns them into 100 ns ticks.
    return static_cast<int64_t>(std::mktime(&local)) * 10'000'000;
}

class CellOverlaysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::UseSystemOverlayFont();
        // Every test starts from a uniform background, which ExpectUntouchedOutside relies on.
        m_picture.Fill422(kBackground);
    }

    // A cell with the fitted area at its left edge; every overlay flag off.
    static CellOverlayInput Cell(Rectangle cell, int meterBarWidth = 10, int borderWidth = 1)
    {
        CellOverlayInput input;
        input.Cell = cell;
        input.FittedLeft = cell.x1;
        // The fitted area spans the whole cell unless a test narrows it.
        input.FittedWidth = cell.x2 - cell.x1;
        input.MeterBarWidth = meterBarWidth;
        input.BorderWidth = borderWidth;
        return input;
    }

    // nowTicks only matters to clock tiles; the others pass the default 0.
    void Draw(const CellOverlayInput& input, int64_t nowTicks = 0)
    {
        m_overlays.Draw(m_picture.Record(), input, nowTicks);
    }

    // Every pixel outside the cell still shows the background.
    void ExpectUntouchedOutside(const Rectangle& cell)
    {
        // ASSERT in a helper returns from the helper only, so one bad pixel reports once and the
        // test still records the failure.
        for (int y = 0; y < m_picture.Height(); ++y)
        {
            for (int x = 0; x < m_picture.Width(); ++x)
            {
                // Cell bounds are half-open: x2 and y2 lie outside.
                if (x < cell.x1 || x >= cell.x2 || y < cell.y1 || y >= cell.y2)
                {
                    ASSERT_EQ(m_picture.Get422(x, y), kBackground) << x << "," << y;
                }
            }
        }
    }

    // Pixels of the two pictures inside [x1, x2) x [y1, y2) must agree.
    static void ExpectSameArea(TestPicture& actual, TestPicture& expected, int x1, int y1, int x2, int y2)
    {
        for (int y = y1; y < y2; ++y)
        {
            for (int x = x1; x < x2; ++x)
            {
                ASSERT_EQ(actual.Get422(x, y), expected.Get422(x, y)) << x << "," << y;
            }
        }
    }

    static std::unique_ptr<CTextLabel> Label(const std::string& text, int pixelSize)
    {
        // Labels start at (0, 0); tests place them with SetPosition after reading their measured
        // width.
        return std::make_unique<CTextLabel>(text, 0, 0, kOverlayFontName, pixelSize);
    }

    // The last argument is bytes per pixel: 2 means packed 4:2:2, where each even and odd column
    // pair shares one chroma.
    TestPicture m_picture{800, 320, 2};
    // Shared by a whole test. Looping tests make a fresh CCellOverlays per case so that a label
    // from one case cannot carry into the next.
    CCellOverlays m_overlays;
};

// Cell (40, 20)-(360, 300) with v = 10, b = 1: full scale 227 rows, base row 259, bar k at
// column 50 + 20k, 10 columns wide.
TEST_F(CellOverlaysTest, MeterBarsStandOnTheBaseWithEachRowColouredByItsHeight)
{
    CellOverlayInput input = Cell({40, 20, 360, 300});
    input.ShowAudioMeter = true;
    input.AudioLevels = {1.0f, 0.5f, 0.0f};
    Draw(input);

    struct Row
    {
        int bar, y;
        Colour3 colour;
    };
    // The entry for a row is 99 × (rows from the bar's bottom) / 227, truncated; 183 rows gives
    // 79.8, so 79.
    const Row rows[] = {
        {0, 29, kBackground},                            // above a full bar
        {0, 30, kRed},                                   // a full bar's top row: entry 99
        {0, 74, {162, 36, 193}},                         // 183 rows above its bottom: entry 79, orange
        {0, 119, {151, 41, 60}},                         // 138 rows up: entry 60, the first above green
        {0, 120, kGreen},                                // 137 rows up: entry 59
        {0, 250, kGreen},        {1, 142, kBackground},  // a half bar is 113 rows high and stays green
        {1, 143, kGreen},        {1, 250, kGreen},      {2, 30, kBackground},  // level 0 draws no bar
        {2, 250, kBackground},
    };
    for (const Row& row : rows)
    {
        // Only the six inner columns are checked; the outer pairs may be kept corner pairs.
        for (int x = 52 + 20 * row.bar; x < 58 + 20 * row.bar; ++x)
        {
            EXPECT_EQ(m_picture.Get422(x, row.y), row.colour) << "bar " << row.bar << " at " << x << "," << row.y;
        }
    }
    // Bars are 10 columns wide with the picture kept in their corner pairs.
    EXPECT_EQ(m_picture.Get422(50, 30), kBackground);
    // Only the top and bottom rows keep picture corners; one row lower, the outer column matches
    // the bar's interior.
    EXPECT_EQ(m_picture.Get422(50, 31), m_picture.Get422(52, 31));
    EXPECT_EQ(m_picture.Get422(59, 100), m_picture.Get422(55, 100));
    EXPECT_EQ(m_picture.Get422(60, 100), kBackground);
    EXPECT_EQ(m_picture.Get422(49, 100), kBackground);
}

TEST_F(CellOverlaysTest, ChannelNumbersStandCentredUnderTheirBars)
{
    CellOverlayInput input = Cell({40, 20, 360, 300});
    input.ShowAudioMeter = true;
    input.AudioLevels = {0.0f, 0.0f, 0.0f};
    Draw(input);

    TestPicture expected{m_picture.Width(), m_picture.Height(), 2};
    expected.Fill422(kBackground);
    // Channel numbers use an 11-pixel font.
    auto number = Label("", 11);
    for (int k = 0; k < 3; ++k)
    {
        number->SetText(std::to_string(k + 1));
        // Centred in the 10-column bar: x = 50 + 20k + (10 − width) / 2, on row 256.
        number->SetPosition(50 + 20 * k + (10 - number->GetWidth()) / 2, 256);
        number->Draw(expected.Record(), {40, 20, 360, 300}, false);
    }
    // Inside the one-pixel idle ring.
    ExpectSameArea(m_picture, expected, 42, 21, 358, 299);
    // Guards against a vacuous comparison: at least one pixel under bar 0 must differ in luma from
    // the background.
    bool drawn = false;
    for (int x = 50; x < 60; ++x)
    {
        drawn |= m_picture.Get422(x, 262)[0] != kBackground[0];
    }
    EXPECT_TRUE(drawn) << "no channel number under the first bar";
}

TEST_F(CellOverlaysTest, BarsAndNumbersPastTheCellEdgeAreCut)
{
    // Bar 12 (columns 290 to 299) crosses the right edge at 296; bars from 13 on lie past it.
    const Rectangle cell{40, 20, 296, 300};
    CellOverlayInput input = Cell(cell);
    input.ShowAudioMeter = true;
    // More levels than fit, so the cut at the right edge is exercised.
    input.AudioLevels.assign(40, 1.0f);
    Draw(input);

    ExpectUntouchedOutside(cell);
    // Column 295 carries the idle ring, which also sets the chroma of its pair.
    for (int x = 292; x < 294; ++x)
    {
        EXPECT_EQ(m_picture.Get422(x, 200), kGreen) << x;
    }
    // Column 294 belongs to the bar, but its pair partner 295 is the ring, so only luma is
    // checked.
    EXPECT_EQ(m_picture.Get422(294, 200)[0], kGreen[0]);
}

TEST_F(CellOverlaysTest, AtMostThirtyTwoBarsAreDrawn)
{
    CellOverlayInput input = Cell({40, 20, 780, 300});
    input.ShowAudioMeter = true;
    input.AudioLevels.assign(40, 1.0f);
    Draw(input);

    // Bar 31 at columns 670 to 679; bar 32 would stand at 690.
    EXPECT_EQ(m_picture.Get422(674, 200), kGreen);
    // Only luma is checked, inside the idle ring's rows, right of bar 31.
    for (int y = 21; y < 299; ++y)
    {
        for (int x = 684; x < 778; ++x)
        {
            ASSERT_EQ(m_picture.Get422(x, y)[0], kBackground[0]) << x << "," << y;
        }
    }
}

TEST_F(CellOverlaysTest, TallyRingsShowProgramBeforePreviewAndOnlyWithTheFlag)
{
    struct Case
    {
        const char* name;
        bool flag, program, preview;
        Colour3 colour;
        int rings;
    };
    // Program takes the program colour even when preview is also set. With the flag off, only the
    // one idle ring is drawn, whatever the tally state.
    const Case cases[] = {
        {"program and preview", true, true, true, kProgramTallyColour, 3},
        {"program", true, true, false, kProgramTallyColour, 3},
        {"preview", true, false, true, kPreviewTallyColour, 3},
        {"neither", true, false, false, kIdleBorderColour, 1},
        {"flag off on program", false, true, true, kIdleBorderColour, 1},
    };
    const Rectangle cell{40, 20, 360, 300};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_picture.Fill422(kBackground);
        // Border width 3 gives three rings when a tally is shown.
        CellOverlayInput input = Cell(cell, 10, 3);
        input.ShowTallyIndicator = c.flag;
        input.OnProgram = c.program;
        input.OnPreview = c.preview;
        CCellOverlays overlays;
        overlays.Draw(m_picture.Record(), input, 0);

        for (int r = 0; r < c.rings; ++r)
        {
            EXPECT_EQ(m_picture.Get422(40 + r, 160), c.colour) << "left ring " << r;
            EXPECT_EQ(m_picture.Get422(359 - r, 160), c.colour) << "right ring " << r;
            EXPECT_EQ(m_picture.Get422(200, 20 + r), c.colour) << "top ring " << r;
            EXPECT_EQ(m_picture.Get422(200, 299 - r), c.colour) << "bottom ring " << r;
        }
        // The first column inside the rings shares a pair with the innermost ring, so only luma is
        // checked.
        EXPECT_EQ(m_picture.Get422(40 + c.rings, 160)[0], kBackground[0]);
        EXPECT_EQ(m_picture.Get422(200, 20 + c.rings), kBackground);
        EXPECT_EQ(m_picture.Get422(200, 299 - c.rings), kBackground);
        // Only the outermost ring has dark corners.
        EXPECT_EQ(m_picture.Get422(40, 20), (Colour3{0, 128, 128}));
        EXPECT_EQ(m_picture.Get422(359, 299), (Colour3{0, 128, 128}));
        if (c.rings > 1)
        {
            // The second ring's corner keeps the ring's luma, not the dark corner.
            EXPECT_EQ(m_picture.Get422(41, 21)[0], c.colour[0]);
        }
        ExpectUntouchedOutside(cell);
    }
}

TEST_F(CellOverlaysTest, CellOnAnOddColumnLeavesTheSharedPairToItsLeftNeighbour)
{
    // Column 41 shares its pair with column 40 of the cell to the left, which owns it; the
    // fitted area may even start at column 40.
    CellOverlayInput input = Cell({41, 20, 361, 300}, 10, 3);
    input.FittedLeft = 40;
    input.ShowTallyIndicator = true;
    input.OnProgram = true;
    input.ShowSourceName = true;
    input.ReceiverName = "CAM 2";
    input.ShowAudioMeter = true;
    input.AudioLevels = {1.0f};
    // Makes the name label; without it there is no name to draw.
    m_overlays.UpdateSourceLabel(SourceSettings("CAM 2"), false, false, {});
    Draw(input);

    ExpectUntouchedOutside({42, 20, 361, 300});
    // Three rings from column 42, 318 columns wide.
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_EQ(m_picture.Get422(42 + r, 160), kProgramTallyColour) << r;
        EXPECT_EQ(m_picture.Get422(359 - r, 160), kProgramTallyColour) << r;
    }
    // Column 360 lies past the rings but shares its pair with 361, so only luma is checked.
    EXPECT_EQ(m_picture.Get422(360, 160)[0], kBackground[0]);
}

TEST_F(CellOverlaysTest, NameBoxIsBlendedUnderACentredNameAndStandsOnAnActiveTally)
{
    // The fitted area starts at column 48; b = 3.
    const Rectangle cell{40, 20, 360, 300};
    for (const bool onProgram : {false, true})
    {
        SCOPED_TRACE(onProgram ? "on program" : "idle");
        m_picture.Fill422(kBackground);
        CellOverlayInput input = Cell(cell, 10, 3);
        input.FittedLeft = 48;
        input.FittedWidth = 304;
        input.ShowSourceName = true;
        input.ShowTallyIndicator = true;
        input.OnProgram = onProgram;
        input.ReceiverName = "CAM 2";
        CCellOverlays overlays;
        ASSERT_TRUE(overlays.UpdateSourceLabel(SourceSettings("CAM 2"), false, false, {}));
        overlays.Draw(m_picture.Record(), input, 0);

        // An active tally lifts the box by the border width, 3, so it stands on the rings.
        const int raise = onProgram ? 3 : 0;
        const int boxTop = 300 - raise - 30;
        TestPicture expected{m_picture.Width(), m_picture.Height(), 2};
        expected.Fill422(kBackground);
        // The box spans from the fitted left edge to the cell's right edge, 360 − 48 = 312
        // columns, 30 rows high, at weight 0.7.
        BlendRect422(expected.Record(), 48, boxTop, 312, 30, kOverlayBoxColour, 0.7f, false);
        auto name = Label("CAM 2", 20);
        // x = 204 − width / 2, centred on the box. y places the line's middle on boxTop + 15, the
        // box's middle row.
        name->SetPosition((48 + 360) / 2 - name->GetWidth() / 2, 300 - name->GetLineHeight() / 2 - raise - 15);
        name->Draw(expected.Record(), {40, 20, 360, 300}, false);
        // The compared area lies inside the three rings and right of the fitted edge.
        ExpectSameArea(m_picture, expected, 48, 23, 356, 297);

        // 100 x 0.3 + 15 x 0.7, truncated.
        EXPECT_EQ(m_picture.Get422(50, boxTop)[0], 40);
        EXPECT_EQ(m_picture.Get422(50, boxTop - 1)[0], kBackground[0]);
        // Column 46 lies left of the fitted area and keeps the background.
        EXPECT_EQ(m_picture.Get422(46, boxTop + 5)[0], kBackground[0]);
        // The text's bright pixels are centred on the strip.
        int left = 1000, right = -1;
        for (int y = boxTop; y < boxTop + 30; ++y)
        {
            for (int x = 48; x < 356; ++x)
            {
                if (m_picture.Get422(x, y)[0] > 150)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_LT(left, right);
        // 204 = (48 + 360) / 2, the centre of the box.
        EXPECT_NEAR((left + right) / 2.0, 204, 3);
    }
}

TEST_F(CellOverlaysTest, NameWiderThanItsBoxKeepsItsStartAndIsCutAtTheCellsRightEdge)
{
    // Text at both ends of a label far wider than the 120-pixel cell, blanks between: centred,
    // the cell would show only blanks; from the box's left edge it shows the start.
    const Rectangle cell{100, 20, 220, 100};
    CellOverlayInput input = Cell(cell);
    input.ShowSourceName = true;
    // Two characters of text at each end, blanks between.
    input.ReceiverName = "MM" + std::string(80, ' ') + "MM";
    ASSERT_TRUE(m_overlays.UpdateSourceLabel(SourceSettings(input.ReceiverName), false, false, {}));
    // Twice the cell width, so a centred label would put both ends outside the cell.
    ASSERT_GT(m_overlays.GetNameLabel()->GetWidth(), 2 * 120);
    Draw(input);

    ExpectUntouchedOutside(cell);
    auto textNear = [&](int x1, int x2) {
        for (int y = 70; y < 99; ++y)
        {
            for (int x = x1; x < x2; ++x)
            {
                if (m_picture.Get422(x, y)[0] > 150)
                {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(textNear(100, 108));
    EXPECT_FALSE(textNear(150, 220));
}

TEST_F(CellOverlaysTest, NoNameBoxWithoutTheFlagOrForAnUnnamedReceiver)
{
    const Rectangle cell{40, 20, 360, 300};
    for (const bool flag : {false, true})
    {
        m_picture.Fill422(kBackground);
        CellOverlayInput input = Cell(cell);
        input.ShowSourceName = flag;
        // The two cases cover both ways of getting no box: flag off with a name, and flag on with
        // an empty receiver name.
        input.ReceiverName = flag ? "" : "CAM 2";
        CCellOverlays overlays;
        overlays.UpdateSourceLabel(SourceSettings("CAM 2"), false, false, {});
        overlays.Draw(m_picture.Record(), input, 0);
        // The strip where a name box would sit, inside the idle ring.
        for (int y = 260; y < 299; ++y)
        {
            for (int x = 42; x < 358; ++x)
            {
                ASSERT_EQ(m_picture.Get422(x, y), kBackground) << flag << " " << x << "," << y;
            }
        }
    }
}

TEST_F(CellOverlaysTest, ClockTilesShowTheInjectedLocalTimeCentredInTheFittedArea)
{
    struct Case
    {
        const char* sourceName;
        const char* text;
        int pixelSize;  // a third of the cell height for 24 hours, a quarter for 12
    };
    const Case cases[] = {{"CLOCK 24h", "15:04:05", 60}, {"CLOCK 12h", "03:04:05 PM", 45}};
    const Rectangle cell{40, 20, 360, 200};
    const int64_t now = LocalTicks(15, 4, 5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sourceName);
        // ClockText formats the time; 15:04:05 shows as 03:04:05 PM on a 12-hour clock.
        EXPECT_EQ(ClockText(now, IsTwentyFourHourClock(c.sourceName)), c.text);

        m_picture.Fill422(kBackground);
        CellOverlayInput input = Cell(cell);
        input.FittedLeft = 48;
        input.FittedWidth = 304;
        // The clock is chosen by the source name; no name flag is set.
        input.SourceName = c.sourceName;
        CCellOverlays overlays;
        overlays.Draw(m_picture.Record(), input, now);

        TestPicture expected{m_picture.Width(), m_picture.Height(), 2};
        expected.Fill422(kBackground);
        auto clock = Label(c.text, c.pixelSize);
        // Centred in the fitted area: x = 48 + 304 / 2 − width / 2 = 200 − width / 2. y = 20 + 180
        // / 2 − lineHeight / 2 puts the line's middle on the cell's middle row.
        clock->SetPosition(304 / 2 + 48 - clock->GetWidth() / 2, 90 + 20 - clock->GetLineHeight() / 2);
        clock->Draw(expected.Record(), {40, 20, 360, 200}, false);
        ExpectSameArea(m_picture, expected, 42, 21, 358, 199);

        // A second later the same label shows the next second.
        TestPicture before = m_picture;
        m_picture.Fill422(kBackground);
        // 10,000,000 ticks is one second.
        overlays.Draw(m_picture.Record(), input, now + 10'000'000);
        EXPECT_NE(m_picture.Bytes(), before.Bytes());
    }
}

TEST_F(CellOverlaysTest, OnlyCellZeroWithAnalyticsGetsTheFrameRateBox)
{
    struct Case
    {
        int cellIndex;
        bool analytics, drawn;
    };
    // Only cell 0 with analytics draws a box; analytics off and cell 1 both leave it empty.
    const Case cases[] = {{0, true, true}, {0, false, false}, {1, true, false}};
    const Rectangle cell{0, 0, 240, 160};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "cell " << c.cellIndex << " analytics " << c.analytics);
        m_picture.Fill422(kBackground);
        CFrameRateBox box(1080);
        CellOverlayInput input = Cell(cell);
        input.CellIndex = c.cellIndex;
        input.ShowAnalytics = c.analytics;
        input.FrameRateBox = &box;
        // Due statistics make the box take the new rates this tick.
        input.StatisticsDue = true;
        input.MeasuredRate = 59.98;
        input.TargetRate = 60;
        CCellOverlays overlays;
        overlays.Draw(m_picture.Record(), input, 0);

        // Measured and target rates are shown to two decimals, separated by a slash.
        EXPECT_EQ(box.GetLabel().GetText(), c.drawn ? "59.98/60.00" : "");
        // Inside the box, below the idle ring's top row.
        EXPECT_EQ(m_picture.Get422(2, 1)[0] != kBackground[0], c.drawn);
    }
}

// One cell's name label over a run of ticks: it changes exactly when its text does.
TEST_F(CellOverlaysTest, NameLabelFollowsItsTextFromTickToTick)
{
    struct Tick
    {
        const char* what;
        SourceSettings source;
        bool analytics;
        bool due;
        bool changed;
        const char* text;
    };
    const SourceSettings plain("CAM 2");
    const SourceSettings custom("CAM 2", "Studio left camera");
    const SourceSettings customShown("CAM 2", "Studio left camera", "", false, true, false);
    const Tick ticks[] = {
        {"first tick makes the label", plain, false, false, true, "CAM 2"},
        {"same name", plain, false, false, false, "CAM 2"},
        {"custom name", custom, false, false, true, "Studio left camera"},
        {"same custom name", custom, false, false, false, "Studio left camera"},
        {"analytics on between refreshes", customShown, true, false, false, "Studio left camera"},
        {"refresh", customShown, true, true, true, "1920x1080 - Studio left camera - 60.00"},
        {"between refreshes", customShown, true, false, false, "1920x1080 - Studio left camera - 60.00"},
        {"analytics off", customShown, false, false, true, "Studio left camera"},
        {"back to the source name", plain, false, true, true, "CAM 2"},
    };
    for (const Tick& tick : ticks)
    {
        // The return value reports whether the text changed. Analytics text appears only on a due
        // tick, but switching analytics off restores the plain name at once.
        EXPECT_EQ(m_overlays.UpdateSourceLabel(tick.source, tick.analytics, tick.due, {1920, 1080, 60, 1}),
                  tick.changed)
            << tick.what;
        ASSERT_NE(m_overlays.GetNameLabel(), nullptr) << tick.what;
        EXPECT_EQ(m_overlays.GetNameLabel()->GetText(), tick.text) << tick.what;
    }
}

}  // namespace
}  // namespace multiviewer
