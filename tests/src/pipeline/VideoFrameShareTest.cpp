/*
 * Checks that CSharedPicture::ShareVideoFrame wraps an NDI UYVY frame without copying its pixels,
 * and calls the given release function once the last VideoFrame sharing them is gone. Unreadable
 * frames must give no picture and be released at once. NetworkPicture builds the same 8x2 test
 * frame as the copy test, and its bytes must outlive every shared frame.
 */
#include "SharedPicture.h"

#include <gtest/gtest.h>

#include <vector>

#include "Frames.h"

using multiviewer::CSharedPicture;
using multiviewer::VideoFrame;

namespace
{

struct NetworkPicture
{
    NetworkPicture(int width, int height, int stride) : bytes(static_cast<size_t>(stride) * height)
    {
        for (size_t i = 0; i < bytes.size(); i += 4)
        {
            bytes[i] = 128;      // Cb
            bytes[i + 1] = 16;   // Y0
            bytes[i + 2] = 130;  // Cr
            bytes[i + 3] = 235;  // Y1
        }
        frame.xres = width;
        frame.yres = height;
        frame.FourCC = NDIlib_FourCC_video_type_UYVY;
        frame.frame_rate_N = 30000;
        frame.frame_rate_D = 1001;
        frame.frame_format_type = NDIlib_frame_format_type_progressive;
        frame.p_data = bytes.data();
        frame.line_stride_in_bytes = stride;
        frame.timestamp = 987654321;
    }
    std::vector<uint8_t> bytes;
    NDIlib_video_frame_v2_t frame;
};

}  // namespace

TEST(VideoFrameShare, SharesTheNetworkPictureUntilTheLastCopyGoes)
{
    const NetworkPicture source(8, 2, 20);
    int released = 0;
    // The release function counts calls, so the test can see when and how often the network frame
    // is given back.
    VideoFrame shared = CSharedPicture::ShareVideoFrame(source.frame, [&] { ++released; });
    ASSERT_TRUE(shared.HasPicture());
    // The same pointer as the source: nothing is copied. CbYCr marks the bytes as left in network
    // order.
    EXPECT_EQ(shared.Pixels.get(), source.bytes.data());
    EXPECT_EQ(shared.Order, multiviewer::PixelOrder::CbYCr);
    EXPECT_EQ(shared.Width, 8);
    EXPECT_EQ(shared.Height, 2);
    EXPECT_EQ(shared.LineStride, 20);
    EXPECT_EQ(shared.FrameRateN, 30000);
    EXPECT_EQ(shared.FrameRateD, 1001);
    EXPECT_EQ(shared.FrameFormatType, 1);
    EXPECT_EQ(shared.Timestamp, 987654321);
    EXPECT_GT(shared.CaptureTime, 0);
    EXPECT_EQ(shared.Picture, nullptr);

    // Copies share ownership: clearing one leaves the pixels held, and the release runs only when
    // the last copy is cleared.
    VideoFrame copy = shared;
    shared = {};
    EXPECT_EQ(released, 0);
    copy = {};
    EXPECT_EQ(released, 1);
}

TEST(VideoFrameShare, FramesItCannotReadGiveNoPictureAndGoBackAtOnce)
{
    struct Case
    {
        const char* what;
        void (*spoil)(NDIlib_video_frame_v2_t&);
    };
    const Case cases[] = {
        {"no data", [](NDIlib_video_frame_v2_t& f) { f.p_data = nullptr; }},
        {"zero width", [](NDIlib_video_frame_v2_t& f) { f.xres = 0; }},
        {"zero height", [](NDIlib_video_frame_v2_t& f) { f.yres = 0; }},
        {"stride shorter than a row", [](NDIlib_video_frame_v2_t& f) { f.line_stride_in_bytes = 15; }},
        {"not packed 4:2:2", [](NDIlib_video_frame_v2_t& f) { f.FourCC = NDIlib_FourCC_video_type_BGRA; }},
    };
    for (const Case& c : cases)
    {
        NetworkPicture source(8, 2, 16);
        c.spoil(source.frame);
        int released = 0;
        // A frame that gives no picture is still released, exactly once, before ShareVideoFrame
        // returns.
        EXPECT_FALSE(CSharedPicture::ShareVideoFrame(source.frame, [&] { ++released; }).HasPicture()) << c.what;
        EXPECT_EQ(released, 1) << c.what;
    }
}
