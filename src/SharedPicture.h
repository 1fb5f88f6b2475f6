#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <NDIlib.h>

#include "Frames.h"

namespace multiviewer
{

// The network instances of one connection and its latest picture. Pictures are not copied:
// a capture hands out the frame synchroniser's own picture (Cb Y0 Cr Y1), held until the last
// copy of the frame record goes, and every later capture of the same picture shares it, so the
// cells and ticks that show one source never copy it. The instances live until the connection
// is detached and the last frame showing one of their pictures is gone.
class CSharedPicture
{
public:
    // Takes over the connection's receiver and, unless the connection is audio only, its frame
    // synchroniser; called once, before captures can begin. The receiver's video allocator, when
    // it has one, is kept alive until the instances are destroyed, since that gives its buffers
    // back.
    void Attach(NDIlib_recv_instance_t receiver, NDIlib_framesync_instance_t frameSync,
                std::shared_ptr<void> videoAllocator = nullptr);
    // Lets go of the picture and the instances; the synchroniser and then the receiver are
    // destroyed once no frame holds a picture of theirs. Called once the connection's threads
    // have ended and no capture can come.
    void Detach();

    // The synchroniser's current picture; a frame without a picture when it has none.
    VideoFrame Capture(NDIlib_frame_format_type_e fieldType);

    // A frame record sharing the network frame's picture, in its Cb Y0 Cr Y1 order; release
    // runs when the last copy of the record goes. Frames without data, of zero size or not in
    // UYVY (or UYVA, whose UYVY plane is taken) give a frame without a picture, and release
    // runs at once.
    static VideoFrame ShareVideoFrame(const NDIlib_video_frame_v2_t& source, std::function<void()> release);

private:
    struct Instances;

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
    // The captured picture as a frame record that gives it back to the synchroniser.
    VideoFrame Share(const NDIlib_video_frame_v2_t& source);

    std::mutex m_mutex;
    std::shared_ptr<Instances> m_instances;
    bool m_holdsPicture = false;
    Identity m_identity;
    VideoFrame m_picture;
};

}  // namespace multiviewer
