#include "SharedPicture.h"

#include <ippi.h>

namespace multiviewer
{

VideoFrame CSharedPicture::Capture(NDIlib_framesync_instance_t frameSync,
                                   NDIlib_frame_format_type_e fieldType)
{
    NDIlib_video_frame_v2_t source;
    std::lock_guard lock(m_mutex);
    NDIlib_framesync_capture_video(frameSync, &source, fieldType);
    if (!IsIdentifiable(source)) {
        m_holdsPicture = false;
        m_picture = CopyVideoFrame(source);
    } else if (!m_holdsPicture || !(IdentityOf(source) == m_identity)) {
        m_picture = CopyVideoFrame(source);
        m_identity = IdentityOf(source);
        m_holdsPicture = m_picture.HasPicture();
    }
    NDIlib_framesync_free_video(frameSync, &source);
    VideoFrame frame = m_picture;
    if (frame.HasPicture())
        frame.CaptureTime = NowIn100nsTicks();
    return frame;
}

VideoFrame CSharedPicture::CopyVideoFrame(const NDIlib_video_frame_v2_t& source)
{
    const bool packed422 = source.FourCC == NDIlib_FourCC_video_type_UYVY ||
                           source.FourCC == NDIlib_FourCC_video_type_UYVA;
    if (source.p_data == nullptr || source.xres <= 0 || source.yres <= 0 || !packed422 ||
        source.line_stride_in_bytes < source.xres * 2)
        return {};
    VideoFrame frame;
    const size_t bytes =
        static_cast<size_t>(source.yres) * static_cast<size_t>(source.line_stride_in_bytes);
    frame.Pixels.reset(new uint8_t[bytes]);
    if (ippiCbYCr422ToYCbCr422_8u_C2R(source.p_data, source.line_stride_in_bytes,
                                      frame.Pixels.get(), source.line_stride_in_bytes,
                                      {source.xres, source.yres}) != ippStsNoErr)
        return {};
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
    return {source.timestamp,           source.timecode, source.xres, source.yres,
            source.line_stride_in_bytes, source.FourCC};
}

bool CSharedPicture::IsIdentifiable(const NDIlib_video_frame_v2_t& source)
{
    return source.timestamp != 0 && source.timestamp != NDIlib_recv_timestamp_undefined;
}

}  // namespace multiviewer
