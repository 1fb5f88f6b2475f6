#include "AudioDialogPlacement.h"

#include <algorithm>

namespace multiviewer
{
namespace
{

// In dp: the gap kept to the window's edges, the arrow's size and its place when nothing shifts
// it, and the room between the button and the arrow's tip.
constexpr float kEdgeMargin = 15.0f;
constexpr float kArrowWidth = 16.0f;
constexpr float kArrowHeight = 8.0f;
constexpr float kArrowLeft = 10.0f;
constexpr float kButtonGap = 2.0f;

}  // namespace

int MixerWidthDp(int channelCount)
{
    return std::clamp(channelCount, 8, kMaxMixerColumns) * 22 + 63;
}

AudioDialogPlacement PlaceAudioDialog(const PixelRect& button, float dialogWidth, float dialogHeight,
                                      float windowWidth, float windowHeight, float dp)
{
    const float margin = kEdgeMargin * dp;
    const float buttonCentre = button.left + button.width / 2;
    const float arrowHalf = kArrowWidth * dp / 2;

    // The arrow at its usual place under the button, then the dialog kept inside the window.
    // A dialog wider than the window keeps its left edge (and its title) in view.
    float left = buttonCentre - arrowHalf - kArrowLeft * dp;
    left = std::min(left, windowWidth - margin - dialogWidth);
    left = std::max(left, margin);
    const float arrowLeft = std::clamp(buttonCentre - arrowHalf - left, 0.0f, std::max(dialogWidth - 2 * arrowHalf, 0.0f));

    const float reach = (kArrowHeight + kButtonGap) * dp;
    const float below = button.Bottom() + reach;
    const float above = button.top - reach - dialogHeight;
    const bool fitsBelow = below + dialogHeight <= windowHeight - margin;
    // A window too small for either side keeps the dialog's top (its title) in view.
    const bool useAbove = !fitsBelow && above >= 0;
    return {left, useAbove ? above : below, arrowLeft, useAbove};
}

}  // namespace multiviewer
