#pragma once

#include "VevizerorLayout.h"

namespace multiviewer
{

// Where an audio dialog of the full-screen view opens, in dp on a 1920 x 1080 reference screen:
// beside the bottom of its cell, shifted left as far as needed to keep its right edge at 1905 or
// less, with its arrow shifted right by as much so that it still points at the cell.
struct AudioDialogPlacement
{
    int Width;      // of the dialog's sizer
    int Left;       // of the dialog
    int Top;        // of the dialog
    int ArrowLeft;  // of the arrow, inside the dialog
};

// The mixer shows at most this many channel columns: the routing masks have 32 bits.
constexpr int kMaxMixerColumns = 32;

// A cell of a layout type on the reference screen; an empty rectangle for a cell it lacks.
Rectangle ReferenceCell(int layoutType, int cell);
// The mixer of a cell, for a source of channelCount channels.
AudioDialogPlacement MixerPlacement(const Rectangle& cell, int channelCount);
// The audio-swap dialog of a cell.
AudioDialogPlacement AudioSwapPlacement(const Rectangle& cell);

}  // namespace multiviewer
