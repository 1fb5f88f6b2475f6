// The network output of a multiview: name fallback, pictures reordered on the way out, audio.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AvPicture.h"
#include "NDIlib.h"
#include "NdiSender.h"
#include "NdiTestSupport.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;

struct ReceiverDeleter
{
    void operator()(NDIlib_recv_instance_type* receiver) const { NDIlib_recv_destroy(receiver); }
};
using Receiver = std::unique_ptr<NDIlib_recv_instance_type, ReceiverDeleter>;

Receiver Receive(const std::string& name)
{
    const std::string fullName = ndi_test::FullSourceName(name);
    NDIlib_recv_create_v3_t settings;
    settings.source_to_connect_to.p_ndi_name = fullName.c_str();
    settings.color_format = NDIlib_recv_color_format_fastest;
    return Receiver(NDIlib_recv_create_v4(&settings));
}

// Repeats `send` until the receiver captures a frame of the wanted kind; `inspect` sees it.
template <typename Frame, typename Send, typename Inspect>
bool SendUntilReceived(NDIlib_recv_instance_t receiver, Send send, Inspect inspect)
{
    return ndi_test::WaitUntil([&] {
        send();
        Frame frame;
        if constexpr (std::is_same_v<Frame, NDIlib_video_frame_v2_t>)
        {
            if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 100) != NDIlib_frame_type_video)
                return false;
            inspect(frame);
            NDIlib_recv_free_video_v2(receiver, &frame);
        }
        else
        {
            if (NDIlib_recv_capture_v3(receiver, nullptr, &frame, nullptr, 100) != NDIlib_frame_type_audio)
                return false;
            inspect(frame);
            NDIlib_recv_free_audio_v3(receiver, &frame);
        }
        return true;
    });
}

TEST(NdiSender, TakenNameFallsBackToNumberedNames)
{
    CNdiSender first("Sender fallback");
    CNdiSender second("Sender fallback");
    CNdiSender third("Sender fallback");
    EXPECT_EQ(first.GetRegisteredName(), "Sender fallback");
    EXPECT_EQ(second.GetRegisteredName(), "Sender fallback_1");
    EXPECT_EQ(third.GetRegisteredName(), "Sender fallback_2");
    EXPECT_EQ(second.GetName(), "Sender fallback");
}

// A name far beyond what NDI carries (a multiview named with a megabyte of text) is cut, at a
// character boundary, so that the source's full network name stays within 253 bytes; the
// sender keeps the name it was given, and taken names still fall back to numbered ones.
TEST(NdiSender, OverlongNameIsCutForTheNetworkOnly)
{
    std::string name = "L";
    while (name.size() < 1'000'000)
        name += "\xC3\xA9";  // é
    CNdiSender first(name);
    CNdiSender second(name);
    EXPECT_EQ(first.GetName(), name);
    const std::string cut = first.GetRegisteredName();
    EXPECT_LE(ndi_test::FullSourceName(cut).size(), 253u);
    EXPECT_GT(ndi_test::FullSourceName(cut).size(), 250u);
    EXPECT_EQ(name.compare(0, cut.size(), cut), 0) << "a start of the name";
    EXPECT_EQ(cut.size() % 2, 1u) << "no character split";
    const std::string numbered = second.GetRegisteredName();
    ASSERT_GE(numbered.size(), 2u);
    EXPECT_EQ(numbered.substr(numbered.size() - 2), "_1");
    EXPECT_LE(ndi_test::FullSourceName(numbered).size(), 253u);
    EXPECT_EQ(name.compare(0, numbered.size() - 2, numbered, 0, numbered.size() - 2), 0);
}

// An exit handler that would run when the process ends through exit(): its own exit code shows
// that handlers destroyed what other threads may still have been using.
[[noreturn]] void ExitHandlersRan()
{
    std::_Exit(7);
}

TEST(NdiSenderDeathTest, NoAcceptedNameEndsTheProcessWithoutExitHandlers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::unique_ptr<CNdiSender>> holders;
    for (int i = 0; i < 10; ++i)
        holders.push_back(std::make_unique<CNdiSender>("Sender busy"));
    ASSERT_EQ(holders.back()->GetRegisteredName(), "Sender busy_9");
    EXPECT_EXIT(
        {
            std::atexit(ExitHandlersRan);
            CNdiSender("Sender busy");
        },
        testing::ExitedWithCode(1), "");
    // The console line, checked in a child whose standard output is the pipe of a death test.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            CNdiSender("Sender busy");
        },
        testing::ExitedWithCode(1), "Could not create NDI source: Sender busy\n");
}

// Up to the 253 bytes of a full network name, names of any content are published as given.
TEST(NdiSender, NamesOfAnyContentUpToTheLimitArePublishedAsGiven)
{
    std::string japanese;
    for (int i = 0; i < 27; ++i)
        japanese += "\xE3\x83\x9E";  // 27 characters, 81 bytes
    const std::string longest(253 - ndi_test::FullSourceName("").size(), 'v');
    for (const std::string& name : {japanese, longest, std::string("two\nlines")})
    {
        CNdiSender sender(name);
        EXPECT_EQ(sender.GetRegisteredName(), name);
        Receiver receiver = Receive(name);
        EXPECT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_recv_get_no_connections(receiver.get()) == 1; }));
    }
}

