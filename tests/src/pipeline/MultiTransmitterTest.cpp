// The CPU compositor end to end: test-pattern sources in separate processes, a compositor built
// from a settings record, and its network output received and checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CompositorOutput.h"
#include "MultiTransmitter.h"
#include "NDIlib.h"
#include "NdiReceiver.h"
#include "NdiTestSupport.h"
#include "PipelineTestSupport.h"
#include "TestPattern.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;
using pipeline_test::WaitUntil;

constexpr int k720p30 = 5;

constexpr Yuv kRed{81, 90, 240};
constexpr Yuv kGreen{145, 54, 34};
constexpr Yuv kBlue{41, 240, 110};
constexpr Yuv kYellow{210, 16, 146};
constexpr Yuv kBlack{0, 128, 128};
constexpr Yuv kEmptyCellBlue{34, 200, 116};
// The one-pixel ring every cell gets while its tally is idle.
constexpr Yuv kIdleRing{18, 128, 128};

// One solid-colour test source in a process of its own; its full name once it is published.
// Ten pictures a second are plenty for a still colour; every picture crosses a socket and is
// received by the compositor, which is costly under the sanitizers.
struct SolidSource
{
    SolidSource(const std::string& name, Yuv colour, int width = 1280, int height = 720, const char* pattern = "solid",
                bool audio = false, int fps = 10)
    {
        std::vector<std::string> arguments{
            "-n",        name,
            "--width",   std::to_string(width),
            "--height",  std::to_string(height),
            "--fps",     std::to_string(fps),
            "--pattern", pattern,
            "--color",   std::to_string(colour.y) + "," + std::to_string(colour.cb) + "," + std::to_string(colour.cr)};
        if (audio)
            arguments.push_back("--audio");
        process = std::make_unique<ndi_test::ToolProcess>("ndi-testsrc", arguments);
        fullName = process->WaitForLine("ready ", 30s).substr(6);
    }
    std::unique_ptr<ndi_test::ToolProcess> process;
    std::string fullName;
};

VevizerorSettings Record(const std::string& name, int layout, int resolution, std::vector<std::string> sources)
{
    VevizerorSettings settings(layout);
    settings.Name = name;
    settings.VevizerorResolution = resolution;
    settings.NdiMode = 0;
    settings.NdiOutput = true;
    for (size_t i = 0; i < sources.size(); ++i)
        settings.Sources[i].SourceName = sources[i];
    return settings;
}

// A compositor as the application runs it: constructed, started, then given its settings. Its
// window preview is left off unless asked for; the tests of the network output do not look at it.
std::unique_ptr<CMultiTransmitter> StartCompositor(VevizerorSettings& settings, MultiTransmitterSeams seams = {},
                                                   bool preview = false)
{
    auto compositor = std::make_unique<CMultiTransmitter>(&settings, settings.Name, std::move(seams));
    compositor->SetPreviewEnabled(preview);
    compositor->Start();
    compositor->UpdateSettings(settings);
    return compositor;
}

// Whether every pixel of the rectangle (right and bottom exclusive) has the colour.
bool AreaIs(const NDIlib_video_frame_v2_t& frame, int left, int top, int right, int bottom, Yuv colour)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (!(PixelOf(frame, x, y) == colour))
                return false;
    return true;
}

// Whether every pixel of a cell inside its idle ring has the colour: the ring's columns carry
// the ring's chroma into the pixel pairs they belong to.
bool InsideRingIs(const NDIlib_video_frame_v2_t& frame, int left, int top, int right, int bottom, Yuv colour)
{
    return AreaIs(frame, left + 2, top + 1, right - 2, bottom - 1, colour);
}

TEST(MultiTransmitterEndToEnd, FourSolidSourcesFillTheirCellsExactly)
{
    const Yuv colours[] = {kRed, kGreen, kBlue, kYellow};
    std::vector<std::unique_ptr<SolidSource>> sources;
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
    {
        sources.push_back(std::make_unique<SolidSource>("E2E four " + std::to_string(i), colours[i]));
        ASSERT_FALSE(sources.back()->fullName.empty());
        names.push_back(sources.back()->fullName);
    }
    VevizerorSettings settings = Record("E2E four out", 2, k720p30, names);
    auto compositor = StartCompositor(settings);
    OutputReceiver output("E2E four out");

    std::optional<std::string> lastProblem;
    const bool allFour = output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        if (frame.xres != 1280 || frame.yres != 720 || frame.FourCC != NDIlib_FourCC_video_type_UYVY)
            return false;
        // Below the number blocks along each source's top edge, every pixel of each cell.
        for (int i = 0; i < 4; ++i)
        {
            const int left = 640 * (i % 2), top = 360 * (i / 2);
            if (!InsideRingIs(frame, left, top + 8, left + 640, top + 360, colours[i]))
            {
                lastProblem = "cell " + std::to_string(i);
                return false;
            }
        }
        // The output carries the capture time of its reference source, a recent moment.
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        EXPECT_NEAR(static_cast<double>(frame.timecode) / 1e7, static_cast<double>(now), 60.0);
        return true;
    });
    EXPECT_TRUE(allFour) << lastProblem.value_or("no picture");
    EXPECT_EQ(compositor->GetComposeThreadCount(), 1);
}

