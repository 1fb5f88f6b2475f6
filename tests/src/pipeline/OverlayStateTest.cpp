// The GPU overlay state over a compositor whose cells show no network source: custom names,
// clocks and receivers whose tally and levels the tests set, ticked by hand at a chosen time.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "FontData.h"
#include "MultiTransmitter.h"
#include "NdiReceiver.h"
#include "OverlayFont.h"
#include "OverlayState.h"
#include "SourceNames.h"

namespace multiviewer
{
namespace
{

constexpr int k720p30 = 5;
constexpr int kGridLayout = 2;  // 2 x 2 cells of 640 x 360 at 720p, border 1, meter bars 10 wide

class FakeWallClock : public IWallClock
{
public:
    int64_t NowTicks() override { return now; }
    int64_t now = 0;
};

// 100 ns ticks of the moment whose local time is hh:mm:ss on 14 December 2026.
int64_t LocalTicks(int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 14;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local)) * 10'000'000;
}

// A compositor that is never started; the test runs its ticks the way its GPU subclass does.
class HandTickedCompositor : public CMultiTransmitter
{
public:
    HandTickedCompositor(VevizerorSettings* settings, IWallClock& clock)
        : CMultiTransmitter(settings, settings->Name, Seams{nullptr, &clock, {}})
    {}

    void Tick(COverlayState& state)
    {
        ReadTickWallClock();
        state.Update();
        UpdateStatsTimer();
    }
};

int LabelWidth(const std::string& text, int pixelSize)
{
    return CTextLabel(text, 0, 0, kOverlayFontName, pixelSize).GetWidth();
}

class OverlayStateTest : public ::testing::Test
{
protected:
    void SetUp() override { testing::UseSystemOverlayFont(); }

    // Every cell empty, with no overlay flag set.
    void Make(int layout = kGridLayout)
    {
        m_state.reset();
        m_compositor.reset();
        m_settings = std::make_unique<VevizerorSettings>(layout);
        m_settings->Name = "Overlay state test";
        m_settings->VevizerorResolution = k720p30;
        m_clock.now = LocalTicks(12, 0, 0);
    }
    void Start()
    {
        m_compositor = std::make_unique<HandTickedCompositor>(m_settings.get(), m_clock);
        m_state = std::make_unique<COverlayState>(*m_compositor);
    }
    void Tick() { m_compositor->Tick(*m_state); }
    CNdiReceiver& Receiver(int cell) { return *m_compositor->GetReceiver(cell); }
    SourceNameInfo NameInfo(int cell) { return m_state->GetSourceNameInfos()[cell]; }
    const CRgbaImage& NameImage(int cell) { return m_state->GetSourceNameImages()[cell]; }

    FakeWallClock m_clock;
    std::unique_ptr<VevizerorSettings> m_settings;
    std::unique_ptr<HandTickedCompositor> m_compositor;
    std::unique_ptr<COverlayState> m_state;
};

void ExpectInfo(const SourceNameInfo& info, int width, int height, int changed, int isClock, int visible)
{
    EXPECT_EQ(info.width, width);
    EXPECT_EQ(info.height, height);
    EXPECT_EQ(info.changed, changed);
    EXPECT_EQ(info.isClock, isClock);
    EXPECT_EQ(info.visible, visible);
}

// Every image the kernels read must have rows exactly width x 4 bytes apart.
void ExpectKernelAddressable(const CRgbaImage& image, const SourceNameInfo& info)
{
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.Width(), info.width);
    EXPECT_EQ(image.Height(), info.height);
    EXPECT_EQ(image.Picture().linesize[0], info.width * 4);
}

// Whether any pixel's first byte, the coverage the kernels read, shows text.
bool HasText(const CRgbaImage& image)
{
    for (size_t i = 0; i < image.ByteSize(); i += 4)
        if (image.Data()[i] > 0)
            return true;
    return false;
}

