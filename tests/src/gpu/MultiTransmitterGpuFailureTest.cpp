// The GPU compositor when the device fails it: every CUDA call of its life failing in turn, and
// layouts with fewer sources than tiles.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <tuple>
#include <vector>

#include "GpuCompositorFixture.h"
#include "LogLines.h"
#include "NdiReceiver.h"
#include "PipelineTestSupport.h"

namespace multiviewer::testing
{
namespace
{

constexpr Yuv kGrey{100, 128, 128};
constexpr Yuv kGreyArrives{99, 128, 128};
constexpr Yuv kBlack{0, 128, 128};

// The system's time, counting the compositor's ticks: it reads the wall clock once per tick,
// whether it can compose or not.
struct CountingWallClock : IWallClock
{
    int64_t NowTicks() override
    {
        ++reads;
        return SystemWallClock().NowTicks();
    }
    std::atomic<int> reads{0};
};

// Layout 4 with three sources, each overlay on: a source with name, tally, meters and the
// frame-rate box, a clock and an empty cell.
VevizerorSettings EveryOverlay()
{
    VevizerorSettings settings = GpuRecord("GPU failures", 4, k720p30, {"GPU failing source", "CLOCK 24h", ""});
    settings.Sources.resize(3);
    settings.Sources[0] = SourceSettings("GPU failing source", "", "", true, true, true);
    settings.ShowAnalytics = true;
    return settings;
}

// The sweep over the calls is split into shards that run side by side, each with its own time
// budget, in both stream modes.
constexpr int kShards = 10;

class GpuCompositorFailures : public GpuCompositorTest,
                              public ::testing::WithParamInterface<std::tuple<mvcuemu::StreamMode, int>>
{
protected:
    GpuCompositorFailures() : GpuCompositorTest(std::get<0>(GetParam())) {}

    // Builds the compositor, lets it run a tick and deletes it, which waits for the tick to end.
    void RunATick()
    {
        CFrameFeed& feed =
            Feed([](int, int capture, CNdiReceiver&) { return UyvyFrame(16, 8, kGrey, 0, 1000 + capture); });
        wallClock.reads = 0;
        CMultiTransmitterGpu& running = Start(EveryOverlay(), {.WallClock = &wallClock, .Capture = feed.Seam()});
        running.GetReceiver(0)->SetAudioLevels({0.5f, 0.25f});
        running.GetReceiver(0)->SetTally(true, false);
        ASSERT_TRUE(pipeline_test::WaitUntil([&] { return wallClock.reads >= 1; }));
        compositor.reset();
    }

    CountingWallClock wallClock;  // outlives every compositor of the test
};

TEST_P(GpuCompositorFailures, EachCudaCallFailingInTurnLeavesNoCrashAndNoLeak)
{
    const mvcuemu::LiveObjects before = mvcuemu::CountLiveObjects();
    mvcuemu::ClearFailures();
    RunATick();
    const long calls = mvcuemu::CallCount();
    ASSERT_GT(calls, 50);
    for (long call = 1 + std::get<1>(GetParam()); call <= calls; call += kShards)
    {
        SCOPED_TRACE("CUDA call " + std::to_string(call) + " of " + std::to_string(calls) + " fails");
        mvcuemu::ClearFailures();
        mvcuemu::FailCallNumber(call, cudaErrorMemoryAllocation);
        RunATick();
        EXPECT_EQ(mvcuemu::CountLiveObjects(), before) << mvcuemu::Describe(mvcuemu::CountLiveObjects());
    }
    mvcuemu::ClearFailures();
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, GpuCompositorFailures,
    ::testing::Combine(::testing::Values(mvcuemu::StreamMode::Immediate, mvcuemu::StreamMode::Deferred),
                       ::testing::Range(0, kShards)),
    [](const ::testing::TestParamInfo<std::tuple<mvcuemu::StreamMode, int>>& info) {
        return std::string(std::get<0>(info.param) == mvcuemu::StreamMode::Immediate ? "immediate" : "deferred") +
               "_shard" + std::to_string(std::get<1>(info.param));
    });

struct TileCountCase
{
    const char* name;
    int sources;  // entries of the record, one receiver each
    int composed;
};

class GpuTileCount : public GpuCompositorTest, public ::testing::WithParamInterface<TileCountCase>
{};

// Layout 4 has 16 tiles; a record with fewer sources has fewer receivers, and only that many
// tiles are composed (the rest stay black), said once in the log. With none there is no source
// stream at all, and the picture still goes out.
TEST_P(GpuTileCount, ComposesOneTilePerReceiver)
{
    const TileCountCase& tiles = GetParam();
    CLogLines log;
    VevizerorSettings settings = GpuRecord(std::string("GPU tiles ") + tiles.name, 4, k720p30, {});
    settings.Sources.resize(static_cast<size_t>(tiles.sources));
    CFrameFeed& feed = Feed([](int, int, CNdiReceiver&) { return UyvyFrame(16, 8, kGrey); });
    CMultiTransmitterGpu& running = Start(settings, {.Capture = feed.Seam()});
    EXPECT_EQ(running.GetComposedTileCount(), tiles.composed);
    OutputReceiver output(settings.Name);
    int pictures = 0;
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        for (int i = 0; i < 16; ++i)
        {
            const Yuv centre = PixelOf(frame, 320 * (i % 4) + 160, 180 * (i / 4) + 90);
            const Yuv expected = i < tiles.composed ? kGreyArrives : kBlack;
            EXPECT_EQ(centre, expected) << "tile " << i;
        }
        return ++pictures == 2;
    }));
    compositor.reset();
    EXPECT_EQ(log.LinesWith("composes " + std::to_string(tiles.composed) + " of its 16 tiles").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Records, GpuTileCount,
                         ::testing::Values(TileCountCase{"two sources", 2, 2}, TileCountCase{"no source", 0, 0}),
                         [](const ::testing::TestParamInfo<TileCountCase>& info) {
                             return std::to_string(info.param.sources) + "_sources";
                         });

}  // namespace
}  // namespace multiviewer::testing