TEST(MultiTransmitterEndToEnd, EmptyCellIsDarkBlueAndOfflineSourceBlack)
{
    SolidSource source("E2E mixed", kGreen);
    ASSERT_FALSE(source.fullName.empty());
    VevizerorSettings settings =
        Record("E2E mixed out", 2, k720p30, {source.fullName, "", ndi_test::FullSourceName("E2E nobody")});
    auto compositor = StartCompositor(settings);
    OutputReceiver output("E2E mixed out");
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        return frame.xres == 1280 && InsideRingIs(frame, 0, 8, 640, 360, kGreen) &&
               InsideRingIs(frame, 640, 0, 1280, 360, kEmptyCellBlue) &&
               InsideRingIs(frame, 0, 360, 640, 720, kBlack) &&
               InsideRingIs(frame, 640, 360, 1280, 720, kEmptyCellBlue);
    }));
}

TEST(MultiTransmitterEndToEnd, SixteenByNineFitLeavesBlackColumnsIn720p)
{
    SolidSource source("E2E fit", kRed, 1280, 720);
    ASSERT_FALSE(source.fullName.empty());
    // Layout 3 at 720p: the third cell runs from column 853 to 1280; the source fills 424
    // columns from 854 and the cell's ring, which starts at the cell's first whole pixel pair,
    // runs over columns 854 and 1279. The first cell's source fills columns 0 to 423 and its
    // ring stands on columns 0 and 425; the second cell's ring ends at column 851.
    VevizerorSettings settings = Record("E2E fit out", 3, k720p30, {"", "", source.fullName});
    auto compositor = StartCompositor(settings);
    OutputReceiver output("E2E fit out");
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        return frame.xres == 1280 && InsideRingIs(frame, 854, 8, 1280, 240, kRed) &&
               AreaIs(frame, 852, 0, 854, 240, kBlack) && PixelOf(frame, 854, 100) == kIdleRing &&
               PixelOf(frame, 1279, 100) == kIdleRing && InsideRingIs(frame, 0, 0, 424, 240, kEmptyCellBlue) &&
               PixelOf(frame, 424, 100).y == kBlack.y && PixelOf(frame, 425, 100) == kIdleRing;
    }));
}

TEST(MultiTransmitterEndToEnd, OutputFollowsTheSourceFrameByFrame)
{
    // At the output's own rate, so that a few consecutive output pictures see the number change.
    SolidSource source("E2E numbers", kBlue, 1280, 720, "moving", false, 30);
    ASSERT_FALSE(source.fullName.empty());
    VevizerorSettings settings = Record("E2E numbers out", 5, k720p30, {source.fullName});
    auto compositor = StartCompositor(settings);
    OutputReceiver output("E2E numbers out");
    // The full-size cell shows the source one to one, so its frame number can be read back.
    // Pictures are taken until the number has moved on: on a busy machine several output
    // pictures in a row may show the same source frame.
    std::vector<uint32_t> numbers;
    EXPECT_TRUE(output.WaitForPicture(
        [&](const NDIlib_video_frame_v2_t& frame) {
            // Until the source connects the cell shows its black placeholder.
            if (frame.xres != 1280 || PixelOf(frame, 640, 360) == kBlack)
                return false;
            const auto number =
                ndi_pattern::ReadFrameNumber(frame.p_data, frame.xres, frame.yres, frame.line_stride_in_bytes, false);
            if (number)
                numbers.push_back(*number);
            return numbers.size() >= 5 && numbers.back() != numbers.front();
        },
        120s));
    ASSERT_GE(numbers.size(), 5u);
    for (size_t i = 1; i < numbers.size(); ++i)
        EXPECT_GE(numbers[i], numbers[i - 1]) << i;
    EXPECT_GT(numbers.back(), numbers.front());
}

TEST(MultiTransmitterEndToEnd, TimecodeStaysZeroWithoutTimedFrames)
{
    VevizerorSettings settings = Record("E2E untimed out", 2, k720p30, {"", "CLOCK 24h"});
    auto compositor = StartCompositor(settings);
    OutputReceiver output("E2E untimed out");
    int frames = 0;
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        EXPECT_EQ(frame.timecode, 0);
        return ++frames == 3;
    }));
}

