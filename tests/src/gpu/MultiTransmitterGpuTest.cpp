// What the GPU compositor puts in its picture, from frames handed in through the capture seam,
// checked in its network output: where its picture differs from the CPU compositor's, how it
// captures sources shared by tiles or changing size, and the timecode it sends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "GpuCompositorFixture.h"
#include "LogLines.h"
#include "NdiReceiver.h"

namespace multiviewer::testing
{
namespace
{

using namespace std::chrono_literals;

constexpr Yuv kGrey{100, 128, 128};
constexpr Yuv kWhite{255, 128, 128};
// Grey through the full-range round trip loses a step.
constexpr Yuv kGreyArrives{99, 128, 128};
constexpr Yuv kBlack{0, 128, 128};
constexpr Yuv kEmptyCellBlue{34, 200, 116};

VideoFrame Solid(Yuv colour)
{
    return UyvyFrame(16, 8, colour);
}

// The 720p layout-2 output that most cases use, tile 0 showing the seam's frames.
VevizerorSettings FourTiles(const std::string& name)
{
    return GpuRecord(name, 2, k720p30, {name + " a", name + " b", name + " c", name + " d"});
}

TEST_F(GpuCompositorTest, SourceIsStretchedOverItsWholeTileByNearestNeighbour)
{
    // Four grey columns; in layout 3 at 720p the third tile runs from column 853 to 1280, of which
    // the CPU's 16:9 fit leaves columns 853 and 1278 to 1279 without source.
    CFrameFeed& feed = Feed([](int, int, CNdiReceiver&) {
        VideoFrame frame = UyvyFrame(4, 2, kGrey);
        const uint8_t lumas[] = {50, 100, 150, 200};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                frame.Pixels[static_cast<size_t>(y * frame.LineStride + 2 * x + 1)] = lumas[x];
        return frame;
    });
    VevizerorSettings settings = GpuRecord("GPU stretch", 3, k720p30, {"", "", "GPU stretch c"});
    Start(settings, {.Capture = feed.Seam()});
    OutputReceiver output(settings.Name);

    const int left = 853, right = 1280;
    std::string columns;
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        // Every column between the tile's ring columns shows one of the source's four lumas, in
        // four runs of a quarter of the tile each: no column is blended.
        columns.clear();
        for (int x = left + 1; x < right - 1; ++x)
        {
            const Yuv pixel = PixelOf(frame, x, 120);
            // The source column whose centre is nearest to this column's centre.
            const int quarter = ((2 * (x - left) + 1) * 4) / (2 * (right - left));
            if (!Near(pixel, Yuv{static_cast<uint8_t>(50 * (quarter + 1)), 128, 128}, 1))
            {
                columns = "column " + std::to_string(x) + " has luma " + std::to_string(pixel.y);
                return false;
            }
        }
        return true;
    })) << columns;
}

struct TallyCase
{
    const char* name;
    bool onProgram;
    bool onPreview;
    Yuv ring;       // rows 0 and 1 of the tile
    Yuv secondRow;  // row 1: the ring's second pixel when the tally is active
};

class GpuTally : public GpuCompositorTest, public ::testing::WithParamInterface<TallyCase>
{};

// A tile's border in layout 2 is 1 pixel wide; an active tally is drawn 2 wide, in the GPU's own
// colours, and the corners are dark whatever the tally.
TEST_P(GpuTally, RingsAndCornersUseTheGpuColours)
{
    const TallyCase& tally = GetParam();
    CFrameFeed& feed = Feed([](int, int, CNdiReceiver&) { return Solid(kGrey); });
    VevizerorSettings settings = FourTiles(std::string("GPU tally ") + tally.name);
    settings.Sources[0].ShowTallyIndicator = true;
    CMultiTransmitterGpu& compositor = Start(settings, {.Capture = feed.Seam()});
    compositor.GetReceiver(0)->SetTally(tally.onProgram, tally.onPreview);
    OutputReceiver output(settings.Name);
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        return AreaNear(frame, 100, 0, 540, 1, tally.ring) && AreaNear(frame, 100, 1, 540, 2, tally.secondRow) &&
               AreaNear(frame, 100, 2, 540, 3, kGreyArrives) && PixelOf(frame, 0, 0).y == 18 &&
               PixelOf(frame, 639, 359).y == 18;
    }));
}

