// Receives a compositor's network output in the test process, for pixel checks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "NDIlib.h"
#include "NdiTestSupport.h"
#include "PipelineTestSupport.h"

namespace multiviewer
{

struct Yuv
{
    uint8_t y, cb, cr;
    bool operator==(const Yuv&) const = default;
};

struct ReceiverDeleter
{
    void operator()(NDIlib_recv_instance_type* receiver) const { NDIlib_recv_destroy(receiver); }
};

// Receives a compositor's output in this process.
class OutputReceiver
{
public:
    explicit OutputReceiver(const std::string& name)
    {
        const std::string fullName = ndi_test::FullSourceName(name);
        NDIlib_recv_create_v3_t settings;
        settings.source_to_connect_to.p_ndi_name = fullName.c_str();
        settings.color_format = NDIlib_recv_color_format_fastest;
        m_receiver.reset(NDIlib_recv_create_v4(&settings));
    }

    // Waits for a picture that passes `accept`, which sees every picture received until then.
    bool WaitForPicture(const std::function<bool(const NDIlib_video_frame_v2_t&)>& accept,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        return pipeline_test::WaitUntil(
            [&] {
                NDIlib_video_frame_v2_t frame;
                if (NDIlib_recv_capture_v3(m_receiver.get(), &frame, nullptr, nullptr, 100) != NDIlib_frame_type_video)
                    return false;
                const bool accepted = accept(frame);
                NDIlib_recv_free_video_v2(m_receiver.get(), &frame);
                return accepted;
            },
            timeout);
    }

    // Takes what arrives next (waiting up to 100 ms) and counts it as a picture or an audio chunk.
    void CountNext(int& pictures, int& audioChunks)
    {
        NDIlib_video_frame_v2_t video;
        NDIlib_audio_frame_v3_t audio;
        switch (NDIlib_recv_capture_v3(m_receiver.get(), &video, &audio, nullptr, 100))
        {
        case NDIlib_frame_type_video:
            ++pictures;
            NDIlib_recv_free_video_v2(m_receiver.get(), &video);
            break;
        case NDIlib_frame_type_audio:
            ++audioChunks;
            NDIlib_recv_free_audio_v3(m_receiver.get(), &audio);
            break;
        default:
            break;
        }
    }

    NDIlib_recv_instance_t Get() { return m_receiver.get(); }

private:
    std::unique_ptr<NDIlib_recv_instance_type, ReceiverDeleter> m_receiver;
};

inline Yuv PixelOf(const NDIlib_video_frame_v2_t& frame, int x, int y)
{
    const uint8_t* pair = frame.p_data + static_cast<size_t>(y) * frame.line_stride_in_bytes + (x & ~1) * 2;
    return {pair[1 + 2 * (x & 1)], pair[0], pair[2]};
}

}  // namespace multiviewer
