// A sender's pictures in shared memory: equal buffers back to back in one memory file, sealed
// so that it can neither shrink nor grow (a receiver that maps it can never be made to fault)
// and so that only the sender's own mapping writes to it. Receivers get a read-only descriptor
// of it. A buffer is written again only once nobody holds
// it: every connection that was sent it holds it until its receiver gives it back or the
// connection ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ndi_layer
{

class VideoPool
{
public:
    static constexpr uint32_t kBuffers = 16;

    // nullptr when shared memory cannot be had here (or is switched off with NDI_LAYER_FAIL=shm).
    static std::shared_ptr<VideoPool> Create(uint32_t id, size_t bufferBytes);
    ~VideoPool();
    VideoPool(const VideoPool&) = delete;
    VideoPool& operator=(const VideoPool&) = delete;

    uint32_t Id() const { return id_; }
    size_t BufferBytes() const { return bufferBytes_; }
    // A read-only descriptor of the memory file, for receivers.
    int ReadOnlyDescriptor() const { return readOnlyFd_; }
    uint8_t* Buffer(uint32_t index) const { return base_ + index * bufferBytes_; }

    // The lowest buffer that nobody holds, now held by the caller; none when all are held.
    // Low buffers are reused first, so only the memory of a few is ever touched.
    std::optional<uint32_t> Acquire();
    void Hold(uint32_t index);
    void Release(uint32_t index);

private:
    VideoPool(uint32_t id, size_t bufferBytes, int fd, int readOnlyFd, uint8_t* base);

    const uint32_t id_;
    const size_t bufferBytes_;
    const int fd_;
    const int readOnlyFd_;
    uint8_t* const base_;
    std::atomic<int> holders_[kBuffers] = {};
};

// A buffer that a connection holds: the pool stays alive, and the buffer is released once. It
// holds the sender's picture of that number (pictures are numbered as sent), offered to the
// connection when the hold began.
class HeldBuffer
{
public:
    HeldBuffer(std::shared_ptr<VideoPool> pool, uint32_t index, uint64_t picture)
        : pool_(std::move(pool)), index_(index), picture_(picture), offered_(std::chrono::steady_clock::now())
    {
        pool_->Hold(index_);
    }
    ~HeldBuffer() { pool_->Release(index_); }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;

    const std::shared_ptr<VideoPool>& Pool() const { return pool_; }
    uint32_t Index() const { return index_; }
    uint64_t Picture() const { return picture_; }
    std::chrono::steady_clock::time_point Offered() const { return offered_; }

private:
    std::shared_ptr<VideoPool> pool_;
    uint32_t index_;
    uint64_t picture_;
    std::chrono::steady_clock::time_point offered_;
};

}  // namespace ndi_layer
