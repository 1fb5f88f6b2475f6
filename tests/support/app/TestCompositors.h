#pragma once

#include <cstdint>

#include "Frames.h"
#include "MultiTransmitter.h"
#include "VevizerorSlots.h"

namespace multiviewer
{

// Compositors for AppSeams::MakeCompositor and for slots under test.

// A compositor that starts no thread: nothing reaches its preview queue but what the test puts
// there (PushPreview).
class CIdleCompositor : public CMultiTransmitter
{
public:
    using CMultiTransmitter::CMultiTransmitter;
    void Start() override {}
};

// Idle compositors for every slot.
CompositorFactory IdleCompositors();

// Real compositors whose cells take their frames from capture instead of the network.
CompositorFactory CapturingCompositors(MultiTransmitterSeams::FrameCapture capture);

// A preview picture of one colour (0xRRGGBB) as the preview thread hands them to the GUI: BGRA,
// owned by whoever pops it.
VideoFrame SolidPreviewFrame(int width, int height, uint32_t rgb);

// Queues a preview picture of the compositor; false when its queue is full.
bool PushPreview(CMultiTransmitter& compositor, const VideoFrame& frame);

}  // namespace multiviewer
