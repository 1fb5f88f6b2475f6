#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AvPicture.h"
#include "FrameRateBox.h"
#include "OverlayTexts.h"
#include "TextLabel.h"
#include "VevizerorLayout.h"

namespace multiviewer
{

// Meters are drawn for at most this many channels, as on the GPU path.
inline constexpr int kMaxMeterBars = 32;
// Pixel size of the channel numbers under the meter bars.
inline constexpr int kChannelNumberPixelSize = 11;

// A meter level as a fraction of the full scale; anything that is not a number between 0 and 1
// counts as silence or full scale, so a bar never grows out of its cell.
float MeterFraction(float level);

// What the overlays of one cell are drawn from, read once per tick.
struct CellOverlayInput
{
    Rectangle Cell;
    int CellIndex = 0;
    // The part of the cell the source fills: left column and width.
    int FittedLeft = 0;
    int FittedWidth = 0;
    int MeterBarWidth = 0;
    int BorderWidth = 0;

    // The cell's overlay flags.
    bool ShowAudioMeter = false;
    bool ShowSourceName = false;
    bool ShowTallyIndicator = false;

    // The receiver's state.
    bool OnProgram = false;
    bool OnPreview = false;
    std::vector<float> AudioLevels;  // one per channel, 0 to 1
    std::string ReceiverName;        // the name box is drawn only for a named receiver

    // From the multiview's settings.
    std::string SourceName;  // a clock name makes the cell a clock tile
    bool ShowAnalytics = false;

    // The frame-rate box, drawn into cell 0 when analytics are on; may be null otherwise.
    CFrameRateBox* FrameRateBox = nullptr;
    bool StatisticsDue = false;  // the once-a-second analytics refresh is due this tick
    double MeasuredRate = 0;     // NaN while unknown
    float TargetRate = 0;
};

// The overlays of one cell and the labels they keep between ticks. Drawn after the source has
// been resized into the cell, in this order: audio meters with channel numbers, the clock of a
// clock tile, the name box, the tally border and, in cell 0 with analytics on, the frame-rate
// box. Nothing is drawn outside the cell, nor in the pixel pair a cell starting on an odd
// column shares with its left neighbour. Used by one compose worker at a time.
class CCellOverlays
{
public:
    // Sets the name label's text, creating the label on first use. True when the label was
    // created or its text changed.
    bool UpdateSourceLabel(const SourceSettings& source, bool showAnalytics, bool statisticsDue,
                           const FrameFormat& frame);

    // Null until UpdateSourceLabel first runs.
    const CTextLabel* GetNameLabel() const { return m_nameLabel.get(); }
    CTextLabel* GetNameLabel() { return m_nameLabel.get(); }

    // nowTicks (100 ns ticks since 1970) sets the time a clock tile shows.
    void Draw(const AVPicture& picture, const CellOverlayInput& input, int64_t nowTicks);

private:
    struct Tally
    {
        bool active;
        Colour3 colour;
    };

    // area: the part of the cell the overlays may draw in (DrawableArea).
    void DrawAudioMeters(const AVPicture& picture, const CellOverlayInput& input, const Rectangle& area);
    void DrawClock(const AVPicture& picture, const CellOverlayInput& input, const Rectangle& area, int64_t nowTicks);
    void DrawNameBox(const AVPicture& picture, const CellOverlayInput& input, const Rectangle& area,
                     const Tally& tally);
    static Tally TallyOf(const CellOverlayInput& input);
    static void DrawTallyBorder(const AVPicture& picture, const CellOverlayInput& input, const Rectangle& area,
                                const Tally& tally);

    std::unique_ptr<CTextLabel> m_nameLabel;
    std::unique_ptr<CTextLabel> m_clockLabel;
    std::unique_ptr<CTextLabel> m_channelNumberLabel;
};

}  // namespace multiviewer
