// Overlays end to end: a test source changes its tally and its audio level at known frames, and
// the compositor's network output must show each change within a few frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CompositorOutput.h"
#include "MultiTransmitter.h"
#include "OverlayColours.h"
#include "TestPattern.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;

// The output at the source's own rate: a picture then shows about one source frame, and the
// compositor does a third of the work of a 30 Hz output.
constexpr int k720p10 = 2;
constexpr int kFullCellLayout = 5;
// Source frames at which the test source changes. The source sends ten frames a second, which
// it keeps up under every sanitizer.
constexpr uint32_t kProgramFrom = 50;
constexpr uint32_t kLouderFrom = 70;
constexpr uint32_t kPreviewFrom = 90;
// How far the output may lag or lead the source's own pictures. On a quiet machine the changes
// show within a frame or two; the bound leaves room for sanitizers and a busy machine, where the
// synchroniser's audio falls behind the pictures. A sanitizer build on a busy machine may also
// compose only a picture every few seconds, so a change is late when a picture of a source frame
// kMaxLag after it comes before any picture that shows it.
constexpr int kMaxLag = 15;

Yuv AsYuv(const Colour3& colour)
{
    return {colour[0], colour[1], colour[2]};
}

// What one output picture shows of the overlays, with the source frame number it carries.
struct Observation
{
    uint32_t sourceFrame;
    Yuv ring;       // top edge of the single cell
    bool tallBar;   // the first meter bar reaches row 300 (level 0.75, 0 dBFS)
    bool shortBar;  // the first meter bar reaches row 650 (level 0.25, -40 dBFS)
};

bool BarAt(const NDIlib_video_frame_v2_t& frame, int y)
{
    // Bar 0 of a full 1280 x 720 cell: columns 10 to 19, green below three fifths of the scale.
    const Yuv green = AsYuv(AudioMeterGradientYCbCr[0]);
    for (int x = 12; x < 18; ++x)
        if (!(PixelOf(frame, x, y) == green))
            return false;
    return true;
}

// How a change at source frame `changedAt` showed: the first picture for which `holds` is true,
// in source frames after the change, and whether it came no later than the first picture of a
// source frame kMaxLag after the change.
struct Arrival
{
    int lag;
    bool inTime;
};

std::optional<Arrival> ArrivalOf(const std::vector<Observation>& seen, uint32_t changedAt,
                                 const std::function<bool(const Observation&)>& holds)
{
    std::optional<size_t> shown, lateFrom;
    for (size_t i = 0; i < seen.size(); ++i)
    {
        if (!shown && holds(seen[i]))
            shown = i;
        if (!lateFrom && seen[i].sourceFrame >= changedAt + kMaxLag)
            lateFrom = i;
    }
    if (!shown)
        return std::nullopt;
    return Arrival{static_cast<int>(seen[*shown].sourceFrame) - static_cast<int>(changedAt),
                   lateFrom && *shown <= *lateFrom};
}

TEST(CellOverlaysEndToEnd, TallyAndAudioLevelChangesShowWithinAFewFrames)
{
    const std::string tally = std::to_string(0) + "=off," + std::to_string(kProgramFrom) + "=program," +
                              std::to_string(kPreviewFrom) + "=preview";
    ndi_test::ToolProcess source("ndi-testsrc",
                                 {"-n", "E2E overlays", "--width", "1280", "--height", "720", "--fps", "10",
                                  "--pattern", "moving", "--audio", "--levels", "-40,-40", "--levels-then",
                                  std::to_string(kLouderFrom) + "=0,0", "--tally", tally});
    const std::string fullName = source.WaitForLine("ready ", 30s).substr(6);
    ASSERT_FALSE(fullName.empty());

    VevizerorSettings settings(kFullCellLayout);
    settings.Name = "E2E overlays out";
    settings.VevizerorResolution = k720p10;
    settings.NdiMode = 0;
    settings.NdiOutput = true;
    settings.Sources[0] = SourceSettings(fullName, "", "", true, false, true);
    CMultiTransmitter compositor(&settings, settings.Name);
    compositor.SetPreviewEnabled(false);  // only the network output is looked at
    compositor.Start();
    compositor.UpdateSettings(settings);
    OutputReceiver output(settings.Name);

    std::vector<Observation> seen;
    const bool reachedTheEnd = output.WaitForPicture(
        [&](const NDIlib_video_frame_v2_t& frame) {
            const auto number =
                ndi_pattern::ReadFrameNumber(frame.p_data, frame.xres, frame.yres, frame.line_stride_in_bytes, false);
            if (!number || frame.xres != 1280 || frame.yres != 720)
                return false;
            seen.push_back({*number, PixelOf(frame, 960, 0), BarAt(frame, 300), BarAt(frame, 650)});
            return *number > kPreviewFrom + kMaxLag;
        },
        60s);
    ASSERT_TRUE(reachedTheEnd) << seen.size() << " pictures seen";
    ASSERT_LT(seen.front().sourceFrame + kMaxLag, kProgramFrom) << "the output started too late to see a change";

    const auto idle = AsYuv(kIdleBorderColour), program = AsYuv(kProgramTallyColour),
               preview = AsYuv(kPreviewTallyColour);
    EXPECT_EQ(seen.front().ring, idle);
    // The quiet channel shows a short bar. A synchroniser that runs short of audio fills in
    // silence, so a bar may drop out for a picture now and then.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [](const Observation& o) { return o.shortBar && o.sourceFrame < kLouderFrom; }));

    const auto programShown = ArrivalOf(seen, kProgramFrom, [&](const Observation& o) { return o.ring == program; });
    const auto louderShown = ArrivalOf(seen, kLouderFrom, [](const Observation& o) { return o.tallBar; });
    const auto previewShown = ArrivalOf(seen, kPreviewFrom, [&](const Observation& o) { return o.ring == preview; });
    ASSERT_TRUE(programShown && louderShown && previewShown);
    std::printf("overlay lag in source frames over %zu pictures: program %d, audio level %d, preview %d\n", seen.size(),
                programShown->lag, louderShown->lag, previewShown->lag);
    for (const Arrival& shown : {*programShown, *louderShown, *previewShown})
    {
        EXPECT_GE(shown.lag, -kMaxLag);
        EXPECT_TRUE(shown.inTime) << shown.lag;
    }
    EXPECT_EQ(seen.back().ring, preview);
}

}  // namespace
}  // namespace multiviewer
