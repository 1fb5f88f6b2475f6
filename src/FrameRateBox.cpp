/*
 * Keeps a frame-rate label whose text is rebuilt only when asked, and draws it over a translucent
 * box sized to the label.
 */
#include "FrameRateBox.h"

#include "FontData.h"
#include "OverlayClip.h"
#include "OverlayColours.h"
#include "OverlayTexts.h"

namespace multiviewer
{

// Integer division: a 1080-row picture gives 14-pixel text.
CFrameRateBox::CFrameRateBox(int pictureHeight) : m_label("", 0, 0, kOverlayFontName, pictureHeight / 75)
{
    m_label.SetColour(kLabelTextColour.data());
}

void CFrameRateBox::Update(double measuredRate, float targetRate)
{
    m_label.SetText(FrameRateLabelText(measuredRate, targetRate));
}

void CFrameRateBox::Draw(const AVPicture& picture, const Rectangle& cell, bool refreshDue, double measuredRate,
                         float targetRate)
{
    if (refreshDue)
    {
        Update(measuredRate, targetRate);
    }
    // The box is blended first so the text lands on top of it.
    BlendRectInCell(picture, cell, 0, 0, m_label.GetWidth(), m_label.GetLineHeight(), kOverlayBoxColour,
                    kOverlayBoxAlpha);
    m_label.Draw(picture, CellClip(cell), false);
}

}  // namespace multiviewer