INSTANTIATE_TEST_SUITE_P(States, GpuTally,
                         ::testing::Values(TallyCase{"program", true, false, {66, 92, 254}, {66, 92, 254}},
                                           TallyCase{"preview", false, true, {178, 41, 18}, {178, 41, 18}},
                                           TallyCase{"program and preview", true, true, {66, 92, 254}, {66, 92, 254}},
                                           TallyCase{"idle", false, false, {18, 128, 128}, kGreyArrives}),
                         [](const ::testing::TestParamInfo<TallyCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(GpuCompositorTest, NameStripSpansTheTileWithTheNameCentred)
{
    CFrameFeed& feed = Feed([](int, int, CNdiReceiver&) { return Solid(kWhite); });
    VevizerorSettings settings = FourTiles("GPU name");
    settings.Sources[0].ShowSourceName = true;
    Start(settings, {.Capture = feed.Seam()});
    OutputReceiver output(settings.Name);

    // The box (15, 15, 15) at alpha 178/255 over white gives 87. The strip's 30 rows run from row
    // 330 to the tile's bottom; the tile's ring covers its last row.
    constexpr Yuv kBoxOverWhite{87, 128, 128};
    std::optional<std::pair<int, int>> text;
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        if (!AreaNear(frame, 2, 328, 638, 330, kWhite, 1) || !AreaNear(frame, 2, 330, 40, 359, kBoxOverWhite, 1) ||
            !AreaNear(frame, 600, 330, 638, 359, kBoxOverWhite, 1))
            return false;
        // The text: the columns of the strip brighter than the box.
        int first = 640, last = -1;
        for (int y = 330; y < 359; ++y)
            for (int x = 1; x < 639; ++x)
                if (PixelOf(frame, x, y).y > kBoxOverWhite.y + 40)
                {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        if (last < 0)
            return false;
        text = std::make_pair(first, last);
        return true;
    }));
    ASSERT_TRUE(text);
    EXPECT_NEAR((text->first + text->second) / 2.0, 320.0, 3.0)
        << "text from " << text->first << " to " << text->second;
}

// A fixed moment of the wall clock: 12:34:56 UTC on some day.
struct FixedWallClock : IWallClock
{
    int64_t NowTicks() override { return kMoment; }
    static constexpr int64_t kMoment = (int64_t{1'765'000'000} / 86400 * 86400 + 45296) * 10'000'000;
};

TEST_F(GpuCompositorTest, ClockIsAnOpaqueBlackBoxInTheTileCentreWithoutANameBox)
{
    CFrameFeed& feed = Feed([](int, int, CNdiReceiver&) { return Solid(kGrey); });
    VevizerorSettings settings = FourTiles("GPU clock");
    settings.Sources[0] = SourceSettings("CLOCK 24h", "", "", false, true, false);
    static FixedWallClock wallClock;  // outlives the compositor's thread
    Start(settings, {.WallClock = &wallClock, .Capture = feed.Seam()});
    OutputReceiver output(settings.Name);
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        // The box's rows around the tile's centre row: black with white digits; left and right of
        // it, and along the tile's bottom where a name strip would stand, the source.
        bool black = false, white = false;
        for (int x = 100; x < 540; ++x)
        {
            const Yuv pixel = PixelOf(frame, x, 180);
            black = black || pixel == kBlack;
            white = white || pixel.y >= 250;
        }
        return black && white && AreaNear(frame, 2, 170, 20, 190, kGreyArrives) &&
               AreaNear(frame, 620, 170, 638, 190, kGreyArrives) && AreaNear(frame, 2, 330, 638, 359, kGreyArrives);
    }));
}

struct MeterCase
{
    int layout;
    int lastBar;  // the last bar drawn; the next one is not
};

class GpuMeters : public GpuCompositorTest, public ::testing::WithParamInterface<MeterCase>
{};

