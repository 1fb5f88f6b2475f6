// One greeted receiver's connection to a sender. A writer thread of its own sends what the
// sender offers, in order, so a receiver that reads slowly only ever holds up itself: of the
// video it keeps the newest kMaxQueuedPictures pictures not yet written, so that a writer thread
// that runs late by a few frame intervals loses no picture, and of audio and metadata a bounded
// number; in both the oldest go first. A receiver that takes no byte for kWriteStallLimit is dropped,
// so one that stopped reading holds neither threads nor pictures for long. A reader thread takes
// the receiver's tally and metadata; anything malformed closes the connection.
//
// A receiver that takes pictures in shared memory is sent each pool's descriptor once and then
// only the buffer of each picture. That message is small, so when nothing is queued or being
// written it goes out from the sending thread at once, and the writer thread does not wake. The
// connection holds every buffer it sent until the receiver gives it back, and pictures waiting to
// be written count against the same bound, kMaxHeldBuffers, half the pool: its share. A receiver
// that holds its share is sent nothing more until it gives a buffer back, and only the newest
// picture waits for it meanwhile: one that stopped for a moment, as a starved process does, and
// then gives everything back loses the pictures of its stop and none after. A receiver that gives
// back what it does not hold is dropped, and a dropped connection lets go of all it held. The
// sender drops a receiver that has held a picture both while more than kMaxHoldPictures newer
// ones were sent and for longer than kMaxHoldTime (OldestHeldPicture), and, when every buffer of
// the pool is held, the receiver that holds the oldest picture. A receiver that can, gives
// buffers back in a release area of its connection (ReleaseArea.h) rather than by message, so
// that no thread of the sender wakes for it: the sending thread takes back what was given there
// whenever it needs buffers, and a writer thread that waits for room looks there now and then.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <sys/types.h>

#include "NDIlib.h"
#include "ReleaseArea.h"
#include "VideoPool.h"
#include "Wire.h"

namespace ndi_layer
{

class ConnectionOwner
{
public:
    // Greeting, tally or closing of a connection.
    virtual void OnConnectionChanged() = 0;
    virtual void OnReceiverMetadata(std::string text, int64_t timecode) = 0;

protected:
    ~ConnectionOwner() = default;
};

class SenderConnection
{
public:
    // Queue bounds for pictures and for audio and metadata messages not yet written.
    static constexpr size_t kMaxQueuedPictures = 4;
    static constexpr size_t kMaxQueuedMessages = 64;
    static constexpr std::chrono::milliseconds kWriteStallLimit{2000};
    static constexpr size_t kMaxHeldBuffers = 8;
    // How many newer pictures may be sent while a receiver still holds one, and for how long it
    // may hold it. Its own queue, the pictures its application holds and those on the way fit
    // well within the count, so only a receiver that keeps pictures back or stopped reading goes
    // past it; the time tells the two apart, as the write-stall limit does for one that takes no
    // byte. Receivers within the count hold nothing but the newest kMaxHoldPictures + 1
    // pictures, which leaves buffers of the pool free for the next; one that stops for a moment
    // holds its share meanwhile, and should the pool run out, the holder of the oldest goes.
    static constexpr uint64_t kMaxHoldPictures = 10;
    static constexpr std::chrono::milliseconds kMaxHoldTime = kWriteStallLimit;
    static_assert(kMaxHoldPictures + 3 <= VideoPool::kBuffers);
    // How often a writer thread whose receiver holds its share looks for buffers given back in
    // the release area, which wakes no thread.
    static constexpr std::chrono::milliseconds kRoomPollInterval{5};
    // Largest picture message written from the sending thread; a socket takes it whole.
    static constexpr size_t kMaxDirectWriteBytes = 2048;

    // Takes over fd, whose receiver greeted asking for this bandwidth and saying whether it
    // takes pictures in shared memory and a release area. Throws std::system_error when its
    // threads cannot start; fd is closed then.
    SenderConnection(int fd, ConnectionOwner& owner, NDIlib_recv_bandwidth_e bandwidth, bool sharedVideo,
                     bool releaseArea);
    // Closes the socket and joins both threads.
    ~SenderConnection();
    SenderConnection(const SenderConnection&) = delete;
    SenderConnection& operator=(const SenderConnection&) = delete;

    // Queues a picture; the oldest picture not yet written goes when kMaxQueuedPictures wait.
    void OfferVideo(EncodedMessage video);
    // The same for the sender's picture of this number in a buffer of a pool, which the
    // connection holds from now on; fewer wait when the receiver holds many buffers.
    void OfferSharedVideo(EncodedMessage video, const std::shared_ptr<VideoPool>& pool, uint32_t index,
                          uint64_t picture);
    // Lets go of the buffers that the receiver gave back in its release area.
    void TakeBackReleased();
    void QueueMessage(EncodedMessage message);
    // Drops the connection, as if its receiver had gone.
    void Drop();

    bool IsClosed() const;
    bool TakesSharedVideo() const { return sharedVideo_; }
    // The receiver's process, -1 when unknown.
    pid_t PeerProcess() const { return peerProcess_; }
    // Buffers held, written or waiting to be.
    size_t HeldBuffers() const;
    struct HeldPicture
    {
        uint64_t number;
        std::chrono::steady_clock::time_point offered;
    };
    // The oldest picture whose buffer is held, written or waiting; none when none is held.
    std::optional<HeldPicture> OldestHeldPicture() const;
    NDIlib_recv_bandwidth_e Bandwidth() const;
    NDIlib_tally_t Tally() const;

private:
    void WriteLoop();
    void ReadLoop();
    bool ReadOneMessage();
    void Close();
    void QueueVideo(EncodedMessage video, std::unique_ptr<HeldBuffer> held);
    bool Write(const EncodedMessage& message, int descriptor = -1);
    // Writes the picture from the calling thread if it can go at once; false when the writer
    // thread must take it.
    bool TryWriteDirectly(const EncodedMessage& video, std::unique_ptr<HeldBuffer>& held);
    bool GiveBack(const ReleaseBody& release);
    void TakeBackReleasedLocked();
    // Whether the picture at the front of the queue may be written now: only a picture in shared
    // memory waits, while the receiver holds its share.
    bool FrontMayGoLocked();
    // Holds a buffer that is about to be written; false when the receiver still holds a buffer
    // of an older pool whose bits lie in the same word of the release area, which it has held
    // for that many pools.
    bool HoldForWriteLocked(std::unique_ptr<HeldBuffer> held);

    const int fd_;
    const pid_t peerProcess_;
    ConnectionOwner& owner_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    struct Pending
    {
        EncodedMessage message;
        bool video;
        std::unique_ptr<HeldBuffer> held;  // for a picture in shared memory
    };
    std::deque<Pending> queue_;                      // bounded by kMaxQueuedPictures and kMaxQueuedMessages
    std::vector<std::unique_ptr<HeldBuffer>> held_;  // written and not given back
    std::set<uint32_t> announcedPools_;              // pools whose descriptor went out or is going
    bool writing_ = false;                           // the writer or a sending thread is writing
    bool closed_ = false;
    const NDIlib_recv_bandwidth_e bandwidth_;
    const bool sharedVideo_;
    const std::shared_ptr<ReleaseArea> releaseArea_;  // none: buffers come back by message
    bool releaseAreaAnnounced_ = false;               // the writer thread's
    NDIlib_tally_t tally_;
    std::thread writer_;
    std::thread reader_;
};

}  // namespace ndi_layer
