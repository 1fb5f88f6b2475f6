/*
 * Checks the texts the cell overlays show. A source label shows the custom name if one is set,
 * otherwise the source name. With analytics on, it changes to "WxH - name - rate" only on a due
 * refresh and keeps its current text between refreshes. The frame-rate label shows N/A until a
 * rate is measured. The clock kind is read from the source name. CStatisticsDeadline gates the
 * analytics refresh to once a second, and CFrameRateBox keeps its text on draws that do not
 * refresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CellOverlays.h"
#include "OverlayFont.h"
#include "OverlayTexts.h"
#include "StatisticsDeadline.h"

namespace multiviewer
{
namespace
{

// The rate is 60000/1001 = 59.94006, which the analytics text shows as "59.94".
const FrameFormat kHd5994{1920, 1080, 60000, 1001};
// Its rate fraction is 0/0, and the "placeholder has no rate" case expects only the name, not a
// size and rate text.
const FrameFormat kPlaceholder{16, 9, 0, 0};

// Only the name, custom name and show-name flag vary between cases; the other arguments are always
// "" or false.
SourceSettings Source(const std::string& name, const std::string& custom, bool showName)
{
    return SourceSettings(name, custom, "", false, showName, false);
}

TEST(OverlayTexts, NameLabelTextFollowsNamesAndAnalytics)
{
    const std::string kept = "kept text";
    // analytics is the analytics switch and due says whether the refresh is due; current points at
    // the label's text so far, or is nullptr before any label exists.
    struct Case
    {
        const char* name;
        SourceSettings source;
        bool analytics, due;
        FrameFormat frame;
        const std::string* current;
        std::string expected;
    };
    // For example, "between refreshes" (not due, current set) keeps "kept text", while the same
    // inputs with current nullptr give the plain name. A rate of 25/1 prints as "25.00".
    const Case cases[] = {
        {"source name", Source("CAM 2", "", true), false, true, kHd5994, nullptr, "CAM 2"},
        {"custom name wins", Source("CAM 2", "Stage", true), false, true, kHd5994, nullptr, "Stage"},
        {"clock name", Source("CLOCK 12h", "", true), false, false, kHd5994, nullptr, "CLOCK 12h"},
        {"analytics refresh", Source("CAM 2", "", true), true, true, kHd5994, &kept, "1920x1080 - CAM 2 - 59.94"},
        {"analytics with custom name",
         Source("CAM 2", "Stage", true),
         true,
         true,
         {1280, 720, 25, 1},
         nullptr,
         "1280x720 - Stage - 25.00"},
        {"between refreshes the text stays", Source("CAM 2", "", true), true, false, kHd5994, &kept, "kept text"},
        {"before the first label", Source("CAM 2", "", true), true, false, kHd5994, nullptr, "CAM 2"},
        {"name flag off keeps the name", Source("CAM 2", "", false), true, true, kHd5994, &kept, "CAM 2"},
        {"placeholder has no rate", Source("CAM 2", "", true), true, true, kPlaceholder, &kept, "CAM 2"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SourceLabelText(c.source, c.analytics, c.due, c.frame, c.current), c.expected) << c.name;
    }
}

TEST(OverlayTexts, FrameRateTextShowsNotAvailableUntilARateIsMeasured)
{
    // A NaN measured rate prints "N/A", while the expected rate is always printed with two
    // decimals.
    EXPECT_EQ(FrameRateLabelText(std::numeric_limits<double>::quiet_NaN(), 60.0f), "N/A/60.00");
    EXPECT_EQ(FrameRateLabelText(std::numeric_limits<double>::quiet_NaN(), 25.0f), "N/A/25.00");
    // 59.976 rounds to "59.98", and 30000/1001 ≈ 29.97003 prints as "29.97".
    EXPECT_EQ(FrameRateLabelText(59.976, 60.0f), "59.98/60.00");
    EXPECT_EQ(FrameRateLabelText(29.97, 30000.0f / 1001.0f), "29.97/29.97");
    EXPECT_EQ(ToFixedString(59.94f, 2), "59.94");
    // With 0 decimals the point is dropped: 5.0 gives "5".
    EXPECT_EQ(ToFixedString(5.0, 0), "5");
}

TEST(OverlayTexts, ClockKindComesFromTheSourceName)
{
    EXPECT_TRUE(IsTwentyFourHourClock("CLOCK 24h"));
    EXPECT_FALSE(IsTwentyFourHourClock("CLOCK 12h"));
    // The match is case-sensitive: "24H" does not count as a 24-hour clock.
    EXPECT_FALSE(IsTwentyFourHourClock("CLOCK 24H"));
}

// One compose worker's view of the analytics refresh over two simulated seconds.
TEST(OverlayTexts, AnalyticsTextIsRefreshedOnceASecond)
{
    testing::UseSystemOverlayFont();
    CStatisticsDeadline deadline;
    CCellOverlays overlays;
    const SourceSettings source = Source("CAM 2", "", true);
    // Only offsets from this start matter to the deadline checks.
    int64_t nowMs = 1'765'000'000'000;

    // The first tick is due: the label is made with the analytics text.
    EXPECT_TRUE(overlays.UpdateSourceLabel(source, true, deadline.IsDue(nowMs), kHd5994));
    EXPECT_EQ(overlays.GetNameLabel()->GetText(), "1920x1080 - CAM 2 - 59.94");
    deadline.Advance(nowMs);

    // Within the second a new source format does not show yet.
    nowMs += 999;
    EXPECT_FALSE(deadline.IsDue(nowMs));
    // The frame is now 1280x720 at 50, but at 999 ms nothing is due, so the call returns false and
    // the old text stays.
    EXPECT_FALSE(overlays.UpdateSourceLabel(source, true, deadline.IsDue(nowMs), {1280, 720, 50, 1}));
    EXPECT_EQ(overlays.GetNameLabel()->GetText(), "1920x1080 - CAM 2 - 59.94");
    // At +1001 from the first Advance the test expects a refresh to be due, so this Advance, made
    // when nothing was due, must not restart the one-second wait.
    deadline.Advance(nowMs);

    nowMs += 2;
    ASSERT_TRUE(deadline.IsDue(nowMs));
    EXPECT_TRUE(overlays.UpdateSourceLabel(source, true, deadline.IsDue(nowMs), {1280, 720, 50, 1}));
    EXPECT_EQ(overlays.GetNameLabel()->GetText(), "1280x720 - CAM 2 - 50.00");
    deadline.Advance(nowMs);
    // After an Advance on a due tick, the next refresh is due only when more than 1000 ms have
    // passed: +1000 is not due, +1001 is.
    EXPECT_FALSE(deadline.IsDue(nowMs + 1000));
    EXPECT_TRUE(deadline.IsDue(nowMs + 1001));
}

TEST(OverlayTexts, FrameRateBoxKeepsItsTextBetweenRefreshes)
{
    testing::UseSystemOverlayFont();
    CFrameRateBox box(720);
    // The buffer holds 32 rows of 64 pixels at 2 bytes each, which matches the 128-byte row stride
    // set below.
    std::vector<std::uint8_t> bytes(64 * 2 * 32, 0);
    AVPicture picture{};
    picture.data[0] = bytes.data();
    picture.linesize[0] = 64 * 2;
    const Rectangle cell{0, 0, 64, 32};
    const double unknown = std::numeric_limits<double>::quiet_NaN();

    box.Draw(picture, cell, true, unknown, 60.0f);
    EXPECT_EQ(box.GetLabel().GetText(), "N/A/60.00");
    // With the refresh flag false, the measured 59.98 is ignored and "N/A/60.00" stays; the next
    // refreshing draw shows it.
    box.Draw(picture, cell, false, 59.98, 60.0f);
    EXPECT_EQ(box.GetLabel().GetText(), "N/A/60.00");
    box.Draw(picture, cell, true, 59.98, 60.0f);
    EXPECT_EQ(box.GetLabel().GetText(), "59.98/60.00");
}

}  // namespace
}  // namespace multiviewer
