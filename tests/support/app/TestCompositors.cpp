/*
 * Builds compositor factories for tests. Each returned lambda ignores the slot index and makes one
 * of three compositors for the live settings and name: an idle one, a previewing one, or a real
 * CMultiTransmitter whose seams carry a frame capture. Helpers fill a one-colour BGRA preview
 * frame and push frames straight into a compositor's preview queue.
 */
#include "TestCompositors.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace multiviewer
{

CompositorFactory IdleCompositors()
{
    return [](int, VevizerorSettings& live, const std::string& name) -> std::unique_ptr<CMultiTransmitter> {
        return std::make_unique<CIdleCompositor>(&live, name);
    };
}

void CPreviewingCompositor::Start()
{
    // The preview thread runs PreviewThread on this object.
    m_previewThread = std::thread(&CPreviewingCompositor::PreviewThread, this);
}

bool CPreviewingCompositor::PushComposed(const std::vector<uint8_t>& picture)
{
    VideoFrame frame = NewComposedFrame();
    if (!frame.Picture)
        return false;
    // Copies the picture's bytes into the first plane; the caller sizes the picture to the output.
    std::copy(picture.begin(), picture.end(), frame.Picture->data[0]);
    // The backlog is raised before the push. When the queue is full, it is taken back and the
    // frame is freed.
    ++m_previewBacklog;
    if (m_composedQueue.TryPush(frame))
        return true;
    --m_previewBacklog;
    FreeComposedFrame(frame);
    return false;
}

CompositorFactory PreviewingCompositors()
{
    return [](int, VevizerorSettings& live, const std::string& name) -> std::unique_ptr<CMultiTransmitter> {
        return std::make_unique<CPreviewingCompositor>(&live, name);
    };
}

CompositorFactory CapturingCompositors(MultiTransmitterSeams::FrameCapture capture)
{
    // The capture is copied into the lambda, so every compositor it makes uses the same capture.
    return [capture](int, VevizerorSettings& live, const std::string& name) -> std::unique_ptr<CMultiTransmitter> {
        MultiTransmitterSeams seams;
        seams.Capture = capture;
        return std::make_unique<CMultiTransmitter>(&live, name, seams);
    };
}

VideoFrame SolidPreviewFrame(int width, int height, uint32_t rgb)
{
    VideoFrame frame;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    frame.Pixels = std::shared_ptr<uint8_t[]>(new uint8_t[pixels * 4]);
    for (size_t i = 0; i < pixels; ++i)
    {
        uint8_t* bgra = frame.Pixels.get() + i * 4;
        // 0xRRGGBB is stored blue first. For example, 0x204080 gives the bytes 80 40 20 FF.
        bgra[0] = static_cast<uint8_t>(rgb & 255);
        bgra[1] = static_cast<uint8_t>(rgb >> 8 & 255);
        bgra[2] = static_cast<uint8_t>(rgb >> 16 & 255);
        bgra[3] = 255;
    }
    frame.Width = width;
    frame.Height = height;
    frame.LineStride = width * 4;
    return frame;
}

bool PushPreview(CMultiTransmitter& compositor, const VideoFrame& frame)
{
    // Pushes a copy, so the caller's frame is left unchanged; the Pixels buffer is shared, not
    // duplicated.
    VideoFrame copy = frame;
    return compositor.GetPreviewQueue().TryPush(copy);
}

}  // namespace multiviewer
