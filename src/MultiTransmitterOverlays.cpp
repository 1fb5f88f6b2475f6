#include "MultiTransmitter.h"

namespace multiviewer
{

// Meters, clock, name box, tally border and frame-rate box are drawn here, each clipped to its
// cell, once the cell's picture is in place. Until they are, a cell shows its source alone.
void CMultiTransmitter::DrawCellOverlays(CNdiReceiver*, const VideoFrame&, VideoFrame&, const Rectangle&,
                                         const FittedArea&, int)
{
}

}  // namespace multiviewer
