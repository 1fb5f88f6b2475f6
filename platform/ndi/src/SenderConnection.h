// One greeted receiver's connection to a sender. A writer thread of its own sends what the
// sender offers, in order, so a receiver that reads slowly only ever holds up itself: of the
// video it keeps just the newest picture not yet written, and of audio and metadata a bounded
// number whose oldest go first. A receiver that takes no byte for kWriteStallLimit is dropped,
// so one that stopped reading holds neither threads nor pictures for long. A reader thread takes
// the receiver's tally and metadata; anything malformed closes the connection.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "NDIlib.h"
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
    // Queue bound for audio and metadata messages not yet written.
    static constexpr size_t kMaxQueuedMessages = 64;
    static constexpr std::chrono::milliseconds kWriteStallLimit{2000};

    // Takes over fd, whose receiver greeted asking for this bandwidth. Throws std::system_error
    // when its threads cannot start; fd is closed then.
    SenderConnection(int fd, ConnectionOwner& owner, NDIlib_recv_bandwidth_e bandwidth);
    // Closes the socket and joins both threads.
    ~SenderConnection();
    SenderConnection(const SenderConnection&) = delete;
    SenderConnection& operator=(const SenderConnection&) = delete;

    // Replaces a picture that was offered but not yet written.
    void OfferVideo(EncodedMessage video);
    void QueueMessage(EncodedMessage message);

    bool IsClosed() const;
    NDIlib_recv_bandwidth_e Bandwidth() const;
    NDIlib_tally_t Tally() const;

private:
    void WriteLoop();
    void ReadLoop();
    bool ReadOneMessage();
    void Close();

    const int fd_;
    ConnectionOwner& owner_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    struct Pending
    {
        EncodedMessage message;
        bool video;
    };
    std::deque<Pending> queue_;  // at most one picture, and kMaxQueuedMessages others
    bool closed_ = false;
    const NDIlib_recv_bandwidth_e bandwidth_;
    NDIlib_tally_t tally_;
    std::thread writer_;
    std::thread reader_;
};

}  // namespace ndi_layer
