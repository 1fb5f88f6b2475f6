/*
 * Holds one connection's receiver and frame synchroniser in a shared Instances object, and caches
 * the last picture captured from them. Capture asks the synchroniser for its picture and compares
 * it with the cached one by identity. A repeat is given straight back to the synchroniser and the
 * cached frame is returned. A new picture is wrapped in a frame whose release frees it to the
 * synchroniser and keeps Instances alive. All state sits under m_mutex, and the calls run in the
 * order Attach, Capture, Detach.
 */
#include "SharedPicture.h"

namespace multiviewer
{

struct CSharedPicture::Instances
{
    Instances(NDIlib_recv_instance_t receiver, NDIlib_framesync_instance_t frameSync,
              std::shared_ptr<void> videoAllocator)
        : Receiver(receiver), FrameSync(frameSync), VideoAllocator(std::move(videoAllocator))
    {}
    // The synchroniser is destroyed before the receiver. VideoAllocator, a member, is released
    // only after this body ends.
    ~Instances()
    {
        if (FrameSync != nullptr)
            NDIlib_framesync_destroy(FrameSync);
        if (Receiver != nullptr)
            NDIlib_recv_destroy(Receiver);
    }
    Instances(const Instances&) = delete;
    Instances& operator=(const Instances&) = delete;

    const NDIlib_recv_instance_t Receiver;
    const NDIlib_framesync_instance_t FrameSync;
    const std::shared_ptr<void> VideoAllocator;  // released after the instances, which use it
};

void CSharedPicture::Attach(NDIlib_recv_instance_t receiver, NDIlib_framesync_instance_t frameSync,
                            std::shared_ptr<void> videoAllocator)
{
    std::lock_guard lock(m_mutex);
    m_instances = std::make_shared<Instances>(receiver, frameSync, std::move(videoAllocator));
}

// Picture and instances are moved into locals so that their release, which may free a picture or
// destroy the instances, runs after the mutex is unlocked at the end of the function.
void CSharedPicture::Detach()
{
    VideoFrame picture;
    std::shared_ptr<Instances> instances;
    {
        std::lock_guard lock(m_mutex);
        picture = std::move(m_picture);
        // Resets the moved-from member to a known empty frame.
        m_picture = {};
        m_holdsPicture = false;
        instances = std::move(m_instances);
    }
}

VideoFrame CSharedPicture::Capture(NDIlib_frame_format_type_e fieldType)
{
    std::lock_guard lock(m_mutex);
    if (!m_instances || m_instances->FrameSync == nullptr)
        return {};
    NDIlib_video_frame_v2_t source;
    NDIlib_framesync_capture_video(m_instances->FrameSync, &source, fieldType);
    // Without a usable timestamp, a picture cannot be matched to the next one. It is always taken
    // fresh, and m_holdsPicture stays false so the next capture replaces it.
    if (!IsIdentifiable(source))
    {
        m_holdsPicture = false;
        m_picture = Share(source);
    }
    else if (!m_holdsPicture || !(IdentityOf(source) == m_identity))
    {
        m_picture = Share(source);
        m_identity = IdentityOf(source);
        // Stays false when ShareVideoFrame rejected the picture, so the next capture retries
        // instead of matching an empty frame.
        m_holdsPicture = m_picture.HasPicture();
    }
    else
    {
        NDIlib_framesync_free_video(m_instances->FrameSync, &source);
    }
    VideoFrame frame = m_picture;
    // The copy gets the time of this capture even when the picture is a repeat; m_picture keeps
    // its own.
    if (frame.HasPicture())
        frame.CaptureTime = NowIn100nsTicks();
    return frame;
}

VideoFrame CSharedPicture::Share(const NDIlib_video_frame_v2_t& source)
{
    // The lambda holds its own reference to the instances, so a frame still in use after Detach
    // keeps the synchroniser alive until it goes. It is mutable because free_video takes a
    // non-const frame.
    return ShareVideoFrame(source, [instances = m_instances, frame = source]() mutable {
        NDIlib_framesync_free_video(instances->FrameSync, &frame);
    });
}

VideoFrame CSharedPicture::ShareVideoFrame(const NDIlib_video_frame_v2_t& source, std::function<void()> release)
{
    const bool packed422 =
        source.FourCC == NDIlib_FourCC_video_type_UYVY || source.FourCC == NDIlib_FourCC_video_type_UYVA;
    // UYVY takes 2 bytes per pixel, so a 1920-wide picture needs a stride of at least 3840.
    if (source.p_data == nullptr || source.xres <= 0 || source.yres <= 0 || !packed422 ||
        source.line_stride_in_bytes < source.xres * 2)
    {
        release();
        return {};
    }
    VideoFrame frame;
    // The deleter ignores the pointer and runs release once, when the last copy of Pixels goes.
    frame.Pixels = std::shared_ptr<uint8_t[]>(source.p_data, [release = std::move(release)](uint8_t*) { release(); });
    frame.Order = PixelOrder::CbYCr;
    frame.Width = source.xres;
    frame.Height = source.yres;
    frame.FrameRateN = source.frame_rate_N;
    frame.FrameRateD = source.frame_rate_D;
    frame.LineStride = source.line_stride_in_bytes;
    frame.FrameFormatType = source.frame_format_type;
    frame.CaptureTime = NowIn100nsTicks();
    frame.Timestamp = source.timestamp;
    return frame;
}

CSharedPicture::Identity CSharedPicture::IdentityOf(const NDIlib_video_frame_v2_t& source)
{
    return {source.timestamp, source.timecode, source.xres, source.yres, source.line_stride_in_bytes, source.FourCC};
}

bool CSharedPicture::IsIdentifiable(const NDIlib_video_frame_v2_t& source)
{
    return source.timestamp != 0 && source.timestamp != NDIlib_recv_timestamp_undefined;
}

}  // namespace multiviewer
