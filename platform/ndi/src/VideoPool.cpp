#include "VideoPool.h"

#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "Environment.h"

namespace ndi_layer
{

std::shared_ptr<VideoPool> VideoPool::Create(uint32_t id, size_t bufferBytes)
{
    if (FailureRequested("shm") || bufferBytes == 0)
        return nullptr;
    const size_t totalBytes = bufferBytes * kBuffers;
    const int fd = memfd_create("ndi-video", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    void* base = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(totalBytes)) == 0 && fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) == 0)
        base = mmap(nullptr, totalBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Once the sender's own mapping stands, the file takes no write from anywhere else: a
    // receiver that opens it afresh for writing (through /proc, say) can neither write into
    // it nor map it writable, so it cannot change the pictures that others are sent.
    if (base != MAP_FAILED && fcntl(fd, F_ADD_SEALS, F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) != 0)
    {
        munmap(base, totalBytes);
        base = MAP_FAILED;
    }
    // Receivers get a descriptor of their own that only reads.
    const int readOnlyFd =
        base == MAP_FAILED ? -1 : open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (readOnlyFd < 0)
    {
        if (base != MAP_FAILED)
            munmap(base, totalBytes);
        close(fd);
        return nullptr;
    }
    return std::shared_ptr<VideoPool>(new VideoPool(id, bufferBytes, fd, readOnlyFd, static_cast<uint8_t*>(base)));
}

VideoPool::VideoPool(uint32_t id, size_t bufferBytes, int fd, int readOnlyFd, uint8_t* base)
    : id_(id), bufferBytes_(bufferBytes), fd_(fd), readOnlyFd_(readOnlyFd), base_(base)
{}

VideoPool::~VideoPool()
{
    munmap(base_, bufferBytes_ * kBuffers);
    close(readOnlyFd_);
    close(fd_);
}

std::optional<uint32_t> VideoPool::Acquire()
{
    for (uint32_t index = 0; index < kBuffers; ++index)
    {
        int free = 0;
        if (holders_[index].compare_exchange_strong(free, 1))
            return index;
    }
    return std::nullopt;
}

void VideoPool::Hold(uint32_t index)
{
    ++holders_[index];
}

void VideoPool::Release(uint32_t index)
{
    --holders_[index];
}

}  // namespace ndi_layer
