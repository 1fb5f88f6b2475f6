/*
 * Checks a sender's pool file and maps it read-only as one block of bufferCount buffers; the
 * object unmaps it when the last shared owner lets go.
 */
#include "MappedPool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ndi_layer
{

std::shared_ptr<const MappedPool> MappedPool::Map(int fd, const PoolBody& pool)
{
    const size_t totalBytes = pool.bufferBytes * pool.bufferCount;
    struct stat info
    {};
    const int seals = fcntl(fd, F_GET_SEALS);
    void* base = MAP_FAILED;
    // Maps only a regular file exactly bufferBytes * bufferCount long that carries the shrink
    // seal.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) == totalBytes &&
        seals >= 0 && (seals & F_SEAL_SHRINK))
        base = mmap(nullptr, totalBytes, PROT_READ, MAP_SHARED, fd, 0);
    // Closed on every path, success or not.
    close(fd);  // the mapping keeps the memory
    if (base == MAP_FAILED)
        return nullptr;
    return std::shared_ptr<const MappedPool>(
        new MappedPool(static_cast<const uint8_t*>(base), pool.bufferCount, pool.bufferBytes));
}

MappedPool::~MappedPool()
{
    munmap(const_cast<uint8_t*>(base_), bufferBytes_ * count_);
}

}  // namespace ndi_layer
