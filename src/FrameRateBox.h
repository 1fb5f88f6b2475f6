#pragma once

#include "TextLabel.h"
#include "VevizerorLayout.h"

namespace multiviewer
{

// The analytics box in the picture's top-left corner: the achieved and the target frame rate
// on a translucent box. Drawn by cell 0's worker, or by the GPU compositor's thread.
class CFrameRateBox
{
public:
    // The text is pictureHeight / 75 pixels high.
    explicit CFrameRateBox(int pictureHeight);

    // Sets the text from the measured rate (NaN before one is known) and the target rate.
    void Update(double measuredRate, float targetRate);

    // Refreshes the text when refreshDue (the once-a-second analytics refresh), else keeps it,
    // then draws box and text at the picture's origin, inside cell only.
    void Draw(const AVPicture& picture, const Rectangle& cell, bool refreshDue, double measuredRate, float targetRate);

    CTextLabel& GetLabel() { return m_label; }

private:
    CTextLabel m_label;
};

}  // namespace multiviewer
