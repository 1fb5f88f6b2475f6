// The full-screen view's rules that need no window: the recording timer's text and where the
// audio dialogs open, and where the picture stands.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "AudioDialogPlacement.h"
#include "FullscreenPictureArea.h"
#include "RecordingTimeText.h"

namespace multiviewer
{
namespace
{

TEST(RecordingTimeText, HoursMinutesSecondsWithoutTheFraction)
{
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        {3725.7, "01:02:05"},
        {59.999, "00:00:59"},
        {360000, "100:00:00"},
        {0, "00:00:00"},
        {-5, "00:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00"},
        {1e300, "596523:14:07"},  // the largest whole second an int holds
    };
    for (const auto& test : cases)
        EXPECT_EQ(RecordingTimeText(test.seconds), test.text) << test.seconds;
}

// Dialogs of 239 x 120 px (a mixer of eight channels) at a dp ratio of 1 in a 1920 x 1080
// window, opened from a 32 px button.
TEST(AudioDialogPlacement, UnderTheButtonOrAboveItAndAlwaysInsideTheWindow)
{
    const struct
    {
        const char* name;
        PixelRect button;
        float width;
        AudioDialogPlacement expected;
    } cases[] = {
        {"room below", {500, 300, 32, 32}, 239, {498, 342, 10, false}},
        {"bottom row opens above", {500, 990, 32, 32}, 239, {498, 860, 10, true}},
        {"just fits below", {500, 903, 32, 32}, 239, {498, 945, 10, false}},
        {"a pixel short opens above", {500, 904, 32, 32}, 239, {498, 774, 10, true}},
        {"right edge shifts left", {1880, 300, 32, 32}, 239, {1666, 342, 222, false}},
        {"too wide keeps its left edge in view", {1880, 300, 32, 32}, 2000, {15, 342, 1873, false}},
        {"left edge", {0, 300, 32, 32}, 239, {15, 342, 0, false}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        const AudioDialogPlacement place = PlaceAudioDialog(test.button, test.width, 120, 1920, 1080, 1.0f);
        EXPECT_FLOAT_EQ(place.Left, test.expected.Left);
        EXPECT_FLOAT_EQ(place.Top, test.expected.Top);
        EXPECT_FLOAT_EQ(place.ArrowLeft, test.expected.ArrowLeft);
        EXPECT_EQ(place.Above, test.expected.Above);
        EXPECT_GE(place.Top, 0);
        EXPECT_LE(place.Top + 120, 1080);
    }
    // Twice the ratio doubles the gaps: the arrow's 8 dp and 2 dp to the button.
    EXPECT_FLOAT_EQ(PlaceAudioDialog({500, 300, 64, 64}, 478, 240, 3840, 2160, 2.0f).Top, 384);
    // A window too low for either side keeps the dialog's title in view.
    EXPECT_FALSE(PlaceAudioDialog({500, 40, 32, 32}, 239, 120, 1920, 150, 1.0f).Above);
}

TEST(AudioDialogPlacement, MixerWidthByChannels)
{
    EXPECT_EQ(MixerWidthDp(3), 239) << "at least eight columns";
    EXPECT_EQ(MixerWidthDp(8), 239);
    EXPECT_EQ(MixerWidthDp(12), 327);
    EXPECT_EQ(MixerWidthDp(40), 767) << "at most 32 columns";
}

// The picture below a 36 px title bar: as large as the room allows at 16:9, centred in it.
TEST(FullscreenPictureArea, LargestSixteenByNineBelowTheBar)
{
    const struct
    {
        int width, height, top;
        Rectangle expected;
    } cases[] = {
        {1920, 1080, 36, {32, 36, 1888, 1080}},  // pillars at the sides
        {1280, 720, 36, {32, 36, 1248, 720}},
        {3840, 2160, 72, {64, 72, 3776, 2160}},
        {1920, 1080, 0, {0, 0, 1920, 1080}},      // no bar: the whole window
        {1920, 1200, 36, {0, 78, 1920, 1158}},   // a taller window: bands above and below
        {1920, 36, 36, {960, 36, 960, 36}},       // no room below the bar
        {1920, 1080, 2000, {960, 1080, 960, 1080}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height) + " below " +
                     std::to_string(test.top));
        EXPECT_EQ(FullscreenPictureArea(test.width, test.height, test.top), test.expected);
    }
}

}  // namespace
}  // namespace multiviewer
