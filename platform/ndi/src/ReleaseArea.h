// How a receiver gives back the buffers of pictures in shared memory without a message, so that
// giving back wakes nobody: a small shared memory file per connection, made by the sender,
// mapped read-write by both ends and sealed so that neither can shrink or grow it. Each pool of
// the connection has one 64-bit word (its id modulo the words), one bit per buffer. The sender
// sets a buffer's bit before it names the buffer to the receiver; the receiver clears it when it
// lets the picture go. The sender looks at the bits when it needs buffers, and only at those of
// buffers it knows the receiver holds: whatever a receiver writes here can give back nothing but
// what it was sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Wire.h"

namespace ndi_layer
{

class ReleaseArea
{
public:
    static constexpr uint32_t kWords = 64;

    // The sender's new area; nullptr when shared memory cannot be had.
    static std::shared_ptr<ReleaseArea> Create();
    // The receiver's view of an area it was sent; takes over fd. nullptr unless fd is a file of
    // exactly the announced words, sealed against shrinking, that maps read-write.
    static std::shared_ptr<ReleaseArea> Map(int fd, const ReleaseAreaBody& body);
    ~ReleaseArea();
    ReleaseArea(const ReleaseArea&) = delete;
    ReleaseArea& operator=(const ReleaseArea&) = delete;

    uint32_t Words() const { return words_; }
    // The sender's descriptor, for the receiver; -1 in the receiver.
    int Descriptor() const { return fd_; }
    // Whether buffers of two pools share a word.
    bool SameWord(uint32_t poolId, uint32_t otherPoolId) const { return poolId % words_ == otherPoolId % words_; }

    // bufferIndex < kMaxPoolBuffers.
    void MarkHeld(uint32_t poolId, uint32_t bufferIndex) { Word(poolId).fetch_or(Bit(bufferIndex)); }
    void GiveBack(uint32_t poolId, uint32_t bufferIndex) { Word(poolId).fetch_and(~Bit(bufferIndex)); }
    bool IsHeld(uint32_t poolId, uint32_t bufferIndex) const { return (Word(poolId).load() & Bit(bufferIndex)) != 0; }

private:
    ReleaseArea(uint64_t* words, uint32_t count, int fd) : base_(words), words_(count), fd_(fd) {}
    // The other end may be another process or, in tests, this one: the atomics must be real
    // operations on the shared memory.
    static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);
    static_assert(kMaxPoolBuffers <= 64);
    std::atomic_ref<uint64_t> Word(uint32_t poolId) const { return std::atomic_ref<uint64_t>(base_[poolId % words_]); }
    static uint64_t Bit(uint32_t bufferIndex) { return uint64_t{1} << bufferIndex; }

    uint64_t* const base_;
    const uint32_t words_;
    const int fd_;
};

}  // namespace ndi_layer
