#include "CellOverlays.h"

#include <algorithm>

#include "FontData.h"
#include "NameLabelPlacement.h"
#include "OverlayClip.h"
#include "OverlayColours.h"
#include "SourceNames.h"

namespace multiviewer
{
namespace
{

constexpr int kNameLabelPixelSize = 20;
constexpr int kNameBoxHeight = 30;

std::unique_ptr<CTextLabel> MakeLabel(const std::string& text, int pixelSize)
{
    auto label = std::make_unique<CTextLabel>(text, 0, 0, kOverlayFontName, pixelSize);
    label->SetColour(kLabelTextColour.data());
    return label;
}

}  // namespace

float MeterFraction(float level)
{
    return level > 0 ? std::min(level, 1.0f) : 0.0f;
}

bool CCellOverlays::UpdateSourceLabel(const SourceSettings& source, bool showAnalytics, bool statisticsDue,
                                      const FrameFormat& frame)
{
    // Most ticks change nothing: between refreshes the analytics text stays, and otherwise the
    // label already shows the name. Those ticks build no text.
    if (m_nameLabel)
    {
        const std::string& name = DisplayedSourceName(source);
        if (showAnalytics && source.ShowSourceName ? !statisticsDue : m_nameLabel->GetText() == name)
        {
            return false;
        }
    }
    const std::string text =
        SourceLabelText(source, showAnalytics, statisticsDue, frame, m_nameLabel ? &m_nameLabel->GetText() : nullptr);
    if (!m_nameLabel)
    {
        m_nameLabel = MakeLabel(text, kNameLabelPixelSize);
        return true;
    }
    if (m_nameLabel->GetText() != text)
    {
        m_nameLabel->SetText(text);
        return true;
    }
    return false;
}

void CCellOverlays::Draw(const AVPicture& picture, const CellOverlayInput& input, int64_t nowTicks)
{
    const Rectangle area = DrawableArea(input.Cell);
    if (input.ShowAudioMeter)
    {
        DrawAudioMeters(picture, input, area);
    }
    const Tally tally = TallyOf(input);
    DrawClock(picture, input, area, nowTicks);
    DrawNameBox(picture, input, area, tally);
    DrawTallyBorder(picture, input, area, tally);
    if (input.CellIndex == 0 && input.ShowAnalytics && input.FrameRateBox != nullptr)
    {
        input.FrameRateBox->Draw(picture, area, input.StatisticsDue, input.MeasuredRate, input.TargetRate);
    }
}

// Bar k stands 2v apart from its neighbours, the first v + b right of the fitted area's left
// edge, with its channel number centred below it. Rows take their colour from their height on
// the full scale, so only tall bars reach orange and red.
void CCellOverlays::DrawAudioMeters(const AVPicture& picture, const CellOverlayInput& input, const Rectangle& area)
{
    const Rectangle& cell = input.Cell;
    const int channels = static_cast<int>(std::min<std::size_t>(input.AudioLevels.size(), kMaxMeterBars));
    if (channels == 0)
    {
        return;
    }
    if (!m_channelNumberLabel)
    {
        m_channelNumberLabel = MakeLabel("", kChannelNumberPixelSize);
    }
    const int v = input.MeterBarWidth;
    const int b = input.BorderWidth;
    const int fullHeight = cell.y2 - cell.y1 - 2 * v - b - 32;
    const int base = cell.y2 - v - b - 30;
    const int barWidth = v & ~1;
    for (int k = channels - 1; k >= 0; --k)
    {
        const int x = (b + input.FittedLeft + v * (2 * k + 1)) & ~1;
        if (x >= area.x2)
        {
            continue;
        }
        const float lit = static_cast<float>(fullHeight) * MeterFraction(input.AudioLevels[k]);
        const auto height = static_cast<int>(lit);
        PixelRect bar;
        if (height > 0 && ClipToCell(area, x, static_cast<int>(base - lit - 2), barWidth, height, bar))
        {
            DrawMeterBar422(picture, bar.x, bar.y, bar.w, bar.h, AudioMeterGradientYCbCr, fullHeight, true);
        }
        m_channelNumberLabel->SetText(std::to_string(k + 1));
        m_channelNumberLabel->SetPosition(x + (barWidth - m_channelNumberLabel->GetWidth()) / 2, base - 3);
        m_channelNumberLabel->Draw(picture, CellClip(area), false);
    }
}

CCellOverlays::Tally CCellOverlays::TallyOf(const CellOverlayInput& input)
{
    if (!input.ShowTallyIndicator)
    {
        return {false, kIdleBorderColour};
    }
    if (input.OnProgram)
    {
        return {true, kProgramTallyColour};
    }
    if (input.OnPreview)
    {
        return {true, kPreviewTallyColour};
    }
    return {false, kIdleBorderColour};
}

// The time stands centred in the fitted area, white on the tile's black placeholder.
void CCellOverlays::DrawClock(const AVPicture& picture, const CellOverlayInput& input, const Rectangle& area,
                              int64_t nowTicks)
{
    if (!IsClockSource(input.SourceName))
    {
        return;
    }
    const Rectangle& cell = input.Cell;
    const int cellHeight = cell.y2 - cell.y1;
    const bool twentyFourHour = IsTwentyFourHourClock(input.SourceName);
    if (!m_clockLabel)
    {
        m_clockLabel = MakeLabel("", twentyFourHour ? cellHeight / 3 : cellHeight / 4);
    }
    m_clockLabel->SetText(ClockText(nowTicks, twentyFourHour));
    m_clockLabel->SetPosition(input.FittedWidth / 2 + input.FittedLeft - m_clockLabel->GetWidth() / 2,
                              cellHeight / 2 + cell.y1 - m_clockLabel->GetLineHeight() / 2);
    m_clockLabel->Draw(picture, CellClip(area), false);
}

// A strip from the fitted area's left edge to the cell's right edge, standing on the tally
// border while that is active, with the name label centred in it (or from its left edge when the
// name is wider than the strip).
void CCellOverlays::DrawNameBox(const AVPicture& picture, const CellOverlayInput& input, const Rectangle& area,
                                const Tally& tally)
{
    if (input.ReceiverName.empty() || !input.ShowSourceName)
    {
        return;
    }
    const Rectangle& cell = input.Cell;
    const int raise = tally.active ? input.BorderWidth : 0;
    BlendRectInCell(picture, area, input.FittedLeft, cell.y2 - raise - kNameBoxHeight, cell.x2 - input.FittedLeft,
                    kNameBoxHeight, kOverlayBoxColour, kOverlayBoxAlpha);
    if (m_nameLabel)
    {
        m_nameLabel->SetPosition(input.FittedLeft + NameLabelOffset(cell.x2 - input.FittedLeft, m_nameLabel->GetWidth()),
                                 cell.y2 - m_nameLabel->GetLineHeight() / 2 - raise - kNameBoxHeight / 2);
        m_nameLabel->Draw(picture, CellClip(area), false);
    }
}

// An idle cell gets a one-pixel ring in the idle colour, an active tally b nested rings in the
// tally colour; the outermost ring's four corner pixels are painted dark. The rings span an even
// number of columns from the drawable area's left edge.
void CCellOverlays::DrawTallyBorder(const AVPicture& picture, const CellOverlayInput& input, const Rectangle& area,
                                    const Tally& tally)
{
    const int width = (area.x2 - area.x1) & ~1;
    const int height = area.y2 - area.y1;
    const int rings = tally.active ? input.BorderWidth : 1;
    for (int r = 0; r < rings && width - 2 * r >= 1 && height - 2 * r >= 1; ++r)
    {
        DrawRectOutline422(picture, static_cast<unsigned>(area.x1 + r), static_cast<unsigned>(area.y1 + r),
                           static_cast<unsigned>(width - 2 * r), static_cast<unsigned>(height - 2 * r), tally.colour,
                           r == 0, true);
    }
}

}  // namespace multiviewer
