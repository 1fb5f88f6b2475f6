// Overlays end to end: a test source changes its tally and its audio level at known frames, and
// the compositor's network output must show each change within a few source frames, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CompositorOutput.h"
#include "MultiTransmitter.h"
#include "OverlayColours.h"
#include "TempFolder.h"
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
// Frames after the last change that the output must reach, so that every change had its time.
constexpr uint32_t kSettleFrames = 15;
// How many source frames a change may take to show. On a quiet machine each shows within a frame
// or two. Counted in the source's own frames, the bounds do not stretch with the time a busy
// machine takes; they leave room for a sanitizer's slower threads (seen: tally up to 7 frames
// late at a load of 100). The meter may be a second late.
constexpr uint32_t kMaxTallyLag = 20;
constexpr uint32_t kMaxMeterLag = 10;
// A level change is due only once the audio before it has played. A source that a busy machine
// held back sends its frames in a burst: the newest picture shows at once, while the frame
// synchroniser keeps the burst's last half second of audio (five frames) and plays it out in
// time, so from then on the audio trails the pictures by as much as the burst brought, up to
// that half second.
constexpr uint32_t kMaxAudioBacklog = 5;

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

// The index of the first picture for which `holds` is true; none when no picture shows it.
std::optional<size_t> FirstShowing(const std::vector<Observation>& seen,
                                   const std::function<bool(const Observation&)>& holds)
{
    const auto found = std::find_if(seen.begin(), seen.end(), holds);
    return found == seen.end() ? std::nullopt : std::optional<size_t>(size_t(found - seen.begin()));
}

// Whether a change made at source frame `changedAt` and first shown by picture `shown` came late:
// a picture of a source frame maxLag or more after the change came before it. A busy machine
// may compose a picture only every few seconds, and the first picture after a change may then
// come many source frames after it without the change being late.
bool ShownLate(const std::vector<Observation>& seen, size_t shown, uint32_t changedAt, uint32_t maxLag)
{
    return std::any_of(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(shown),
                       [&](const Observation& o) { return o.sourceFrame >= changedAt + maxLag; });
}

// Tally, audio and pictures travel apart, so each change is judged in the source's frames: it
// shows within its bound of them, in the order the source made them, and what it shows stays.
TEST(CellOverlaysEndToEnd, TallyAndAudioLevelChangesShowInTheOrderTheSourceMadeThem)
{
    const std::string tally = std::to_string(0) + "=off," + std::to_string(kProgramFrom) + "=program," +
                              std::to_string(kPreviewFrom) + "=preview";
    // The source shows its first picture until the output does too, however long a busy machine
    // takes to start the compositor and connect: only then do its frames and changes run.
    CTempFolder gateFolder;
    const std::string gate = gateFolder.File("start");
    ndi_test::ToolProcess source("ndi-testsrc",
                                 {"-n", "E2E overlays", "--width", "1280", "--height", "720", "--fps", "10",
                                  "--pattern", "moving", "--audio", "--levels", "-40,-40", "--levels-then",
                                  std::to_string(kLouderFrom) + "=0,0", "--tally", tally, "--start-gate", gate});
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

    const auto idle = AsYuv(kIdleBorderColour), program = AsYuv(kProgramTallyColour),
               preview = AsYuv(kPreviewTallyColour);
    std::vector<Observation> seen;
    // Each output picture that shows a source frame is kept; `done` says when to stop.
    const auto observeUntil = [&](const std::function<bool(const Observation&)>& done) {
        return output.WaitForPicture(
            [&](const NDIlib_video_frame_v2_t& frame) {
                const auto number = ndi_pattern::ReadFrameNumber(frame.p_data, frame.xres, frame.yres,
                                                                 frame.line_stride_in_bytes, false);
                if (!number || frame.xres != 1280 || frame.yres != 720)
                    return false;
                seen.push_back({*number, PixelOf(frame, 960, 0), BarAt(frame, 300), BarAt(frame, 650)});
                return done(seen.back());
            },
            120s);
    };
    ASSERT_TRUE(observeUntil([](const Observation&) { return true; })) << "the held first picture never came out";
    std::ofstream(gate).put('\n');
    bool louderSeen = false;
    // Pictures are taken until every change has shown and the source has moved on past the last.
    const bool reachedTheEnd = observeUntil([&](const Observation& last) {
        louderSeen = louderSeen || last.tallBar;
        return louderSeen && last.ring == preview && last.sourceFrame > kPreviewFrom + kSettleFrames;
    });
    ASSERT_TRUE(reachedTheEnd) << seen.size() << " pictures seen";

    EXPECT_EQ(seen.front().ring, idle);
    // The quiet channel shows a short bar. A synchroniser that runs short of audio fills in
    // silence, so a bar may drop out for a picture now and then.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [](const Observation& o) { return o.shortBar && o.sourceFrame < kLouderFrom; }));

    const auto programShown = FirstShowing(seen, [&](const Observation& o) { return o.ring == program; });
    const auto louderShown = FirstShowing(seen, [](const Observation& o) { return o.tallBar; });
    const auto previewShown = FirstShowing(seen, [&](const Observation& o) { return o.ring == preview; });
    ASSERT_TRUE(programShown && louderShown && previewShown);
    // The largest step from one picture's source frame to the next until the louder level showed:
    // a burst of that many frames may have left the audio trailing the pictures.
    int64_t largestStep = 1;
    for (size_t i = 1; i <= *louderShown; ++i)
        largestStep = std::max(largestStep, int64_t(seen[i].sourceFrame) - int64_t(seen[i - 1].sourceFrame));
    const auto maxAudioLag = kMaxMeterLag + static_cast<uint32_t>(std::min<int64_t>(kMaxAudioBacklog, largestStep - 1));
    std::printf("overlay lag in source frames over %zu pictures: program %d, audio level %d (of %u allowed), "
                "preview %d\n",
                seen.size(), int(seen[*programShown].sourceFrame) - int(kProgramFrom),
                int(seen[*louderShown].sourceFrame) - int(kLouderFrom), maxAudioLag,
                int(seen[*previewShown].sourceFrame) - int(kPreviewFrom));
    const struct
    {
        const char* what;
        uint32_t changedAt;
        size_t shown;
        uint32_t maxLag;
    } changes[] = {{"program", kProgramFrom, *programShown, kMaxTallyLag},
                   {"audio level", kLouderFrom, *louderShown, maxAudioLag},
                   {"preview", kPreviewFrom, *previewShown, kMaxTallyLag}};
    for (const auto& change : changes)
        EXPECT_FALSE(ShownLate(seen, change.shown, change.changedAt, change.maxLag))
            << change.what << " showed more than " << change.maxLag << " source frames late, at source frame "
            << seen[change.shown].sourceFrame;
    EXPECT_LT(*programShown, *previewShown) << "program before preview";
    // Each tally stays until the next: the ring goes from idle to program to preview, never back.
    for (size_t i = 0; i < seen.size(); ++i)
    {
        const Yuv expected = i < *programShown ? idle : i < *previewShown ? program : preview;
        EXPECT_EQ(seen[i].ring, expected) << "picture " << i << " of source frame " << seen[i].sourceFrame;
    }
    // The louder audio comes from frame kLouderFrom on: no picture before that frame shows it.
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(),
                             [](const Observation& o) { return o.tallBar && o.sourceFrame + kSettleFrames < kLouderFrom; }))
        << "the louder audio showed long before the source played it";
}

}  // namespace
}  // namespace multiviewer