TEST_F(OverlayStateTest, TallyTableReportsTheFirstTickAndLaterOnlyChanges)
{
    Make();
    Start();
    Receiver(1).SetShowTallyIndicator(true);
    Receiver(1).SetTally(true, true);
    Receiver(2).SetShowTallyIndicator(true);
    Receiver(2).SetTally(false, true);
    Receiver(3).SetShowTallyIndicator(true);
    // An indicator that is off shows nothing of the tally, even on program.
    Receiver(0).SetTally(true, false);

    Tick();
    EXPECT_TRUE(m_state->IsTallyChanged()) << "the first tick must upload every tile, those off included";
    const std::vector<std::pair<int, int>> expected{{0, 0}, {2, 3}, {2, 1}, {2, 0}};
    for (int i = 0; i < 4; ++i)
    {
        const TallyInfo tally = m_state->GetTallyInfos()[i];
        EXPECT_EQ(std::make_pair(tally.width, tally.state), expected[i]) << "tile " << i;
    }

    Tick();
    EXPECT_FALSE(m_state->IsTallyChanged());

    Receiver(3).SetTally(true, false);
    Tick();
    EXPECT_TRUE(m_state->IsTallyChanged());
    EXPECT_EQ(m_state->GetTallyInfos()[3].state, 2);
}

TEST_F(OverlayStateTest, TallyWidthIsTheLayoutBorderWithOneRaisedToTwo)
{
    const struct
    {
        int layout;
        int width;
    } cases[] = {{2, 2}, {3, 5}, {4, 3}, {5, 2}};
    for (const auto& c : cases)
    {
        Make(c.layout);
        Start();
        Receiver(0).SetShowTallyIndicator(true);
        Receiver(0).SetTally(true, false);
        Tick();
        EXPECT_EQ(m_state->GetTallyInfos()[0].width, c.width) << "layout " << c.layout;
        EXPECT_EQ(m_state->GetTallyInfos()[0].state, 2) << "layout " << c.layout;
    }
}

TEST_F(OverlayStateTest, MeterBarsStandInTheirTileAndStopBeforeItsRightEdge)
{
    Make();
    Start();
    // Channel 1 is too loud and channel 2 not a number: both stay inside the scale.
    std::vector<float> forty(40, 0.25f);
    forty[0] = 0.5f;
    forty[1] = 1.5f;
    forty[2] = std::nanf("");
    Receiver(0).SetShowAudioMeter(true);
    Receiver(0).SetAudioLevels(forty);
    // Meters off: nothing drawn, yet the channel count still reaches the views.
    Receiver(1).SetAudioLevels(forty);
    Receiver(3).SetShowAudioMeter(true);
    Receiver(3).SetAudioLevels({1.0f});
    Tick();

    // Tile 0 is 640 wide: bar k stands at 10 + 20k, so bar 31 would end on column 640 and is
    // dropped whole. A full bar is 360 - 20 - 1 - 32 = 307 rows high.
    const std::vector<AudioMeterBarInfo>& bars = m_state->GetMeterBars();
    ASSERT_EQ(bars.size(), 32u);
    EXPECT_EQ(bars.front().channel, 30) << "bars are listed from the last channel down";
    const struct
    {
        size_t index;
        AudioMeterBarInfo bar;
    } expected[] = {
        {30, {10, 164, 10, 0.5f, 153, 307, 0}},  {29, {30, 10, 10, 1.0f, 307, 307, 1}},
        {28, {50, 317, 10, 0.0f, 0, 307, 2}},    {0, {610, 241, 10, 0.25f, 76, 307, 30}},
        {31, {650, 370, 10, 1.0f, 307, 307, 0}},  // tile 3 starts at (640, 360)
    };
    for (const auto& e : expected)
    {
        const AudioMeterBarInfo& bar = bars[e.index];
        EXPECT_EQ(bar.x, e.bar.x) << e.index;
        EXPECT_EQ(bar.y, e.bar.y) << e.index;
        EXPECT_EQ(bar.width, e.bar.width) << e.index;
        EXPECT_EQ(bar.level, e.bar.level) << e.index;
        EXPECT_EQ(bar.height, e.bar.height) << e.index;
        EXPECT_EQ(bar.fullHeight, e.bar.fullHeight) << e.index;
        EXPECT_EQ(bar.channel, e.bar.channel) << e.index;
    }
    EXPECT_EQ(m_state->GetMaxMeterHeight(), 307);
    EXPECT_EQ(m_state->GetMaxMeterWidth(), 10);

    EXPECT_EQ(m_settings->Sources[0].AudioChannelCount, 32);
    EXPECT_EQ(m_settings->Sources[1].AudioChannelCount, 32);
    EXPECT_EQ(m_settings->Sources[3].AudioChannelCount, 1);

    // The list is rebuilt each tick.
    Receiver(0).SetShowAudioMeter(false);
    Receiver(3).SetShowAudioMeter(false);
    Tick();
    EXPECT_TRUE(m_state->GetMeterBars().empty());
    EXPECT_EQ(m_state->GetMaxMeterHeight(), 0);
}

