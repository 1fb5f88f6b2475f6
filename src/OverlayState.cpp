#include "OverlayState.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CellOverlays.h"
#include "FontData.h"
#include "MultiTransmitter.h"
#include "NdiReceiver.h"
#include "OverlayTexts.h"
#include "SourceNames.h"

namespace multiviewer
{
namespace
{

constexpr int kProgramBit = 2;
constexpr int kPreviewBit = 1;
// Rows between a tile's bottom (less its meter and border widths) and the foot of a full bar:
// the channel numbers stand there.
constexpr int kMeterFoot = 32;

void SetWhite(CTextLabel& label)
{
    label.SetColour(255, 255, 255);
}

}  // namespace

COverlayState::COverlayState(CMultiTransmitter& compositor)
    : m_compositor(compositor), m_nameInfos(compositor.GetLayout().GetTiles().size(), SourceNameInfo{}),
      m_labelImages(compositor.GetLayout().GetTiles().size()), m_clockLabels(compositor.GetLayout().GetTiles().size()),
      m_lastClockSecond(compositor.GetLayout().GetTiles().size(), -1)
{
    // Every byte -1, so that the first tick reports every tile's tally as changed.
    m_tallyInfos.resize(m_nameInfos.size());
    std::memset(m_tallyInfos.data(), 0xff, m_tallyInfos.size() * sizeof(TallyInfo));
    m_bars.reserve(m_nameInfos.size() * kChannelGlyphCount);
    RenderChannelGlyphs();
}

void COverlayState::RenderChannelGlyphs()
{
    CTextLabel label("", 0, 0, kOverlayFontName, kChannelNumberPixelSize);
    SetWhite(label);
    m_glyphInfos.resize(kChannelGlyphCount);
    m_glyphImages.resize(kChannelGlyphCount);
    for (int k = 0; k < kChannelGlyphCount; ++k)
    {
        label.SetText(std::to_string(k + 1));
        RenderLabel(label, m_glyphImages[k], m_glyphInfos[k], false);
        m_glyphInfos[k].changed = 0;
        m_maxGlyphWidth = std::max(m_maxGlyphWidth, m_glyphInfos[k].width);
        m_maxGlyphHeight = std::max(m_maxGlyphHeight, m_glyphInfos[k].height);
    }
}

bool COverlayState::AnySourceNameChanged() const
{
    return std::any_of(m_nameInfos.begin(), m_nameInfos.end(),
                       [](const SourceNameInfo& info) { return info.changed != 0; });
}

void COverlayState::Update()
{
    m_tallyChanged = false;
    for (SourceNameInfo& info : m_nameInfos)
    {
        info.changed = 0;
    }
    m_bars.clear();
    m_maxMeterHeight = 0;
    m_maxMeterWidth = 0;
    m_fpsInfo.changed = 0;

    auto settingsLock = m_compositor.LockSettings();
    VevizerorSettings& settings = m_compositor.GetSettings();
    const int64_t nowTicks = m_compositor.GetTickWallTicks();
    const size_t tiles = std::min(m_nameInfos.size(), m_compositor.GetReceiverCount());
    for (size_t i = 0; i < tiles; ++i)
    {
        const int tile = static_cast<int>(i);
        CNdiReceiver& receiver = *m_compositor.GetReceiver(tile);
        UpdateTally(tile, receiver);
        const int channels = UpdateMeters(tile, receiver);
        if (i < settings.Sources.size() && IsClockSource(settings.Sources[i].SourceName))
        {
            UpdateClock(tile, settings.Sources[i].SourceName, nowTicks);
        }
        else
        {
            UpdateName(tile, receiver);
        }
        if (i < settings.Sources.size())
        {
            settings.Sources[i].AudioChannelCount = channels;
        }
    }
    if (tiles > 0 && settings.ShowAnalytics && m_compositor.IsStatisticsDue())
    {
        UpdateFrameRate();
    }
}

// A border of width 1 would be a single ring of pixels, too thin next to a scaled picture, so
// the GPU draws it 2 wide.
void COverlayState::UpdateTally(int tile, CNdiReceiver& receiver)
{
    TallyInfo tally{0, 0};
    if (receiver.GetShowTallyIndicator())
    {
        const int borderWidth = m_compositor.GetLayout().GetBorderWidth(m_compositor.GetLayout().GetTiles()[tile]);
        tally.width = borderWidth == 1 ? 2 : borderWidth;
        tally.state = (receiver.IsOnProgram() ? kProgramBit : 0) | (receiver.IsOnPreview() ? kPreviewBit : 0);
    }
    TallyInfo& stored = m_tallyInfos[tile];
    if (stored.width != tally.width || stored.state != tally.state)
    {
        stored = tally;
        m_tallyChanged = true;
    }
}

// Bar k stands 2v apart from its neighbours, the first v + b right of the tile's left edge, its
// foot kMeterFoot rows above the tile's bottom less v and b. Bars that would reach the tile's
// right edge are dropped whole, and a tile too low for a bar of any height gets none: the kernel
// scales its rows by the full height.
int COverlayState::UpdateMeters(int tile, CNdiReceiver& receiver)
{
    if (!receiver.GetShowAudioMeter())
    {
        return static_cast<int>(std::min<size_t>(receiver.GetAudioChannelCount(), kChannelGlyphCount));
    }
    receiver.GetAudioLevels(m_levels);
    const int channels = static_cast<int>(std::min<size_t>(m_levels.size(), kChannelGlyphCount));
    const VevizerorLayout& layout = m_compositor.GetLayout();
    const Rectangle& cell = layout.GetTiles()[tile];
    const int b = layout.GetBorderWidth(cell);
    const int v = layout.GetMeterBarWidth(cell);
    const int fullHeight = (cell.y2 - cell.y1) - 2 * v - b - kMeterFoot;
    if (fullHeight <= 0)
    {
        return channels;
    }
    const int width = v & ~1;
    for (int k = channels - 1; k >= 0; --k)
    {
        const int x = (cell.x1 + v * (2 * k + 1) + b) & ~1;
        if (x + width >= cell.x2)
        {
            continue;
        }
        const float level = MeterFraction(m_levels[k]);
        const auto lit = static_cast<int>(static_cast<float>(fullHeight) * level);
        m_bars.push_back(AudioMeterBarInfo{x, cell.y2 - lit - v - b - kMeterFoot, width, level, lit, fullHeight, k});
        m_maxMeterHeight = std::max(m_maxMeterHeight, lit);
        m_maxMeterWidth = std::max(m_maxMeterWidth, width);
    }
    return channels;
}

// The name image is rendered when the label's text changes; the visible flag follows the
// receiver's name flag every tick without a new image.
void COverlayState::UpdateName(int tile, CNdiReceiver& receiver)
{
    SourceNameInfo& info = m_nameInfos[tile];
    if (m_compositor.UpdateSourceLabel(&receiver, receiver.GetLastFrameFormat(), tile))
    {
        CTextLabel& label = *m_compositor.GetNameLabel(tile);
        SetWhite(label);
        RenderLabel(label, m_labelImages[tile], info, false);
    }
    const uint8_t visible = receiver.GetShowSourceName() ? 1 : 0;
    if (info.visible != visible)
    {
        info.changed = 1;
        info.visible = visible;
    }
}

// A clock is re-rendered once a second: white time on an opaque black box, which the compositor
// copies into the tile's centre.
void COverlayState::UpdateClock(int tile, const std::string& clockName, int64_t nowTicks)
{
    const bool twentyFourHour = IsTwentyFourHourClock(clockName);
    std::unique_ptr<CTextLabel>& label = m_clockLabels[tile];
    if (!label)
    {
        const Rectangle& cell = m_compositor.GetLayout().GetTiles()[tile];
        const int cellHeight = cell.y2 - cell.y1;
        label =
            std::make_unique<CTextLabel>("", 0, 0, kOverlayFontName, twentyFourHour ? cellHeight / 3 : cellHeight / 4);
        SetWhite(*label);
    }
    const int64_t second = nowTicks / 10'000'000;
    if (second == m_lastClockSecond[tile])
    {
        return;
    }
    m_lastClockSecond[tile] = second;
    label->SetText(ClockText(nowTicks, twentyFourHour));
    RenderLabel(*label, m_labelImages[tile], m_nameInfos[tile], true);
}

// The frame-rate label keeps its own colour: the kernel reads only the first byte as coverage,
// and that colour's first component is 255 as white's is.
void COverlayState::UpdateFrameRate()
{
    m_compositor.UpdateFpsLabel();
    RenderLabel(m_compositor.GetFrameRateLabel(), m_fpsImage, m_fpsInfo, false);
}

void COverlayState::RenderLabel(CTextLabel& label, CRgbaImage& image, SourceNameInfo& info, bool isClock)
{
    info = SourceNameInfo{0, 0, 1, static_cast<uint8_t>(isClock ? 1 : 0), 0};
    const int width = label.GetWidth();
    const int height = label.GetLineHeight();
    if (width <= 0 || !image.Reset(width, height))
    {
        image.Free();
        return;
    }
    if (isClock)
    {
        image.Fill(0, 0, 0, 255);
    }
    label.SetPosition(0, 0);
    label.Draw(image.Picture(), ClipRect{0, 0, width, height}, true);
    info.width = width;
    info.height = height;
}

}  // namespace multiviewer
