#pragma once

namespace multiviewer
{

// A rectangle in window pixels.
struct PixelRect
{
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;

    float Right() const { return left + width; }
    float Bottom() const { return top + height; }
};

// Where an audio dialog of the full-screen view opens, in window pixels: under the button that
// opened it, or above the button when it does not fit below; shifted sideways as far as needed to
// stay inside the window, with its arrow shifted by as much so that it still points at the button.
struct AudioDialogPlacement
{
    float Left;       // of the dialog
    float Top;        // of the dialog
    float ArrowLeft;  // of the arrow, inside the dialog
    bool Above;       // the dialog stands above the button, its arrow on its lower edge
};

// The mixer shows at most this many channel columns: the routing masks have 32 bits.
constexpr int kMaxMixerColumns = 32;

// Widths in dp of the two dialogs' content: the mixer's grid for a source of channelCount
// channels (at least eight columns wide), and the audio-swap list.
int MixerWidthDp(int channelCount);
constexpr int kAudioSwapWidthDp = 800;

// The dialog (its size in pixels, the arrow's width included in neither) opened from button in
// a window of windowWidth x windowHeight pixels at a density-independent pixel ratio of dp.
AudioDialogPlacement PlaceAudioDialog(const PixelRect& button, float dialogWidth, float dialogHeight,
                                      float windowWidth, float windowHeight, float dp);

}  // namespace multiviewer