TEST_F(OverlayStateTest, FortyChannelsInAWideTileGiveThirtyTwoBars)
{
    Make(5);  // one 1280 x 720 cell
    Start();
    Receiver(0).SetShowAudioMeter(true);
    Receiver(0).SetAudioLevels(std::vector<float>(40, 0.5f));
    Tick();
    const std::vector<AudioMeterBarInfo>& bars = m_state->GetMeterBars();
    ASSERT_EQ(bars.size(), 32u);
    EXPECT_EQ(bars.front().channel, 31);
    EXPECT_EQ(bars.front().x, 630);
    EXPECT_EQ(bars.back().channel, 0);
    EXPECT_EQ(m_settings->Sources[0].AudioChannelCount, 32);
}

TEST_F(OverlayStateTest, NameImageFollowsTheTextAndItsVisibilityFollowsTheFlag)
{
    Make();
    m_settings->Sources[0].CustomSourceName = "CAM 1";
    m_settings->Sources[2].CustomSourceName = "B";
    Start();
    Receiver(0).SetShowSourceName(true);
    Tick();

    const int height = CTextLabel("", 0, 0, kOverlayFontName, 20).GetLineHeight();
    ExpectInfo(NameInfo(0), LabelWidth("CAM 1", 20), height, 1, 0, 1);
    ExpectKernelAddressable(NameImage(0), NameInfo(0));
    EXPECT_TRUE(HasText(NameImage(0)));
    ExpectInfo(NameInfo(2), LabelWidth("B", 20), height, 1, 0, 0);
    // An empty cell has no label image and draws no name.
    ExpectInfo(NameInfo(1), 0, 0, 1, 0, 0);
    EXPECT_TRUE(NameImage(1).IsEmpty());

    Tick();
    EXPECT_FALSE(m_state->AnySourceNameChanged());

    // Showing a name needs no new image.
    const uint8_t* imageOfB = NameImage(2).Data();
    Receiver(2).SetShowSourceName(true);
    Tick();
    ExpectInfo(NameInfo(2), LabelWidth("B", 20), height, 1, 0, 1);
    EXPECT_EQ(NameImage(2).Data(), imageOfB);
    EXPECT_EQ(NameInfo(0).changed, 0);

    {
        auto lock = m_compositor->LockSettings();
        m_settings->Sources[0].CustomSourceName = "CAMERA 11";
    }
    Tick();
    ExpectInfo(NameInfo(0), LabelWidth("CAMERA 11", 20), height, 1, 0, 1);
    ExpectKernelAddressable(NameImage(0), NameInfo(0));

    // A name that becomes empty must reach the GPU as no image, or the old name stays drawn.
    {
        auto lock = m_compositor->LockSettings();
        m_settings->Sources[0].CustomSourceName.clear();
    }
    Tick();
    ExpectInfo(NameInfo(0), 0, 0, 1, 0, 1);
    EXPECT_TRUE(NameImage(0).IsEmpty());
}