TEST(MultiTransmitterEndToEnd, AudioOnlyModeSendsAudioAndNoVideo)
{
    SolidSource source("E2E audio", kRed, 320, 180, "solid", true);
    ASSERT_FALSE(source.fullName.empty());
    VevizerorSettings settings = Record("E2E audio out", 5, k720p30, {source.fullName});
    settings.NdiMode = 2;
    settings.AudioSource = source.fullName;
    auto compositor = StartCompositor(settings);
    OutputReceiver output("E2E audio out");

    int audioChunks = 0, videoFrames = 0;
    EXPECT_TRUE(WaitUntil([&] {
        output.CountNext(videoFrames, audioChunks);
        return audioChunks >= 20;
    }));
    EXPECT_EQ(videoFrames, 0);
    // The same audio source on the next settings call keeps its receiver, so the sound runs on.
    const CNdiReceiver* audioReceiver = compositor->GetAudioSourceReceiver();
    compositor->UpdateSettings(settings);
    EXPECT_EQ(compositor->GetAudioSourceReceiver(), audioReceiver);
    settings.AudioSource.clear();
    compositor->UpdateSettings(settings);
    EXPECT_EQ(compositor->GetAudioSourceReceiver(), nullptr);
}

TEST(MultiTransmitterEndToEnd, SecondOutputOfTheSameNameIsNumbered)
{
    VevizerorSettings first = Record("E2E twin", 5, k720p30, {""});
    VevizerorSettings second = first;
    auto one = StartCompositor(first);
    auto two = StartCompositor(second);
    EXPECT_EQ(one->GetNdiSenderName(), "E2E twin");
    EXPECT_EQ(two->GetNdiSenderName(), "E2E twin_1");
    second.NdiOutput = false;
    two->UpdateSettings(second);
    EXPECT_FALSE(two->HasNdiSender());
}

TEST(MultiTransmitterCells, EachCellStoresItsSourcesAudioChannelCount)
{
    VevizerorSettings settings = Record("E2E channels", 2, k720p30, {"", "", "", ""});
    settings.NdiOutput = false;
    auto compositor = StartCompositor(settings);
    const std::vector<int32_t> channels{2, 0, 8, 1};
    for (size_t i = 0; i < channels.size(); ++i)
        compositor->GetReceiver(static_cast<int>(i))->SetAudioLevels(std::vector<float>(channels[i], 0.5f));

    const auto stored = [&] {
        auto lock = compositor->LockSettings();
        std::vector<int32_t> counts;
        for (size_t i = 0; i < channels.size(); ++i)
            counts.push_back(settings.Sources[i].AudioChannelCount);
        return counts;
    };
    EXPECT_TRUE(WaitUntil([&] { return stored() == channels; }));
}

TEST(MultiTransmitterPreview, HoldsAtMostThreeImagesMatchingTheFormula)
{
    CRunawayClock clock;
    std::atomic<int> captures{0};
    std::atomic<bool> held{true};
    std::atomic<bool> waiting{false};
    MultiTransmitterSeams seams;
    seams.Clock = &clock;
    // After twenty ticks the transmit thread waits in its next capture until released, so the
    // preview thread can work through every picture made so far.
    seams.Capture = [&](int, CNdiReceiver& receiver, VideoFrame& frame) {
        if (++captures > 2 * 20)
        {
            waiting = true;
            while (held)
                std::this_thread::sleep_for(1ms);
        }
        receiver.GetVideoFrame(frame, NDIlib_frame_format_type_progressive);
    };
    VevizerorSettings settings = Record("E2E preview", 2, k720p30, {"", "CLOCK 12h"});
    settings.NdiOutput = false;
    auto compositor = StartCompositor(settings, seams, true);
    // Released before the compositor goes however the test ends, so a failed wait ends the test
    // instead of leaving the transmit thread held while the compositor joins it.
    const struct Release
    {
        std::atomic<bool>& held;
        ~Release() { held = false; }
    } release{held};

    std::vector<VideoFrame> images;
    const auto popAll = [&] {
        for (bool empty = false;;)
        {
            VideoFrame frame = compositor->GetPreviewQueue().TryPop(empty);
            if (empty)
                return images.size();
            images.push_back(frame);
        }
    };
    ASSERT_TRUE(WaitUntil([&] { return waiting && compositor->GetPreviewBacklog() == 0; }, 120s));
    EXPECT_EQ(popAll(), 3u);
    for (VideoFrame& frame : images)
    {
        ASSERT_EQ(frame.Width, 1280);
        ASSERT_EQ(frame.Height, 720);
        // The empty cell's dark blue and the clock's black, in BT.601 video range.
        const auto bgraAt = [&](int x, int y) { return frame.Pixels.get() + (y * 1280 + x) * 4; };
        const auto expect = [](const uint8_t* pixel, Yuv c) {
            const double luma = 1.164 * (c.y - 16), cb = c.cb - 128, cr = c.cr - 128;
            const double rgb[3] = {luma + 1.596 * cr, luma - 0.813 * cr - 0.391 * cb, luma + 2.018 * cb};
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(pixel[2 - i], std::clamp(rgb[i], 0.0, 255.0), 1.5) << i;
            EXPECT_EQ(pixel[3], 255);
        };
        expect(bgraAt(300, 200), kEmptyCellBlue);
        expect(bgraAt(1000, 200), kBlack);
    }

    // Deleting a running compositor returns once its threads end; the popped images stay valid.
    held = false;
    const auto start = std::chrono::steady_clock::now();
    compositor.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(images[0].Pixels[3], 255);
    for (VideoFrame& frame : images)
        FreeComposedFrame(frame);
}

