// The writing end of a receiver's connection to its sender, shared with the pictures that came
// through it. Every write goes through here, one at a time and each with a bound, so a sender
// that stops reading holds up no caller for long; a write that does not get through shuts the
// connection down. A picture's buffer is given back only to the connection that sent it.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ndi_layer
{

class SenderLink
{
public:
    explicit SenderLink(std::chrono::milliseconds stallLimit) : stallLimit_(stallLimit) {}

    // A new connection; returns its number, which no earlier connection had.
    uint64_t Attach(int fd);
    // The connection ends; writes to it fail from now on. Call before closing its socket.
    void Detach();
    // Writes to the current connection, if it is still the given one.
    bool Write(uint64_t connection, const std::vector<uint8_t>& message);
    // Writes to whatever connection is current.
    bool Write(const std::vector<uint8_t>& message);

private:
    bool WriteLocked(const std::vector<uint8_t>& message);

    const std::chrono::milliseconds stallLimit_;
    std::mutex mutex_;
    int fd_ = -1;
    uint64_t connection_ = 0;
};

}  // namespace ndi_layer
