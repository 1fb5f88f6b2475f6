// A connection to one named source. A thread of its own finds the source in the registry,
// connects, greets the sender with the wanted bandwidth, then reads and checks every message;
// when the sender goes away or breaks the protocol it drops the connection and looks the name up
// again until the source is back. Frames wait in bounded queues (the oldest go first) until a
// capture takes them; captured frames stay valid until freed. Pictures that come in shared
// memory are handed out where they lie, read-only, and their buffers go back to the sender once
// the last holder lets go of them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "InboundStream.h"
#include "MappedPool.h"
#include "NDIlib.h"
#include "ReceivedFrames.h"
#include "ReleaseArea.h"
#include "SenderLink.h"
#include "Wire.h"

namespace ndi_layer
{

class FrameSync;

class Receiver
{
public:
    static constexpr size_t kMaxQueuedVideo = 4;
    static constexpr size_t kMaxQueuedAudio = 64;
    static constexpr size_t kMaxQueuedMetadata = 64;
    // A sender that takes no byte of a greeting, tally or metadata for this long is dropped and
    // connected again later, so none of these writes can hang.
    static constexpr std::chrono::milliseconds kWriteStallLimit{1000};
    // A connect that the sender does not take up within this time is given up and tried again.
    static constexpr std::chrono::milliseconds kConnectTimeout{2000};

    // nullptr when creation is switched to fail, no source is named or its thread cannot start.
    static std::unique_ptr<Receiver> Create(const NDIlib_recv_create_v3_t& settings);
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    NDIlib_frame_type_e Capture(NDIlib_video_frame_v2_t* video, NDIlib_audio_frame_v3_t* audio,
                                NDIlib_metadata_frame_t* metadata, uint32_t timeoutMs);
    void FreeVideo(const NDIlib_video_frame_v2_t& video);
    void FreeAudio(const NDIlib_audio_frame_v3_t& audio);
    void FreeMetadata(const NDIlib_metadata_frame_t& metadata);
    bool SetTally(const NDIlib_tally_t& tally);
    bool SendMetadata(const NDIlib_metadata_frame_t& metadata);
    int Connections();
    bool SetVideoAllocator(void* opaque, NDIlib_video_alloc_t allocator, NDIlib_video_free_t deallocator);
    // From attaching until detaching, video and audio go to the frame synchroniser instead of the
    // capture queues. One at a time; false when another is attached.
    bool AttachFrameSync(FrameSync* frameSync);
    void DetachFrameSync(FrameSync* frameSync);

private:
    Receiver(const NDIlib_recv_create_v3_t& settings, int wakeFd);
    void Run();
    int ConnectToSource();
    // Serves one connection until it ends.
    void Serve(int fd);
    bool ReadMessage(InboundStream& in, uint64_t connection);
    bool ReadVideo(InboundStream& in, uint64_t bodyBytes);
    bool ReadPool(InboundStream& in, uint64_t bodyBytes);
    bool ReadReleaseArea(InboundStream& in, uint64_t bodyBytes);
    bool ReadSharedVideo(InboundStream& in, uint64_t bodyBytes, uint64_t connection);
    bool ReadAudio(InboundStream& in, uint64_t bodyBytes);
    bool ReadMetadata(InboundStream& in, uint64_t bodyBytes);
    bool WantsVideo() const;
    // Fills in the frame of a picture whose pixels video already points at (tight planes as
    // sent), converts it to the wanted format, and hands it on.
    void Deliver(const VideoBody& body, const std::vector<char>& metadata, std::shared_ptr<ReceivedVideo> video);
    // Moves a picture into a buffer of the custom allocator, when one is set. False when the
    // allocator refuses or describes a buffer that does not fit: the frame is then dropped.
    bool PlaceInCustomBuffer(ReceivedVideo& video);
    template <typename Queue, typename Item>
    void Enqueue(Queue& queue, size_t limit, Item item);

    const std::string sourceName_;
    const std::string sourceAddress_;
    const NDIlib_recv_color_format_e colorFormat_;
    const NDIlib_recv_bandwidth_e bandwidth_;
    const int wakeFd_;  // readable once the receiver stops: ends a connect in progress
    const std::shared_ptr<SenderLink> link_;

    // The receiver thread's own.
    std::map<uint32_t, std::shared_ptr<const MappedPool>> pools_;  // of the current connection
    bool sharedVideoRefused_ = false;                              // a sender's pool could not be used
    bool releaseAreaAsked_ = false;                                // in the current connection's greeting
    std::shared_ptr<ReleaseArea> releaseArea_;                     // of the current connection, once sent
    bool releaseAreaRefused_ = false;                              // a sender's release area could not be used

    std::mutex mutex_;
    std::condition_variable arrived_;  // a frame was queued, or the receiver stops
    bool stopping_ = false;
    int fd_ = -1;  // the connected socket, -1 while disconnected
    NDIlib_tally_t tally_;
    void* allocatorOpaque_ = nullptr;
    NDIlib_video_alloc_t allocator_ = nullptr;
    NDIlib_video_free_t deallocator_ = nullptr;
    FrameSync* frameSync_ = nullptr;
    std::deque<std::shared_ptr<ReceivedVideo>> videoQueue_;
    std::deque<std::unique_ptr<ReceivedAudio>> audioQueue_;
    std::deque<std::unique_ptr<ReceivedMetadata>> metadataQueue_;
    // Frames handed out by captures and not yet freed, by their data pointer.
    std::unordered_multimap<const void*, std::shared_ptr<ReceivedVideo>> capturedVideo_;
    std::unordered_map<const void*, std::unique_ptr<ReceivedAudio>> capturedAudio_;
    std::unordered_map<const void*, std::unique_ptr<ReceivedMetadata>> capturedMetadata_;
    std::thread thread_;
};

}  // namespace ndi_layer
