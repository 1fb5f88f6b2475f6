// The full-screen view's rules that need no window: the recording timer's text and where the
// audio dialogs open.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AudioDialogPlacement.h"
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

TEST(AudioDialogPlacement, OpensBesideTheCellAndStaysOnScreen)
{
    const Rectangle cell3 = ReferenceCell(4, 3);  // top right of a 4 x 4 grid
    ASSERT_EQ(cell3, (Rectangle{1440, 0, 1920, 270}));
    const struct
    {
        const char* name;
        AudioDialogPlacement placement;
        AudioDialogPlacement expected;
    } cases[] = {
        {"8 channels", MixerPlacement(cell3, 8), {239, 1455, 225, 10}},
        {"3 channels take the width of 8", MixerPlacement(cell3, 3), {239, 1455, 225, 10}},
        {"12 channels", MixerPlacement({0, 0, 480, 270}, 12), {327, 15, 225, 10}},
        {"32 channels shift left", MixerPlacement(cell3, 32), {767, 1138, 225, 327}},
        {"40 channels show 32 columns", MixerPlacement(cell3, 40), {767, 1138, 225, 327}},
        {"audio swap at 1100", AudioSwapPlacement({1100, 540, 1500, 810}), {800, 1105, 765, 44}},
        {"audio swap with room", AudioSwapPlacement(ReferenceCell(2, 0)), {800, 39, 495, 10}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.placement.Width, test.expected.Width);
        EXPECT_EQ(test.placement.Left, test.expected.Left);
        EXPECT_EQ(test.placement.Top, test.expected.Top);
        EXPECT_EQ(test.placement.ArrowLeft, test.expected.ArrowLeft);
    }
    EXPECT_EQ(ReferenceCell(4, 16), Rectangle{}) << "a cell the layout lacks";
}

}  // namespace
}  // namespace multiviewer
