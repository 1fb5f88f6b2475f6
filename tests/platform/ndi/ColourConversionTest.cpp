// Receivers deliver the pixel layout their colour format asks for.
#include <gtest/gtest.h>

#include <array>

#include "ColourConversion.h"
#include "NDIlib.h"
#include "NdiTestSupport.h"

namespace ndi_layer
{
namespace
{

// Each row names the colour format a receiver asks for, the FourCC a sender used, and the FourCC
// that DeliveredFourCC must return. The rows show that UYVY_BGRA keeps UYVY when no alpha is sent
// but gives BGRA for UYVA. They also show that I420 is expected to pass through unchanged even
// under BGRX_BGRA.
TEST(ColourConversion, EachFormatDeliversTheExpectedLayout)
{
    struct Case
    {
        NDIlib_recv_color_format_e format;
        NDIlib_FourCC_video_type_e sent, delivered;
    };
    const Case cases[] = {
        {NDIlib_recv_color_format_fastest, NDIlib_FourCC_video_type_UYVA, NDIlib_FourCC_video_type_UYVA},
        {NDIlib_recv_color_format_UYVY_BGRA, NDIlib_FourCC_video_type_UYVY, NDIlib_FourCC_video_type_UYVY},
        {NDIlib_recv_color_format_UYVY_BGRA, NDIlib_FourCC_video_type_UYVA, NDIlib_FourCC_video_type_BGRA},
        {NDIlib_recv_color_format_UYVY_RGBA, NDIlib_FourCC_video_type_BGRX, NDIlib_FourCC_video_type_RGBX},
        {NDIlib_recv_color_format_BGRX_BGRA, NDIlib_FourCC_video_type_UYVY, NDIlib_FourCC_video_type_BGRX},
        {NDIlib_recv_color_format_RGBX_RGBA, NDIlib_FourCC_video_type_BGRA, NDIlib_FourCC_video_type_RGBA},
        {NDIlib_recv_color_format_BGRX_BGRA, NDIlib_FourCC_video_type_I420, NDIlib_FourCC_video_type_I420},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeliveredFourCC(c.format, c.sent), c.delivered) << c.format;
}

TEST(ColourConversion, VideoRangeUyvyBecomesFullRangeRgbWithAlpha)
{
    // Two pixel pairs: white and black, then BT.709 75% red; alpha plane after the picture.
    const std::array<uint8_t, 8 + 4> uyva{128, 235, 128, 16, 109, 51, 212, 51, 10, 20, 30, 40};
    // Both layouts describe a 4 by 1 picture. The source is 8 UYVY bytes followed by a 4-byte
    // alpha plane, 12 bytes in all, and the RGBA target takes 4 bytes per pixel, 16 in all.
    const auto from = PlaneLayout(NDIlib_FourCC_video_type_UYVA, 4, 1, 0);
    const auto to = PlaneLayout(NDIlib_FourCC_video_type_RGBA, 4, 1, 0);
    std::array<uint8_t, 16> rgba{};
    ASSERT_TRUE(ConvertPicture(NDIlib_FourCC_video_type_UYVA, from, uyva.data(), NDIlib_FourCC_video_type_RGBA, to,
                               rgba.data()));
    // Luma 235 with neutral chroma 128 is video-range white and must stretch to 255 in every
    // colour channel; alpha comes from the first alpha byte, 10.
    EXPECT_EQ((std::array<uint8_t, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}),
              (std::array<uint8_t, 4>{255, 255, 255, 10}));
    // Luma 16 is video-range black and must map to 0, taking the second alpha byte, 20.
    EXPECT_EQ((std::array<uint8_t, 4>{rgba[4], rgba[5], rgba[6], rgba[7]}), (std::array<uint8_t, 4>{0, 0, 0, 20}));
    // 75% red is (191, 0, 0) in full range; integer rounding allows one step.
    EXPECT_NEAR(rgba[8], 191, 1);
    // Green and blue of the red pixel may be 0 or 1, the same one-step rounding allowance.
    EXPECT_LE(rgba[9], 1);
    EXPECT_LE(rgba[10], 1);
    // Alpha is copied, not scaled: the third pixel takes the third alpha byte, 30.
    EXPECT_EQ(rgba[11], 30);
}

// End to end: a receiver created with BGRX_BGRA is expected to get an RGBA picture back as BGRA.
TEST(ColourConversion, AReceiverAskingForBgraGetsConvertedPictures)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = ndi_test::CreateSender("rgb");
    const std::string name = ndi_test::FullSourceName("rgb");
    NDIlib_recv_create_v3_t settings;
    settings.source_to_connect_to.p_ndi_name = name.c_str();
    settings.color_format = NDIlib_recv_color_format_BGRX_BGRA;
    NDIlib_recv_instance_t receiver = NDIlib_recv_create_v4(&settings);
    ASSERT_TRUE(sender && receiver);
    // Waiting for one connection means the frame sent next cannot go out before the receiver is
    // there to take it.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 1; }));

    // A 2 by 2 RGBA picture, 16 bytes, in which every pixel is red 200, green 100, blue 50 and
    // alpha 25.
    std::vector<uint8_t> rgba(4 * 2 * 2);
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        rgba[i] = 200, rgba[i + 1] = 100, rgba[i + 2] = 50, rgba[i + 3] = 25;
    }
    NDIlib_video_frame_v2_t frame;
    frame.xres = 2;
    frame.yres = 2;
    frame.FourCC = NDIlib_FourCC_video_type_RGBA;
    frame.p_data = rgba.data();
    NDIlib_send_send_video_async_v2(sender, &frame);
    NDIlib_video_frame_v2_t received;
    // Capture waits up to 30000 ms for the picture.
    ASSERT_EQ(NDIlib_recv_capture_v3(receiver, &received, nullptr, nullptr, 30000), NDIlib_frame_type_video);
    EXPECT_EQ(received.FourCC, NDIlib_FourCC_video_type_BGRA);
    // Two pixels of 4 bytes each give a stride of 8.
    EXPECT_EQ(received.line_stride_in_bytes, 8);
    // Red and blue swap places, so 200, 100, 50 becomes 50, 100, 200, and alpha 25 stays last.
    EXPECT_EQ((std::vector<uint8_t>(received.p_data, received.p_data + 4)), (std::vector<uint8_t>{50, 100, 200, 25}));
    NDIlib_recv_free_video_v2(receiver, &received);
    NDIlib_recv_destroy(receiver);
    NDIlib_send_destroy(sender);
}

}  // namespace
}  // namespace ndi_layer
