// A sender's pool of pictures as a receiver sees it: the shared memory file mapped read-only,
// once it is known to be exactly as large as announced and sealed against shrinking, so that no
// picture in it can ever be cut off under the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Wire.h"

namespace ndi_layer
{

class MappedPool
{
public:
    // Takes over fd. nullptr when it is not such a file or cannot be mapped.
    static std::shared_ptr<const MappedPool> Map(int fd, const PoolBody& pool);
    ~MappedPool();
    MappedPool(const MappedPool&) = delete;
    MappedPool& operator=(const MappedPool&) = delete;

    uint32_t Count() const { return count_; }
    size_t BufferBytes() const { return bufferBytes_; }
    const uint8_t* Buffer(uint32_t index) const { return base_ + index * bufferBytes_; }

private:
    MappedPool(const uint8_t* base, uint32_t count, size_t bufferBytes)
        : base_(base), count_(count), bufferBytes_(bufferBytes)
    {}

    const uint8_t* const base_;
    const uint32_t count_;
    const size_t bufferBytes_;
};

}  // namespace ndi_layer
