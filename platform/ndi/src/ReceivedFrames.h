// The frames a receiver got from its sender, as records of the public API that own their bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NDIlib.h"

namespace ndi_layer
{

struct ReceivedVideo
{
    ReceivedVideo() = default;
    ReceivedVideo(const ReceivedVideo&) = delete;
    ReceivedVideo& operator=(const ReceivedVideo&) = delete;
    // Gives a custom allocator's buffer back, once.
    ~ReceivedVideo()
    {
        if (freeBuffer)
            freeBuffer(frame);
    }

    NDIlib_video_frame_v2_t frame;  // p_data and p_metadata point into this record, freeBuffer's or lease's
    // A sender's buffer in shared memory that p_data points into, given back once let go.
    std::shared_ptr<void> lease;
    std::unique_ptr<uint8_t[]> pixels;
    std::string metadata;
    std::function<void(const NDIlib_video_frame_v2_t&)> freeBuffer;
};

struct ReceivedAudio
{
    NDIlib_audio_frame_v3_t frame;  // p_data and p_metadata point into this record
    std::vector<float> samples;
    std::string metadata;
};

struct ReceivedMetadata
{
    NDIlib_metadata_frame_t frame;  // p_data points into text
    std::vector<char> text;         // zero-terminated
};

// Takes a frame that a capture handed out, by its data pointer, out of the table of such frames;
// empty when the table does not hold it. The caller lets it go outside its lock.
template <typename Table>
typename Table::mapped_type TakeCaptured(Table& table, const void* data)
{
    typename Table::mapped_type taken;
    const auto found = table.find(data);
    if (found != table.end())
    {
        taken = std::move(found->second);
        table.erase(found);
    }
    return taken;
}

}  // namespace ndi_layer
