// A frame synchroniser on a receiver: keeps the newest picture and a bounded backlog of audio,
// and hands them out on the caller's clock without ever waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "NDIlib.h"
#include "ReceivedFrames.h"

namespace ndi_layer
{

class Receiver;

class FrameSync
{
public:
    // Audio kept for a caller that does not capture, in seconds of the source's rate.
    static constexpr double kMaxBacklogSeconds = 0.5;

    // nullptr when creation is switched to fail or the receiver has a frame synchroniser.
    static std::unique_ptr<FrameSync> Create(Receiver& receiver);
    ~FrameSync();  // detaches; frees whatever captures still hold
    FrameSync(const FrameSync&) = delete;
    FrameSync& operator=(const FrameSync&) = delete;

    void CaptureVideo(NDIlib_video_frame_v2_t& video);
    void FreeVideo(const NDIlib_video_frame_v2_t& video);
    void CaptureAudio(NDIlib_audio_frame_v3_t& audio, int channels, int samples);
    void FreeAudio(const NDIlib_audio_frame_v3_t& audio);

    // From the receiver's thread. Returns the picture it replaces, for the caller to let go of
    // outside its own lock.
    std::shared_ptr<ReceivedVideo> OnVideo(std::shared_ptr<ReceivedVideo> video);
    void OnAudio(const ReceivedAudio& audio);

private:
    explicit FrameSync(Receiver& receiver) : receiver_(receiver) {}

    Receiver& receiver_;
    std::mutex mutex_;
    std::shared_ptr<ReceivedVideo> latest_;
    std::unordered_multimap<const void*, std::shared_ptr<ReceivedVideo>> capturedVideo_;
    int sampleRate_ = 0;                      // 0 until the first audio
    std::vector<std::deque<float>> backlog_;  // one per source channel
    std::unordered_map<const void*, std::unique_ptr<float[]>> capturedAudio_;
};

}  // namespace ndi_layer
