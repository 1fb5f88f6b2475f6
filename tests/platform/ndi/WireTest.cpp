// The checks that every message from a peer passes before anything is allocated for it.
#include <gtest/gtest.h>

#include "NDIlib.h"
#include "Wire.h"

namespace ndi_layer
{
namespace
{

VideoBody Video1080()
{
    // A 1920x1080 UYVY body that passes every check, the base that each case below changes.
    return VideoBody{1920, 1080, NDIlib_FourCC_video_type_UYVY, 60, 1, 16.0f / 9, 1, 0, 0, 0};
}

uint64_t VideoBodyBytes(const VideoBody& body, size_t pixels)
{
    // The exact body length is the body struct, then the picture bytes, then metadataBytes; for
    // this picture that is sizeof body + 4147200 + metadata.
    return sizeof body + pixels + body.metadataBytes;
}

TEST(WireVideoCheck, AcceptsOnlyBodiesWhoseSizesAddUp)
{
    struct Case
    {
        const char* what;
        void (*change)(VideoBody&);
        // Signed, so -1 gives a body one byte short.
        int64_t bodyDelta;  // bytes added to the exact body length
        bool accepted;
    };
    const Case cases[] = {
        {"exact UYVY", [](VideoBody&) {}, 0, true},
        {"one byte short", [](VideoBody&) {}, -1, false},
        {"one byte long", [](VideoBody&) {}, 1, false},
        {"zero width", [](VideoBody& b) { b.xres = 0; }, 0, false},
        {"negative height", [](VideoBody& b) { b.yres = -1080; }, 0, false},
        {"too wide", [](VideoBody& b) { b.xres = kMaxPictureSide + 2; }, 0, false},
        {"odd 4:2:2 width", [](VideoBody& b) { b.xres = 1919; }, 0, false},
        {"unknown FourCC", [](VideoBody& b) { b.fourCC = 0x12345678; }, 0, false},
        {"bad frame format", [](VideoBody& b) { b.frameFormatType = 7; }, 0, false},
        {"negative rate", [](VideoBody& b) { b.frameRateN = -60; }, 0, false},
        {"huge metadata", [](VideoBody& b) { b.metadataBytes = kMaxMetadataBytes + 1; }, 0, false},
    };
    for (const auto& c : cases)
    {
        VideoBody body = Video1080();
        // The length is taken from the unchanged body before the change, so each changed case
        // still declares the original 1920x1080 length.
        const uint64_t exact = VideoBodyBytes(body, 1920 * 1080 * 2);
        c.change(body);
        // The check answers with an optional, and having a value means accepted.
        EXPECT_EQ(CheckVideo(body, exact + c.bodyDelta).has_value(), c.accepted) << c.what;
    }
}

TEST(WireVideoCheck, PayloadFollowsTheLayoutOfEachFourCC)
{
    struct Case
    {
        NDIlib_FourCC_video_type_e fourCC;
        // Picture bytes per layout: UYVY takes 2 per pixel, UYVA 2 plus an alpha plane of 1, BGRA
        // and RGBX 4, and I420 and NV12 1.5, for example 64 * 48 * 3 / 2 = 4608.
        size_t pixels;
    };
    const Case cases[] = {
        {NDIlib_FourCC_video_type_UYVY, 64 * 48 * 2},     {NDIlib_FourCC_video_type_UYVA, 64 * 48 * 3},
        {NDIlib_FourCC_video_type_BGRA, 64 * 48 * 4},     {NDIlib_FourCC_video_type_RGBX, 64 * 48 * 4},
        {NDIlib_FourCC_video_type_I420, 64 * 48 * 3 / 2}, {NDIlib_FourCC_video_type_NV12, 64 * 48 * 3 / 2}};
    for (const auto& c : cases)
    {
        VideoBody body{64, 48, uint32_t(c.fourCC), 30, 1, 4.0f / 3, 1, 5, 0, 0};
        const auto payload = CheckVideo(body, VideoBodyBytes(body, c.pixels));
        ASSERT_TRUE(payload.has_value()) << c.fourCC;
        // The payload equals the picture bytes alone, without the body struct or any metadata.
        EXPECT_EQ(*payload, c.pixels);
    }
}

TEST(WireAudioCheck, BoundsChannelsSamplesAndRate)
{
    struct Case
    {
        const char* what;
        AudioBody body;
        bool accepted;
    };
    const Case cases[] = {
        {"stereo 1600", {48000, 2, 1600, 0, 0, 0}, true},
        {"no channels", {48000, 0, 1600, 0, 0, 0}, false},
        {"too many channels", {48000, kMaxAudioChannels + 1, 16, 0, 0, 0}, false},
        {"no samples", {48000, 2, 0, 0, 0, 0}, false},
        {"negative samples", {48000, 2, -5, 0, 0, 0}, false},
        {"too many samples", {48000, 1, kMaxAudioSamples + 1, 0, 0, 0}, false},
        {"zero rate", {0, 2, 1600, 0, 0, 0}, false},
        {"absurd rate", {kMaxSampleRate + 1, 2, 1600, 0, 0, 0}, false},
        {"channels times samples too big", {48000, 64, kMaxAudioSamples, 0, 0, 0}, false},
    };
    for (const auto& c : cases)
    {
        const size_t samples =
            c.body.channels > 0 && c.body.samples > 0 ? size_t(c.body.channels) * size_t(c.body.samples) * 4 : 0;
        EXPECT_EQ(CheckAudio(c.body, sizeof(AudioBody) + samples).has_value(), c.accepted) << c.what;
    }
    const AudioBody stereo{48000, 2, 1600, 10, 0, 0};
    // The body declares 10 bytes of metadata, so a length without them is refused and one with
    // them is accepted.
    EXPECT_FALSE(CheckAudio(stereo, sizeof stereo + 2 * 1600 * 4).has_value())
        << "metadata bytes must be part of the body";
    EXPECT_TRUE(CheckAudio(stereo, sizeof stereo + 2 * 1600 * 4 + 10).has_value());
}

TEST(WireHeaderCheck, RejectsBadMagicUnknownTypesAndOversizedBodies)
{
    // A header is magic, type and body length; a tally body must be exactly sizeof(TallyBody), and
    // one byte more is refused.
    EXPECT_TRUE(IsValidHeader({kWireMagic, uint32_t(MessageType::Tally), sizeof(TallyBody)}));
    EXPECT_FALSE(IsValidHeader({kWireMagic + 1, uint32_t(MessageType::Tally), sizeof(TallyBody)}));
    EXPECT_FALSE(IsValidHeader({kWireMagic, 99, sizeof(TallyBody)}));
    EXPECT_FALSE(IsValidHeader({kWireMagic, uint32_t(MessageType::Tally), sizeof(TallyBody) + 1}));
    EXPECT_FALSE(IsValidHeader({kWireMagic, uint32_t(MessageType::Hello), 0}));
    // A length of UINT64_MAX is refused at the header, before any buffer could be sized from it.
    EXPECT_FALSE(IsValidHeader({kWireMagic, uint32_t(MessageType::Video), UINT64_MAX}));
    // The metadata limit is the body struct plus kMaxMetadataBytes; one byte beyond is refused.
    EXPECT_FALSE(
        IsValidHeader({kWireMagic, uint32_t(MessageType::Metadata), sizeof(MetadataBody) + kMaxMetadataBytes + 1}));
}

TEST(WireTallyHelloAndReleaseArea, RejectUnknownValues)
{
    EXPECT_TRUE(CheckTally(TallyBody{1, 0, {}}, sizeof(TallyBody)).has_value());
    EXPECT_FALSE(CheckTally(TallyBody{2, 0, {}}, sizeof(TallyBody)).has_value());
    EXPECT_TRUE(CheckHello(HelloBody{kWireVersion, NDIlib_recv_bandwidth_lowest, 0, 0}, sizeof(HelloBody)).has_value());
    EXPECT_FALSE(CheckHello(HelloBody{kWireVersion, 55, 0, 0}, sizeof(HelloBody)).has_value());
    EXPECT_FALSE(CheckHello(HelloBody{kWireVersion + 1, NDIlib_recv_bandwidth_highest, 0, 0}, sizeof(HelloBody)).has_value());
    const uint32_t known = kFeatureSharedVideo | kFeatureReleaseArea;
    EXPECT_TRUE(CheckHello(HelloBody{kWireVersion, NDIlib_recv_bandwidth_highest, known, 0}, sizeof(HelloBody)));
    // Shifting a nonzero mask left moves its highest bit above every known bit, so the set holds
    // an unknown feature and is refused.
    EXPECT_FALSE(CheckHello(HelloBody{kWireVersion, NDIlib_recv_bandwidth_highest, known << 1, 0}, sizeof(HelloBody)));
    EXPECT_TRUE(CheckReleaseArea(ReleaseAreaBody{kMaxReleaseAreaWords, 0}, sizeof(ReleaseAreaBody)));
    EXPECT_FALSE(CheckReleaseArea(ReleaseAreaBody{0, 0}, sizeof(ReleaseAreaBody))) << "no word to give back in";
    EXPECT_FALSE(CheckReleaseArea(ReleaseAreaBody{kMaxReleaseAreaWords + 1, 0}, sizeof(ReleaseAreaBody)));
}

TEST(VideoPlaneLayout, StridesAndPlaneOffsets)
{
    // For I420 64x48 with stride 80, the Y plane takes 80 * 48 = 3840 bytes, U starts there with
    // half the stride (40) and 24 rows, and V starts at 3840 + 960 = 4800.
    const auto i420 = PlaneLayout(NDIlib_FourCC_video_type_I420, 64, 48, 80);
    ASSERT_EQ(i420.size(), 3u);
    EXPECT_EQ(i420[1].offset, 80u * 48);
    EXPECT_EQ(i420[1].stride, 40u);
    EXPECT_EQ(i420[2].offset, 80u * 48 + 40 * 24);
    // A UYVY row of width 64 is 128 bytes, so a stride of 127 is too short.
    EXPECT_TRUE(PlaneLayout(NDIlib_FourCC_video_type_UYVY, 64, 48, 127).empty())
        << "a stride shorter than a row is refused";
    // Asked for with an odd height and a zero stride, the I420 layout is refused.
    EXPECT_TRUE(PlaneLayout(NDIlib_FourCC_video_type_I420, 64, 47, 0).empty());
    const auto uyva = PlaneLayout(NDIlib_FourCC_video_type_UYVA, 64, 48, 256);
    ASSERT_EQ(uyva.size(), 2u);
    EXPECT_EQ(uyva[1].offset, 256u * 48);
    // The alpha plane starts after 256 * 48 = 12288 bytes and is packed at one byte per pixel, for
    // 12288 + 3072 = 15360 bytes in all.
    EXPECT_EQ(BufferBytes(uyva), 256u * 48 + 64 * 48);
}

}  // namespace
}  // namespace ndi_layer