// Forty channels at full level: bars that would reach the tile's right edge are dropped whole, at
// most 32 are drawn, and the channel numbers under them are cut to their bar's columns.
TEST_P(GpuMeters, BarsStopBeforeTheTileEdgeAndAtThirtyTwo)
{
    const MeterCase& meters = GetParam();
    CFrameFeed& feed = Feed([](int, int, CNdiReceiver&) { return Solid(kGrey); });
    VevizerorSettings settings =
        GpuRecord("GPU meters " + std::to_string(meters.layout), meters.layout, k720p30, {"GPU meters source"});
    settings.Sources[0].ShowAudioMeter = true;
    CMultiTransmitterGpu& compositor = Start(settings, {.Capture = feed.Seam()});
    compositor.GetReceiver(0)->SetAudioLevels(std::vector<float>(40, 1.0f));

    const VevizerorLayout& layout = compositor.GetLayout();
    const Rectangle& tile = layout.GetTiles()[0];
    const int v = layout.GetMeterBarWidth(tile), b = layout.GetBorderWidth(tile);
    const auto barX = [&](int k) { return (tile.x1 + v * (2 * k + 1) + b) & ~1; };
    const int width = v & ~1;
    const int foot = tile.y2 - v - b - 32;  // the row below a bar's lit part
    // Five rows above the foot a bar shows the scale's bottom colour, (46, 233, 0).
    constexpr uint8_t kScaleBottomLuma = 170;
    OutputReceiver output(settings.Name);
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        const auto lit = [&](int k) {
            return std::abs(PixelOf(frame, barX(k) + width / 2, foot - 5).y - kScaleBottomLuma) <= 1;
        };
        if (!lit(0) || !lit(meters.lastBar) || lit(meters.lastBar + 1))
            return false;
        // Between two bars, the rows of the channel numbers show the source.
        for (int k = 0; k < meters.lastBar; ++k)
            if (!AreaNear(frame, barX(k) + width + 2, foot, barX(k + 1) - 1, foot + 11, kGreyArrives))
                return false;
        // Where the next bar would stand, up to the tile's ring, the source's luma.
        for (int y = foot - 40; y < foot; ++y)
            for (int x = barX(meters.lastBar + 1); x < std::min(barX(meters.lastBar + 1) + width, tile.x2 - 1); ++x)
                if (PixelOf(frame, x, y).y != kGreyArrives.y)
                    return false;
        return true;
    }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, GpuMeters,
                         ::testing::Values(MeterCase{2, 30},  // a 640-wide tile
                                           MeterCase{5, 31}   // the full 1280 columns
                                           ),
                         [](const ::testing::TestParamInfo<MeterCase>& info) {
                             return "layout" + std::to_string(info.param.layout);
                         });

struct SharedCase
{
    const char* name;
    std::vector<std::string> sources;
    int capturedCell;  // the one cell whose receiver is asked for frames
};

class GpuSharedSource : public GpuCompositorTest, public ::testing::WithParamInterface<SharedCase>
{};

// Tiles that show one name share one upload: only the first tile's receiver is captured, so
// every tile of the name shows the same picture, even when the source changes size between
// two captures.
TEST_P(GpuSharedSource, IsCapturedOncePerTick)
{
    const SharedCase& shared = GetParam();
    CFrameFeed& feed = Feed([](int, int capture, CNdiReceiver& receiver) {
        if (!receiver.GetName().empty())
            return capture % 2 == 0 ? UyvyFrame(32, 18, kGrey) : UyvyFrame(64, 36, kWhite);
        VideoFrame frame;
        receiver.GetVideoFrame(frame, NDIlib_frame_format_type_progressive);
        return frame;
    });
    VevizerorSettings settings = GpuRecord(std::string("GPU shared ") + shared.name, 2, k720p30, shared.sources);
    Start(settings, {.Capture = feed.Seam()});
    OutputReceiver output(settings.Name);
    int pictures = 0;
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        const Yuv first = PixelOf(frame, 320, 180);
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(PixelOf(frame, 320 + 640 * (i % 2), 180 + 360 * (i / 2)), first) << "tile " << i;
        if (shared.sources.empty())
        {
            EXPECT_TRUE(Near(first, kEmptyCellBlue, 2)) << int{first.y} << " " << int{first.cb} << " " << int{first.cr};
        }
        return ++pictures == 4;
    }));
    const std::vector<int> captures = feed.Captures();
    ASSERT_GT(captures.size(), static_cast<size_t>(shared.capturedCell));
    for (size_t cell = 0; cell < captures.size(); ++cell)
        EXPECT_EQ(captures[cell] > 0, static_cast<int>(cell) == shared.capturedCell) << "cell " << cell;
}