TEST_F(OverlayStateTest, ClockImageIsRenderedOnceASecondFromItsFirstTick)
{
    Make();
    m_settings->Sources[3].SourceName = ClockSourceNames[1];  // 24-hour
    Start();
    // A clock first seen at second 00 shows at once.
    m_clock.now = LocalTicks(15, 4, 0);
    Tick();
    // Cell height 360: the 24-hour clock's text is 120 pixels high.
    ExpectInfo(NameInfo(3), LabelWidth("15:04:00", 120), CTextLabel("", 0, 0, kOverlayFontName, 120).GetLineHeight(), 1,
               1, 0);
    const CRgbaImage& image = NameImage(3);
    ExpectKernelAddressable(image, NameInfo(3));
    EXPECT_TRUE(HasText(image));
    // An opaque black box with the time on it.
    for (size_t i = 0; i < image.ByteSize(); i += 4)
        ASSERT_EQ(image.Data()[i + 3], 255) << "pixel " << i / 4;
    EXPECT_EQ(image.Data()[0], 0);

    m_clock.now += 9'000'000;  // 0.9 s later, the same second
    Tick();
    EXPECT_FALSE(m_state->AnySourceNameChanged());

    m_clock.now += 1'000'000;
    Tick();
    ExpectInfo(NameInfo(3), LabelWidth("15:04:01", 120), image.Height(), 1, 1, 0);
    // Only the clock changed.
    EXPECT_EQ(NameInfo(0).changed, 0);
}

TEST_F(OverlayStateTest, FrameRateImageIsRenderedOnceASecondWithAnalyticsOn)
{
    Make();
    Start();
    Tick();
    EXPECT_FALSE(m_state->IsFpsChanged());
    EXPECT_TRUE(m_state->GetFpsImage().IsEmpty());

    {
        auto lock = m_compositor->LockSettings();
        m_settings->ShowAnalytics = true;
    }
    // The tick before moved the once-a-second refresh to a second after it.
    m_clock.now += 11'000'000;
    Tick();
    ASSERT_TRUE(m_state->IsFpsChanged());
    // The frame-rate text is 720 / 75 pixels high.
    const CTextLabel& label = m_compositor->GetFrameRateLabel();
    ExpectInfo(m_state->GetFpsInfo(), label.GetWidth(), label.GetLineHeight(), 1, 0, 0);
    EXPECT_EQ(label.GetWidth(), LabelWidth(label.GetText(), 720 / 75));
    ExpectKernelAddressable(m_state->GetFpsImage(), m_state->GetFpsInfo());
    EXPECT_TRUE(HasText(m_state->GetFpsImage()));

    m_clock.now += 5'000'000;
    Tick();
    EXPECT_FALSE(m_state->IsFpsChanged());
    m_clock.now += 6'000'000;
    Tick();
    EXPECT_TRUE(m_state->IsFpsChanged());
}

TEST_F(OverlayStateTest, ChannelNumbersAreRenderedOnceAtConstruction)
{
    Make();
    Start();
    const std::vector<SourceNameInfo>& infos = m_state->GetChannelGlyphInfos();
    ASSERT_EQ(infos.size(), 32u);
    int widest = 0, tallest = 0;
    for (int k = 0; k < 32; ++k)
    {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(infos[k].width, LabelWidth(std::to_string(k + 1), 11));
        EXPECT_EQ(infos[k].changed, 0);
        ExpectKernelAddressable(m_state->GetChannelGlyphImages()[k], infos[k]);
        EXPECT_TRUE(HasText(m_state->GetChannelGlyphImages()[k]));
        widest = std::max(widest, infos[k].width);
        tallest = std::max(tallest, infos[k].height);
    }
    EXPECT_GT(infos[31].width, infos[0].width);
    EXPECT_EQ(m_state->GetMaxGlyphWidth(), widest);
    EXPECT_EQ(m_state->GetMaxGlyphHeight(), tallest);
}

}  // namespace
}  // namespace multiviewer
