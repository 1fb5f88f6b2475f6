#pragma once

#include <cstdint>
#include <vector>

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

// A compositor that composes nothing itself: its preview thread turns the packed 4:2:2
// pictures the caller hands it (PushComposed) into the GUI's preview pictures, as it does with
// the pictures it composes in the program.
class CPreviewingCompositor : public CMultiTransmitter
{
public:
    using CMultiTransmitter::CMultiTransmitter;
    void Start() override;
    // Queues a copy of a picture of the output size (Y0 Cb Y1 Cr rows, no padding) for the
    // preview thread; false when its queue is full.
    bool PushComposed(const std::vector<uint8_t>& picture);
};

// Previewing compositors for every slot.
CompositorFactory PreviewingCompositors();

// Real compositors whose cells take their frames from capture instead of the network.
CompositorFactory CapturingCompositors(MultiTransmitterSeams::FrameCapture capture);

// A preview picture of one colour (0xRRGGBB) as the preview thread hands them to the GUI: BGRA,
// owned by whoever pops it.
VideoFrame SolidPreviewFrame(int width, int height, uint32_t rgb);

// Queues a preview picture of the compositor; false when its queue is full.
bool PushPreview(CMultiTransmitter& compositor, const VideoFrame& frame);

}  // namespace multiviewer
