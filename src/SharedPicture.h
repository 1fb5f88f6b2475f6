#pragma once

#include <cstdint>
#include <mutex>

#include <NDIlib.h>

#include "Frames.h"

namespace multiviewer
{

// The latest picture of one connection. A picture is converted once, when the frame
// synchroniser first hands it out, and every later capture of the same picture shares that
// conversion, so the cells and ticks that show one source do not copy it again.
class CSharedPicture
{
public:
    // The synchroniser's current picture; a frame without a picture when it has none.
    VideoFrame Capture(NDIlib_framesync_instance_t frameSync, NDIlib_frame_format_type_e fieldType);

    // A new frame record of the network frame's picture, reordered from UYVY to the CPU
    // compositor's Y0 Cb Y1 Cr. Frames without data, of zero size or not in UYVY (or UYVA,
    // whose UYVY plane is taken) give a frame without a picture.
    static VideoFrame CopyVideoFrame(const NDIlib_video_frame_v2_t& source);

private:
    // What tells one received picture from the next.
    struct Identity
    {
        int64_t Timestamp = 0;
        int64_t Timecode = 0;
        int Width = 0;
        int Height = 0;
        int LineStride = 0;
        NDIlib_FourCC_video_type_e FourCC = NDIlib_FourCC_video_type_UYVY;
        bool operator==(const Identity&) const = default;
    };
    static Identity IdentityOf(const NDIlib_video_frame_v2_t& source);
    static bool IsIdentifiable(const NDIlib_video_frame_v2_t& source);

    std::mutex m_mutex;
    bool m_holdsPicture = false;
    Identity m_identity;
    VideoFrame m_picture;
};

}  // namespace multiviewer
