#include "NdiReceiver.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "LogLines.h"
#include "NdiReceiverCache.h"

using multiviewer::CNdiReceiver;
using multiviewer::CNoNdiReceiver;
using multiviewer::VideoFrame;

namespace
{

void ExpectPlaceholder(const VideoFrame& frame, const uint8_t (&group)[4])
{
    EXPECT_EQ(frame.Width, 16);
    EXPECT_EQ(frame.Height, 9);
    EXPECT_EQ(frame.LineStride, 64);
    EXPECT_EQ(frame.FrameRateN, 0);
    EXPECT_EQ(frame.FrameRateD, 0);
    EXPECT_EQ(frame.FrameFormatType, 0);
    EXPECT_EQ(frame.CaptureTime, 0);
    EXPECT_EQ(frame.Timestamp, 0);
    ASSERT_TRUE(frame.Pixels);
    // 576 bytes is 9 rows of 64 bytes, so every byte of the picture is checked against the
    // repeated group.
    for (int i = 0; i < 576; ++i)
        ASSERT_EQ(frame.Pixels[i], group[i % 4]) << "byte " << i;
}

}  // namespace

TEST(NdiReceiver, PlaceholdersInTheCompositorsByteOrder)
{
    // The expected bytes hold only in CPU mode, so the test requires the cache not to be in GPU
    // mode.
    ASSERT_FALSE(multiviewer::CNdiReceiverCache::Instance()->IsGpuMode());
    const uint8_t black[4] = {0, 128, 0, 128};
    const uint8_t darkBlue[4] = {34, 200, 34, 116};
    {
        SCOPED_TRACE("empty cell");
        ExpectPlaceholder(CNoNdiReceiver("").GetPlaceholderFrame(), darkBlue);
    }
    {
        SCOPED_TRACE("clock tile");
        ExpectPlaceholder(CNoNdiReceiver("CLOCK 12h").GetPlaceholderFrame(), black);
    }
    {
        SCOPED_TRACE("source");
        ExpectPlaceholder(CNdiReceiver("HOST (NOWHERE)", false, false, false).GetPlaceholderFrame(), black);
    }
}

TEST(NdiReceiver, EmptyCellGetsItsPlaceholderWithoutRegistering)
{
    CLogLines log;
    CNoNdiReceiver empty("");
    VideoFrame frame;
    empty.GetVideoFrame(frame, NDIlib_frame_format_type_progressive);
    // Capturing from an empty cell hands out the placeholder's own buffer, the same pointer, and
    // logs no receiver line.
    EXPECT_EQ(frame.Pixels.get(), empty.GetPlaceholderFrame().Pixels.get());
    EXPECT_TRUE(log.LinesWith("ndi receiver").empty());
}

TEST(NdiReceiver, ClockTileRegistersAndNeverGetsAPicture)
{
    CLogLines log;
    {
        CNoNdiReceiver clock("CLOCK 24h");
        VideoFrame frame;
        clock.GetVideoFrame(frame, NDIlib_frame_format_type_progressive);
        EXPECT_FALSE(frame.HasPicture());
        EXPECT_FALSE(clock.IsOnProgram());
        EXPECT_TRUE(clock.GetAudioLevels().empty());
    }
    // The clock name gets cache key "CLOCK 24h0", logged once on creation and once on destruction
    // at scope exit.
    EXPECT_EQ(log.LinesWith("creating new ndi receiver: CLOCK 24h0").size(), 1u);
    EXPECT_EQ(log.LinesWith("destroying no longer used ndi receiver: CLOCK 24h0").size(), 1u);
}

TEST(NdiReceiverDeathTest, LibraryThatCannotStartEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("NDI_LAYER_FAIL", "initialize", 1);
            CNdiReceiver receiver("HOST (ANY)", false, false, false);
        },
        testing::ExitedWithCode(1), "");
}