INSTANTIATE_TEST_SUITE_P(
    Names, GpuSharedSource,
    ::testing::Values(SharedCase{"one source in every tile", {"GPU one", "GPU one", "GPU one", "GPU one"}, 0},
                      SharedCase{"every tile empty", {}, 0}),
    [](const ::testing::TestParamInfo<SharedCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The sent picture carries the capture time of the reference source's frame (0 until a frame
// with one arrives); each picture must show the frame of its own tick.
class GpuFrameTiming : public GpuCompositorTest, public ::testing::WithParamInterface<mvcuemu::StreamMode>
{
protected:
    GpuFrameTiming() : GpuCompositorTest(GetParam()) {}
};

TEST_P(GpuFrameTiming, EachPictureShowsItsTicksFrameAtItsSizeWithItsTimecode)
{
    // Untimed frames until the output has shown one, then timed frames half as large again, of
    // another colour, each carrying the number of its capture. The source grows between two
    // captures as a 720p source becoming 1080p would; small frames keep the sanitizer builds from
    // spending each tick on making and converting pixels that show nothing more.
    constexpr int64_t kFirstTime = 1'000'000;
    auto timedFrom = std::make_shared<std::atomic<int>>(-1);
    CFrameFeed& feed = Feed([timedFrom](int, int capture, CNdiReceiver&) {
        if (*timedFrom < 0 || capture < *timedFrom)
            return UyvyFrame(64, 36, kGrey);
        return UyvyFrame(96, 54, kWhite, 0, kFirstTime + capture);
    });
    VevizerorSettings settings = GpuRecord("GPU timing", 5, k720p30, {"GPU timing source"});
    CMultiTransmitterGpu& compositor = Start(settings, {.Capture = feed.Seam()});
    compositor.SetPreviewEnabled(true);
    OutputReceiver output(settings.Name);
    int timedPictures = 0;
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        const bool timed = frame.timecode != 0;
        EXPECT_TRUE(AreaNear(frame, 1, 1, 1279, 719, timed ? kWhite : kGreyArrives))
            << "timecode " << frame.timecode << " shows luma " << int{PixelOf(frame, 640, 360).y};
        if (!timed && *timedFrom < 0)
            *timedFrom = feed.Captures().at(0) + 1;
        if (timed)
        {
            EXPECT_GE(frame.timecode, kFirstTime + *timedFrom);
        }
        return timed && ++timedPictures == 3;
    }));
    bool empty = false;
    compositor.GetPreviewQueue().TryPop(empty);
    EXPECT_TRUE(empty) << "the GUI reads the texture; there is no preview";
}

INSTANTIATE_TEST_SUITE_P(Streams, GpuFrameTiming,
                         ::testing::Values(mvcuemu::StreamMode::Immediate, mvcuemu::StreamMode::Deferred),
                         [](const ::testing::TestParamInfo<mvcuemu::StreamMode>& info) {
                             return info.param == mvcuemu::StreamMode::Immediate ? "immediate" : "deferred";
                         });

struct RowsCase
{
    const char* name;
    int sourceStride;       // bytes between the source frame's rows; 0 for packed
    size_t pitchAlignment;  // of the device's pitched pictures
    bool shown;             // the source reaches its tile
};

class GpuRows : public GpuCompositorTest, public ::testing::WithParamInterface<RowsCase>
{};

