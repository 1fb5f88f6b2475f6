// Receivers that ask for less: a proxy picture for the lowest bandwidth, no video at all for
// audio only.
#include <gtest/gtest.h>

#include <poll.h>

#include <cstring>

#include "NDIlib.h"
#include "NdiTestSupport.h"
#include "Socket.h"
#include "Wire.h"

namespace
{

using ndi_test::CreateReceiver;
using ndi_test::CreateSender;
using ndi_test::FullSourceName;

// 1920 x 1080 UYVY whose luma and chroma encode the position, so samples can be traced back.
std::vector<uint8_t> PositionPicture()
{
    // UYVY uses 2 bytes per pixel, so each row is 1920 * 2 = 3840 bytes.
    std::vector<uint8_t> picture(1920 * 1080 * 2);
    for (size_t y = 0; y < 1080; ++y)
        for (size_t x = 0; x < 1920; ++x)
        {
            // Both values wrap to 8 bits: y = 300 stores 44 and x = 1000 stores 232. The byte at
            // the even offset of a pixel is the chroma byte.
            picture[y * 3840 + x * 2] = static_cast<uint8_t>(y);      // chroma byte
            picture[y * 3840 + x * 2 + 1] = static_cast<uint8_t>(x);  // luma byte
        }
    return picture;
}

TEST(ReducedBandwidth, LowestGetsASmallerPictureOfTheSameAspect)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("proxy");
    NDIlib_recv_instance_t full = CreateReceiver(FullSourceName("proxy"), NDIlib_recv_bandwidth_highest);
    NDIlib_recv_instance_t small = CreateReceiver(FullSourceName("proxy"), NDIlib_recv_bandwidth_lowest);
    // Both receivers must be connected before the single frame is sent, or one of them could miss
    // it.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 2; }));
    auto picture = PositionPicture();
    NDIlib_video_frame_v2_t frame;
    frame.xres = 1920;
    frame.yres = 1080;
    frame.p_data = picture.data();
    NDIlib_send_send_video_async_v2(sender, &frame);

    NDIlib_video_frame_v2_t got;
    ASSERT_EQ(NDIlib_recv_capture_v3(full, &got, nullptr, nullptr, 30000), NDIlib_frame_type_video);
    EXPECT_EQ(got.xres, 1920);
    EXPECT_EQ(got.yres, 1080);
    NDIlib_recv_free_video_v2(full, &got);

    ASSERT_EQ(NDIlib_recv_capture_v3(small, &got, nullptr, nullptr, 30000), NDIlib_frame_type_video);
    EXPECT_LT(got.xres, 1920);
    EXPECT_LT(got.yres, 1080);
    // Cross-multiplied to avoid integer division: a 480 x 270 proxy gives 480 * 1080 = 270 * 1920
    // = 518400.
    EXPECT_EQ(got.xres * 1080, got.yres * 1920) << "same aspect";
    EXPECT_FLOAT_EQ(got.picture_aspect_ratio, 1920.0f / 1080.0f);
    // Integer division, so a 480-wide proxy gives step 4.
    const int step = 1920 / got.xres;
    // Every proxy pixel is the full picture's pixel at step times its position.
    bool sampled = true;
    for (int y = 0; y < got.yres && sampled; ++y)
        for (int x = 0; x < got.xres && sampled; ++x)
            sampled = got.p_data[y * got.line_stride_in_bytes + x * 2 + 1] == uint8_t(x * step) &&
                      got.p_data[y * got.line_stride_in_bytes + (x & ~1) * 2] == uint8_t(y * step);
    EXPECT_TRUE(sampled);
    NDIlib_recv_free_video_v2(small, &got);
    NDIlib_recv_destroy(small);
    NDIlib_recv_destroy(full);
    NDIlib_send_destroy(sender);
}

TEST(ReducedBandwidth, AudioOnlyReceiversGetNoVideoBytes)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("radio");
    // A raw peer, to see every message that crosses the socket.
    const int fd = ndi_layer::ConnectUnix(NDIlib_send_get_source_name(sender)->p_url_address);
    const auto hello = ndi_layer::EncodeHello(NDIlib_recv_bandwidth_audio_only);
    ASSERT_TRUE(ndi_layer::WriteAll(fd, hello->data(), hello->size()));
    // A count of one means the raw peer's hello was accepted as a connection.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 1; }));

    std::vector<uint8_t> picture(64 * 8 * 2);
    std::vector<float> samples(2 * 800, 0.1f);
    NDIlib_video_frame_v2_t video;
    video.xres = 64;
    video.yres = 8;
    video.p_data = picture.data();
    NDIlib_audio_frame_v2_t audio;
    audio.no_samples = 800;
    audio.p_data = samples.data();
    char text[] = "<end/>";
    NDIlib_metadata_frame_t end;
    end.p_data = text;
    for (int i = 0; i < 10; ++i)
    {
        NDIlib_send_send_video_async_v2(sender, &video);
        NDIlib_send_send_audio_v2(sender, &audio);
    }
    // The metadata frame is sent last and ends the read loop, so the counts rely on messages
    // arriving in send order.
    NDIlib_send_send_metadata(sender, &end);

    int audioMessages = 0, videoMessages = 0;
    for (;;)
    {
        ndi_layer::MessageHeader header;
        ASSERT_TRUE(ndi_layer::ReadBody(fd, header));
        ASSERT_TRUE(ndi_layer::IsValidHeader(header));
        // Each body is skipped by its byte count, so the next read starts at the next header.
        ASSERT_TRUE(ndi_layer::SkipExact(fd, header.bodyBytes));
        const auto type = static_cast<ndi_layer::MessageType>(header.type);
        // The comparisons add 0 or 1.
        audioMessages += type == ndi_layer::MessageType::Audio;
        videoMessages += type == ndi_layer::MessageType::Video;
        if (type == ndi_layer::MessageType::Metadata)
            break;
    }
    EXPECT_EQ(videoMessages, 0);
    EXPECT_EQ(audioMessages, 10);
    ndi_layer::CloseSocket(fd);
    NDIlib_send_destroy(sender);
}

}  // namespace
