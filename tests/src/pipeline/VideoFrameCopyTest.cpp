/*
 * Checks that CSharedPicture::CopyVideoFrame turns an NDI UYVY frame into an owned VideoFrame in
 * the compositor's byte order, keeping size, stride, rate, format and timestamp. It also checks
 * that frames it cannot read give a frame with no picture. NetworkPicture owns the source bytes
 * and points its NDI frame at them, so it must outlive every use of that frame.
 */
#include "SharedPicture.h"

#include <gtest/gtest.h>

#include <vector>

using multiviewer::CSharedPicture;
using multiviewer::VideoFrame;

namespace
{

struct NetworkPicture
{
    NetworkPicture(int width, int height, int stride)
        : bytes(static_cast<size_t>(stride) * height)
    {
        // The loop writes four bytes per step, so stride times height must be a multiple of 4:
        // 20*2=40 and 16*2=32 are.
        for (size_t i = 0; i < bytes.size(); i += 4) {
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

TEST(VideoFrameCopy, ReordersUyvyIntoTheCompositorsOrder)
{
    // A row of 8 UYVY pixels takes 16 bytes, so stride 20 leaves 4 bytes of padding per row.
    const NetworkPicture source(8, 2, 20);
    const VideoFrame copy = CSharedPicture::CopyVideoFrame(source.frame);
    ASSERT_TRUE(copy.HasPicture());
    // The pixels are a separate buffer, not the NDI frame's memory.
    EXPECT_NE(copy.Pixels.get(), source.bytes.data());
    EXPECT_EQ(copy.Width, 8);
    EXPECT_EQ(copy.Height, 2);
    EXPECT_EQ(copy.LineStride, 20);
    EXPECT_EQ(copy.FrameRateN, 30000);
    EXPECT_EQ(copy.FrameRateD, 1001);
    // 1 is the value of NDIlib_frame_format_type_progressive, set on the source.
    EXPECT_EQ(copy.FrameFormatType, 1);
    EXPECT_EQ(copy.Timestamp, 987654321);
    EXPECT_GT(copy.CaptureTime, 0);
    EXPECT_EQ(copy.Picture, nullptr);
    for (int row = 0; row < 2; ++row) {
        const uint8_t* pixels = copy.Pixels.get() + row * 20;
        // Only the 16 picture bytes of each row are checked, not the padding. Each group Cb Y0 Cr
        // Y1 must come out as Y0 Cb Y1 Cr.
        for (int i = 0; i < 16; i += 4) {
            EXPECT_EQ(pixels[i], 16);
            EXPECT_EQ(pixels[i + 1], 128);
            EXPECT_EQ(pixels[i + 2], 235);
            EXPECT_EQ(pixels[i + 3], 130);
        }
    }
}

TEST(VideoFrameCopy, FramesItCannotReadGiveNoPicture)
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
    for (const Case& c : cases) {
        // Stride 16 is exactly one row, so only the spoiled field makes the frame unreadable.
        NetworkPicture source(8, 2, 16);
        c.spoil(source.frame);
        EXPECT_FALSE(CSharedPicture::CopyVideoFrame(source.frame).HasPicture()) << c.what;
    }
}