// Memory lent from the heap, remembering what it lent.
class CCountingPictureMemory : public IPictureMemory
{
public:
    std::shared_ptr<uint8_t[]> Lend(size_t bytes) override
    {
        std::shared_ptr<uint8_t[]> memory(new uint8_t[bytes]);
        std::lock_guard lock(m_mutex);
        m_lent.push_back(memory.get());
        return memory;
    }
    bool Lent(const uint8_t* bytes)
    {
        std::lock_guard lock(m_mutex);
        return std::find(m_lent.begin(), m_lent.end(), bytes) != m_lent.end();
    }

private:
    std::mutex m_mutex;
    std::vector<const uint8_t*> m_lent;
};

TEST(MultiTransmitterPreview, MadeAtTheSizeShownInTheMemoryLent)
{
    CRunawayClock clock;
    MultiTransmitterSeams seams;
    seams.Clock = &clock;
    VevizerorSettings settings = Record("E2E shown size", 2, k720p30, {"", "CLOCK 12h"});
    settings.NdiOutput = false;
    CMultiTransmitter compositor(&settings, settings.Name, seams);
    auto memory = std::make_shared<CCountingPictureMemory>();
    // A quarter of the output each way, the width rounded up to whole pixel pairs.
    compositor.SetPreviewSize(319, 180);
    compositor.SetPreviewMemory(memory);
    compositor.Start();

    VideoFrame frame;
    ASSERT_TRUE(WaitUntil([&] {
        bool empty = false;
        frame = compositor.GetPreviewQueue().TryPop(empty);
        return !empty;
    }));
    EXPECT_EQ(frame.Width, 320);
    EXPECT_EQ(frame.Height, 180);
    EXPECT_EQ(frame.LineStride, 320 * 4);
    EXPECT_TRUE(memory->Lent(frame.Pixels.get()));
    // The empty cell's dark blue and the clock's black, averaged over whole areas of one colour.
    const auto expect = [&](int x, int y, Yuv c) {
        const uint8_t* pixel = frame.Pixels.get() + (y * 320 + x) * 4;
        const double luma = 1.164 * (c.y - 16), cb = c.cb - 128, cr = c.cr - 128;
        const double rgb[3] = {luma + 1.596 * cr, luma - 0.813 * cr - 0.391 * cb, luma + 2.018 * cb};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pixel[2 - i], std::clamp(rgb[i], 0.0, 255.0), 1.5) << x << "," << y << " channel " << i;
        EXPECT_EQ(pixel[3], 255);
    };
    expect(75, 50, kEmptyCellBlue);
    expect(250, 50, kBlack);
    FreeComposedFrame(frame);
}

TEST(MultiTransmitterPreview, SwitchedOffFreesEveryPicture)
{
    CRunawayClock clock;
    std::atomic<int> captures{0};
    MultiTransmitterSeams seams;
    seams.Clock = &clock;
    seams.Capture = [&](int, CNdiReceiver& receiver, VideoFrame& frame) {
        receiver.GetVideoFrame(frame, NDIlib_frame_format_type_progressive);
        ++captures;
    };
    VevizerorSettings settings = Record("E2E no preview", 5, k720p30, {""});
    settings.NdiOutput = false;
    CMultiTransmitter compositor(&settings, settings.Name, seams);
    compositor.SetPreviewEnabled(false);
    compositor.Start();
    ASSERT_TRUE(WaitUntil([&] { return captures >= 50; }));
    bool empty = false;
    compositor.GetPreviewQueue().TryPop(empty);
    EXPECT_TRUE(empty);
}

}  // namespace
}  // namespace multiviewer
