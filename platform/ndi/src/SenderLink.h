// The writing end of a receiver's connection to its sender, shared with the pictures that came
// through it. Writes go out one at a time, each with a bound, so a sender that stops reading
// holds up no caller for long; a write that does not get through shuts the connection down. A
// picture's buffer is given back only to the connection that sent it, and giving it back never
// waits: it is written at once when the socket has room and nobody else is writing, left to
// the thread that is writing otherwise, and costs the connection when the socket is full (a
// sender that reads its socket never lets it fill with give-backs).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Wire.h"

namespace ndi_layer
{

class SenderLink
{
public:
    // Give-backs that may wait for another thread's write; more cost the connection.
    static constexpr size_t kMaxWaitingGiveBacks = 256;

    explicit SenderLink(std::chrono::milliseconds stallLimit) : stallLimit_(stallLimit) {}

    // A new connection; returns its number, which no earlier connection had.
    uint64_t Attach(int fd);
    // The connection ends; writes to it fail from now on. Call before closing its socket: it
    // waits for a write in progress.
    void Detach();
    // Writes to the current connection, if it is still the given one.
    bool Write(uint64_t connection, const std::vector<uint8_t>& message);
    // Writes to whatever connection is current.
    bool Write(const std::vector<uint8_t>& message);
    // Gives a buffer back to the given connection, if it is still current; never waits.
    void GiveBack(uint64_t connection, EncodedMessage release);

private:
    // Writes with the stall limit once no other thread writes; 0 for whatever connection.
    bool WriteInTurn(uint64_t connection, const std::vector<uint8_t>& message);
    // Ends a turn to write on fd: first writes the give-backs that came meanwhile (waiting for
    // room only when the caller may wait), then lets the next writer on. False, and the
    // connection is shut down, when something did not go whole.
    bool EndTurn(std::unique_lock<std::mutex>& lock, int fd, bool written, bool mayWait);
    void ShutDownLocked();

    const std::chrono::milliseconds stallLimit_;
    std::mutex mutex_;  // never held across a write
    std::condition_variable turnEnded_;
    int fd_ = -1;
    uint64_t connection_ = 0;
    bool writing_ = false;                 // a thread has the turn to write
    std::vector<EncodedMessage> waiting_;  // give-backs for the thread that writes
};

}  // namespace ndi_layer
