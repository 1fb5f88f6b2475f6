#pragma once

#include <cstdint>

#include "Frames.h"
#include "MultiTransmitter.h"
#include "VevizerorSlots.h"

namespace multiviewer
{

// Compositors for AppSeams::MakeCompositor.

// Compositors that start no thread: nothing reaches their preview queues but what the test puts
// there (PushPreview).
CompositorFactory IdleCompositors();

// Real compositors whose cells take their frames from capture instead of the network.
CompositorFactory CapturingCompositors(MultiTransmitterSeams::FrameCapture capture);

// A preview picture of one colour (0xRRGGBB) as the preview thread hands them to the GUI: BGRA,
// owned by whoever pops it.
VideoFrame SolidPreviewFrame(int width, int height, uint32_t rgb);

// Queues a preview picture of the compositor; false when its queue is full.
bool PushPreview(CMultiTransmitter& compositor, const VideoFrame& frame);

}  // namespace multiviewer
