/*
 * Keeps each cell's overlay inputs up to date for the CPU compositor and draws them.
 * ReadCellOverlayState copies the receiver's tally, audio and name state into the cell's input
 * record. DrawCellOverlays refreshes the source label, adds the cell geometry, settings and rates
 * to that same record, and hands it to the cell's overlay object, so the receiver fields it draws
 * are whatever was last read for that index.
 */
#include "MultiTransmitter.h"

#include "AvPicture.h"
#include "NdiReceiver.h"

namespace multiviewer
{

bool CMultiTransmitter::UpdateSourceLabel(CNdiReceiver*, const VideoFrame& frame, int index)
{
    // A cell index past the configured sources gets this default-constructed record instead of
    // reading out of range.
    static const SourceSettings kNoSource;
    const SourceSettings& source =
        static_cast<size_t>(index) < m_settings->Sources.size() ? m_settings->Sources[index] : kNoSource;
    const FrameFormat format{frame.Width, frame.Height, frame.FrameRateN, frame.FrameRateD};
    return m_cellOverlays[index].UpdateSourceLabel(source, m_settings->ShowAnalytics,
                                                   m_statisticsDeadline.IsDue(TickMilliseconds()), format);
}

void CMultiTransmitter::UpdateFpsLabel()
{
    m_frameRateBox.Update(m_timer.GetMeasuredRate(), m_rate);
}

void CMultiTransmitter::ReadCellOverlayState(CNdiReceiver* receiver, int index)
{
    CellOverlayInput& input = m_cellOverlayInputs[index];
    input.ShowAudioMeter = receiver->GetShowAudioMeter();
    input.ShowSourceName = receiver->GetShowSourceName();
    input.ShowTallyIndicator = receiver->GetShowTallyIndicator();
    input.OnProgram = receiver->IsOnProgram();
    input.OnPreview = receiver->IsOnPreview();
    // With the meter hidden the levels are cleared, so no levels from an earlier tick stay in the
    // record.
    if (input.ShowAudioMeter)
        receiver->GetAudioLevels(input.AudioLevels);
    else
        input.AudioLevels.clear();
    input.ReceiverName = receiver->GetName();
}

// Meters, clock, name box, tally border and frame-rate box, each clipped to its cell, once the
// cell's picture is in place, from the receiver state read with the picture. Runs on the cell's
// compose worker under the settings lock.
void CMultiTransmitter::DrawCellOverlays(CNdiReceiver* receiver, const VideoFrame& frame, VideoFrame& composed,
                                         const Rectangle&, const FittedArea& fitted, int index)
{
    // The label is refreshed first so that Draw sees this tick's text and frame format.
    UpdateSourceLabel(receiver, frame, index);

    // The geometry comes from the layout by index; the tile rectangle passed in is not used.
    const Rectangle& cell = m_layout.GetTiles()[index];
    CellOverlayInput& input = m_cellOverlayInputs[index];
    input.Cell = cell;
    input.CellIndex = index;
    input.FittedLeft = fitted.x;
    input.FittedWidth = fitted.width;
    input.MeterBarWidth = m_layout.GetMeterBarWidth(cell);
    input.BorderWidth = m_layout.GetBorderWidth(cell);
    // Same bound as the label: a cell without a configured source draws an empty name.
    if (static_cast<size_t>(index) < m_settings->Sources.size())
        input.SourceName = m_settings->Sources[index].SourceName;
    else
        input.SourceName.clear();
    input.ShowAnalytics = m_settings->ShowAnalytics;
    input.FrameRateBox = &m_frameRateBox;
    input.StatisticsDue = m_statisticsDeadline.IsDue(TickMilliseconds());
    input.MeasuredRate = m_timer.GetMeasuredRate();
    input.TargetRate = m_rate;
    m_cellOverlays[index].Draw(*composed.Picture, input, m_tickWallTicks);
}

}  // namespace multiviewer
