// A published source: its registry entry, its listening socket, an accept thread and one
// connection per greeted receiver of this user, at most kMaxConnections, some of them kept for
// processes that have none. Every send encodes the frame once into a message that all
// connections share, so the caller's buffer is never read after a send returns.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "NDIlib.h"
#include "GreetingQueue.h"
#include "Registry.h"
#include "SenderConnection.h"
#include "VideoLayout.h"
#include "VideoPool.h"
#include "Wire.h"

namespace ndi_layer
{

class Sender final : public ConnectionOwner
{
public:
    // Queue bound for metadata from receivers that nobody captures.
    static constexpr size_t kMaxReceivedMetadata = 64;
    // Receivers served at once; more are refused until one leaves or is dropped.
    static constexpr size_t kMaxConnections = 32;
    // The last connections go to processes that have none yet, one each: however many
    // connections one process or a few open, other programs still get served.
    static constexpr size_t kKeptForNewProcesses = 8;
    // How long pictures go through the sockets after shared memory could not be had, unless
    // their size changes first.
    static constexpr std::chrono::seconds kPoolRetryInterval{2};

    // nullptr when the name is empty or taken, or the transport cannot start.
    static std::unique_ptr<Sender> Create(const NDIlib_send_create_t& settings);
    ~Sender();

    void SendVideo(const NDIlib_video_frame_v2_t& frame);
    void SendAudio(const NDIlib_audio_frame_v2_t& frame);
    void SendMetadata(const NDIlib_metadata_frame_t& frame);
    NDIlib_frame_type_e Capture(NDIlib_metadata_frame_t* metadata, uint32_t timeoutMs);
    void FreeMetadata(const NDIlib_metadata_frame_t& metadata);
    bool GetTally(NDIlib_tally_t* tally, uint32_t timeoutMs);
    int GetConnections(uint32_t timeoutMs);
    const NDIlib_source_t* Source() const { return &source_; }

    void OnConnectionChanged() override;
    void OnReceiverMetadata(std::string text, int64_t timecode) override;

private:
    // Takes over the listener and both ends of the wake-up pipe.
    Sender(SourceEntry entry, int listener, const int wakePipe[2], bool clockVideo);
    void AcceptLoop();
    // Starts serving a receiver that greeted, unless too many are served already (the last few
    // only when it is its process's first), or its threads cannot start.
    void Admit(const GreetingQueue::Greeted& greeted);
    // A buffer of the pool for pictures of this size, held by the caller until it has offered
    // the picture; none when shared memory cannot be had. When every buffer is held, the
    // connections that hold the oldest pictures are dropped.
    std::optional<uint32_t> AcquireSharedBuffer(size_t pictureBytes);
    // Offers the picture in shared memory to these connections.
    void OfferShared(const std::vector<std::shared_ptr<SenderConnection>>& connections, const VideoBody& body,
                     const std::vector<Plane>& planes, const uint8_t* pixels, const char* metadata);
    // Joins and drops the connections whose peer went away.
    void ReapClosedConnections();
    std::vector<std::shared_ptr<SenderConnection>> OpenConnections();
    NDIlib_tally_t CombinedTally();
    int CountOpen();
    size_t CountOpenFrom(pid_t process);
    void PaceVideo(int rateN, int rateD);

    const SourceEntry entry_;
    NDIlib_source_t source_;
    std::unique_ptr<SourceRegistration> registration_;
    const int listener_;
    const int wakePipe_[2];
    const bool clockVideo_;
    std::chrono::steady_clock::time_point nextVideoTime_{};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<std::shared_ptr<SenderConnection>> connections_;
    uint64_t statusVersion_ = 0;    // counts greetings, tally changes and closings
    uint64_t capturedVersion_ = 0;  // the version NDIlib_send_capture last reported
    NDIlib_tally_t reportedTally_;  // the tally NDIlib_send_get_tally last reported
    std::deque<std::pair<std::string, int64_t>> receivedMetadata_;
    std::unordered_map<const char*, std::unique_ptr<char[]>> capturedMetadata_;
    std::thread acceptThread_;

    // Used by the sending thread only.
    std::mutex sendMutex_;
    std::shared_ptr<VideoPool> pool_;  // for the current picture size, once made
    uint32_t nextPoolId_ = 1;
    uint64_t sharedPictures_ = 0;  // pictures offered in shared memory, which numbers them
    size_t poolPictureBytes_ = 0;  // the size that pool_ (or the failure to make one) is for
    std::chrono::steady_clock::time_point poolRetryTime_{};  // when a pool that failed is tried again
};

}  // namespace ndi_layer