// Rows are read and written at their real distances: a source whose rows carry padding (filled
// with another colour here) is uploaded as packed rows, a device picture whose rows are padded is
// converted and read back row by row, and a source whose rows are shorter than its width is
// refused, with one warning, leaving its tile as it was.
TEST_P(GpuRows, AreReadAtTheirRealDistance)
{
    const RowsCase& rows = GetParam();
    mvcuemu::SetPitchAlignment(rows.pitchAlignment);
    CLogLines log;
    CFrameFeed& feed = Feed([rows](int cell, int, CNdiReceiver&) {
        if (cell != 0)
            return Solid(kGrey);
        const int stride = rows.sourceStride > 0 ? rows.sourceStride : 32;
        VideoFrame frame = UyvyFrame(16, 8, kWhite, stride);
        // The padding after each row's pixels.
        for (int y = 0; y < 8; ++y)
            for (int x = 32; x < stride; ++x)
                frame.Pixels[static_cast<size_t>(y * stride + x)] = x % 2 == 0 ? 0 : 16;
        return frame;
    });
    CMultiTransmitterGpu& running = Start(FourTiles(std::string("GPU rows ") + rows.name), {.Capture = feed.Seam()});
    OutputReceiver output(live->Name);
    int pictures = 0;
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        const bool tile0 =
            rows.shown ? AreaNear(frame, 2, 1, 638, 359, kWhite) : AreaNear(frame, 2, 1, 638, 359, kBlack);
        return tile0 && AreaNear(frame, 642, 1, 1278, 359, kGreyArrives) &&
               AreaNear(frame, 2, 361, 638, 719, kGreyArrives) && ++pictures == 2;
    }));
    compositor.reset();
    EXPECT_EQ(log.LinesWith("refuses a 16x8 frame with rows").size(), rows.shown ? 0u : 1u);
    (void)running;
}

INSTANTIATE_TEST_SUITE_P(Strides, GpuRows,
                         ::testing::Values(RowsCase{"packed", 0, 512, true},
                                           RowsCase{"padded source rows", 48, 512, true},
                                           RowsCase{"padded picture rows", 0, 4096, true},
                                           RowsCase{"short source rows", 30, 512, false}),
                         [](const ::testing::TestParamInfo<RowsCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

struct UnusableCase
{
    const char* name;
    int width;
    int stride;  // bytes between rows; 0 for packed
    const char* warning;
};

class GpuUnusableSource : public GpuCompositorTest, public ::testing::WithParamInterface<UnusableCase>
{};

// A source that turns unusable after good pictures shows black from then on, as its cell does on
// the CPU, not its last good picture as if it were live; the one warning says why.
TEST_P(GpuUnusableSource, ShowsBlackInsteadOfItsLastGoodPicture)
{
    const UnusableCase& c = GetParam();
    CLogLines log;
    auto unusableFrom = std::make_shared<std::atomic<int>>(INT_MAX);
    CFrameFeed& feed = Feed([c, unusableFrom](int cell, int capture, CNdiReceiver&) {
        if (cell != 0)
            return Solid(kGrey);
        return capture < *unusableFrom ? Solid(kWhite) : UyvyFrame(c.width, 8, kWhite, c.stride);
    });
    CMultiTransmitterGpu& running =
        Start(FourTiles(std::string("GPU unusable ") + c.name), {.Capture = feed.Seam()});
    OutputReceiver output(live->Name);
    EXPECT_TRUE(output.WaitForPicture([&](const NDIlib_video_frame_v2_t& frame) {
        if (*unusableFrom == INT_MAX)
        {
            if (AreaNear(frame, 2, 1, 638, 359, kWhite))
                *unusableFrom = feed.Captures().at(0) + 1;
            return false;
        }
        return AreaNear(frame, 2, 1, 638, 359, kBlack) && AreaNear(frame, 642, 1, 1278, 359, kGreyArrives);
    }));
    compositor.reset();
    EXPECT_EQ(log.LinesWith(c.warning).size(), 1u);
    (void)running;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, GpuUnusableSource,
    ::testing::Values(UnusableCase{"one pixel wide", 1, 0, "refuses a 1x8 frame: too small to show"},
                      UnusableCase{"rows shorter than its width", 16, 30,
                                   "refuses a 16x8 frame with rows 30 bytes apart, shorter than its width"}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace
}  // namespace multiviewer::testing