TEST(NdiSender, ComposedPictureLeavesAsUyvyWithItsTimecode)
{
    constexpr int kWidth = 1920, kHeight = 1080;
    CNdiSender sender("Sender swap");
    Receiver receiver = Receive("Sender swap");
    ASSERT_TRUE(receiver);

    // Y0 Cb Y1 Cr pairs whose four bytes differ from row to row.
    std::vector<uint8_t> picture(kWidth * kHeight * 2);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(i * 7 + i / (kWidth * 2));

    bool checked = false;
    const bool received = SendUntilReceived<NDIlib_video_frame_v2_t>(
        receiver.get(),
        [&] {
            sender.SendVideo(picture.data(), static_cast<int>(picture.size()), kWidth, kHeight, 60000, 1001, 123456789,
                             NDIlib_frame_format_type_progressive, PixelFormatYuyv422, false);
        },
        [&](const NDIlib_video_frame_v2_t& frame) {
            EXPECT_EQ(frame.FourCC, NDIlib_FourCC_video_type_UYVY);
            EXPECT_EQ(frame.xres, kWidth);
            EXPECT_EQ(frame.yres, kHeight);
            EXPECT_EQ(frame.line_stride_in_bytes, 3840);
            EXPECT_FLOAT_EQ(frame.picture_aspect_ratio, 1.7777778f);
            EXPECT_EQ(frame.frame_rate_N, 60000);
            EXPECT_EQ(frame.frame_rate_D, 1001);
            EXPECT_EQ(frame.timecode, 123456789);
            size_t wrong = 0;
            for (size_t i = 0; i < picture.size(); i += 2)
                wrong += frame.p_data[i] != picture[i + 1] || frame.p_data[i + 1] != picture[i];
            EXPECT_EQ(wrong, 0u);
            checked = true;
        });
    EXPECT_TRUE(received);
    EXPECT_TRUE(checked);
}

TEST(NdiSender, CopiesAlternateBuffersAndSkipsMissingPictures)
{
    CNdiSender sender("Sender buffers");
    std::vector<uint8_t> picture(64 * 16 * 2, 77);
    const auto send = [&](const uint8_t* bytes) {
        sender.SendVideo(bytes, static_cast<int>(picture.size()), 64, 16, 30, 1, 0,
                         NDIlib_frame_format_type_progressive, PixelFormatUyvy422, false);
    };
    send(picture.data());
    const uint8_t* firstBuffer = sender.GetCurrentBuffer();
    send(picture.data());
    const uint8_t* secondBuffer = sender.GetCurrentBuffer();
    EXPECT_NE(firstBuffer, secondBuffer);
    EXPECT_EQ(sender.GetFrameCounter(), 2);
    send(nullptr);
    EXPECT_EQ(sender.GetFrameCounter(), 2);
    // A size too small for the rows is refused rather than read past its end.
    sender.SendVideo(picture.data(), 100, 64, 16, 30, 1, 0, NDIlib_frame_format_type_progressive, PixelFormatUyvy422,
                     false);
    EXPECT_EQ(sender.GetFrameCounter(), 2);
}

TEST(NdiSender, AudioChunksArriveWithTheirShapeAndTimecode)
{
    // Each shape has a stream of its own: the repeated sends of one would otherwise still be
    // queued when the next shape is captured.
    for (const int samples : {1600, 1470})
    {
        const std::string name = "Sender audio " + std::to_string(samples);
        CNdiSender sender(name);
        Receiver receiver = Receive(name);
        ASSERT_TRUE(receiver);
        std::vector<float> chunk(samples * 2);
        for (int i = 0; i < samples * 2; ++i)
            chunk[i] = static_cast<float>(i % 100) / 100.0f - (i >= samples ? 0.5f : 0.0f);
        bool same = false;
        EXPECT_TRUE(SendUntilReceived<NDIlib_audio_frame_v3_t>(
            receiver.get(), [&] { sender.SendAudio(chunk.data(), samples, 2, 48000, 42); },
            [&](const NDIlib_audio_frame_v3_t& frame) {
                EXPECT_EQ(frame.no_samples, samples);
                EXPECT_EQ(frame.no_channels, 2);
                EXPECT_EQ(frame.sample_rate, 48000);
                EXPECT_EQ(frame.timecode, 42);
                const int stride = frame.channel_stride_in_bytes ? frame.channel_stride_in_bytes : samples * 4;
                same = true;
                for (int c = 0; c < 2; ++c)
                    same = same && std::memcmp(frame.p_data + c * stride, chunk.data() + c * samples,
                                               sizeof(float) * samples) == 0;
            }));
        EXPECT_TRUE(same) << samples;
    }
}

}  // namespace
}  // namespace multiviewer
