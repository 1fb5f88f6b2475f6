// The GPU compositor end to end: test-pattern sources in processes of their own, received in GPU
// mode into page-locked memory, composed on the emulated device and published on the network.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "GpuCompositorFixture.h"
#include "PipelineTestSupport.h"

namespace multiviewer::testing
{
namespace
{

using namespace std::chrono_literals;

// A solid-colour test source, small (the compositor stretches it) and slow, which every
// sanitizer keeps up with.
struct SolidSource
{
    SolidSource(const std::string& name, Yuv colour)
        : process("ndi-testsrc",
                  {"-n", name, "--width", "64", "--height", "36", "--fps", "10", "--pattern", "solid", "--color",
                   std::to_string(colour.y) + "," + std::to_string(colour.cb) + "," + std::to_string(colour.cr)}),
          fullName(process.WaitForLine("ready ", 30s).substr(6))
    {}
    ndi_test::ToolProcess process;
    std::string fullName;
};

TEST_F(GpuCompositorTest, FourSolidSourcesReachTheirTilesThroughTheColourRoundTrip)
{
    // Red is the documented case; the others arrive within a step or two of what was sent.
    const std::vector<Yuv> sent = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}};
    constexpr Yuv kRedArrives{80, 89, 240};
    std::vector<std::unique_ptr<SolidSource>> sources;
    std::vector<std::string> names;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        sources.push_back(std::make_unique<SolidSource>("GPU four " + std::to_string(i), sent[i]));
        ASSERT_FALSE(sources.back()->fullName.empty());
        names.push_back(sources.back()->fullName);
    }
    VevizerorSettings settings = GpuRecord("GPU four out", 2, k1080p30, names);
    Start(settings);
    OutputReceiver output(settings.Name);

    std::optional<std::string> lastProblem;
    const bool allFour = output.WaitForPicture(
        [&](const NDIlib_video_frame_v2_t& frame) {
            EXPECT_EQ(frame.xres, 1920);
            EXPECT_EQ(frame.yres, 1080);
            EXPECT_EQ(frame.FourCC, NDIlib_FourCC_video_type_UYVY);
            EXPECT_EQ(frame.line_stride_in_bytes, 1920 * 2) << "read back as packed rows";
            for (size_t i = 0; i < sent.size(); ++i)
            {
                const int left = 960 * static_cast<int>(i % 2), top = 540 * static_cast<int>(i / 2);
                // Below the source's eight rows of number blocks, stretched 15 times, and inside the
                // tile's ring.
                const int below = top + 8 * 15;
                const bool arrived = i == 0 ? AreaNear(frame, left + 2, below, left + 958, top + 538, kRedArrives)
                                            : AreaNear(frame, left + 2, below, left + 958, top + 538, sent[i], 2);
                if (!arrived)
                {
                    lastProblem = "tile " + std::to_string(i);
                    return false;
                }
            }
            return true;
        },
        60s);
    EXPECT_TRUE(allFour) << lastProblem.value_or("no picture");
}

TEST_F(GpuCompositorTest, AudioOnlyModeForwardsAudioAndSendsNoVideo)
{
    ndi_test::ToolProcess source("ndi-testsrc", {"-n", "GPU audio only", "--width", "64", "--height", "36", "--fps",
                                                 "10", "--pattern", "solid", "--audio"});
    const std::string name = source.WaitForLine("ready ", 30s).substr(6);
    ASSERT_FALSE(name.empty());
    VevizerorSettings settings = GpuRecord("GPU audio only out", 5, k720p30, {name});
    settings.NdiMode = 2;
    settings.AudioSource = name;
    CMultiTransmitterGpu& running = Start(settings);
    OutputReceiver output(settings.Name);
    int audioChunks = 0, pictures = 0;
    EXPECT_TRUE(pipeline_test::WaitUntil(
        [&] {
            output.CountNext(pictures, audioChunks);
            return audioChunks >= 5;
        },
        60s));
    EXPECT_EQ(pictures, 0);
    EXPECT_EQ(running.GetSentPictureCount(), 0);
}

}  // namespace
}  // namespace multiviewer::testing
