/*
 * Creates and maps a shared region of 64-bit words that both sides map read-write. Create makes
 * one that keeps its descriptor and is sealed against resizing. Map checks a received descriptor
 * before mapping it, and closes it in every case.
 */
#include "ReleaseArea.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ndi_layer
{

std::shared_ptr<ReleaseArea> ReleaseArea::Create()
{
    constexpr size_t kBytes = kWords * sizeof(uint64_t);
    const int fd = memfd_create("ndi-release", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    void* base = MAP_FAILED;
    // With shrinking sealed, the file cannot be cut short beneath either side's mapping.
    // F_SEAL_SEAL then fixes these seals so none can be added.
    if (ftruncate(fd, kBytes) == 0 && fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        base = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED)
    {
        close(fd);
        return nullptr;
    }
    return std::shared_ptr<ReleaseArea>(new ReleaseArea(static_cast<uint64_t*>(base), kWords, fd));
}

std::shared_ptr<ReleaseArea> ReleaseArea::Map(int fd, const ReleaseAreaBody& body)
{
    const size_t bytes = size_t{body.words} * sizeof(uint64_t);
    struct stat info
    {};
    const int seals = fcntl(fd, F_GET_SEALS);
    void* base = MAP_FAILED;
    // The file must be exactly words times 8 bytes and sealed against shrinking, so the whole
    // mapping stays backed. Any failed check gives nullptr.
    if (body.words >= 1 && body.words <= kMaxReleaseAreaWords && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<size_t>(info.st_size) == bytes && seals >= 0 && (seals & F_SEAL_SHRINK))
        base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);  // the mapping keeps the memory
    if (base == MAP_FAILED)
        return nullptr;
    // Passes -1 because the descriptor is already closed, so the destructor only unmaps.
    return std::shared_ptr<ReleaseArea>(new ReleaseArea(static_cast<uint64_t*>(base), body.words, -1));
}

ReleaseArea::~ReleaseArea()
{
    munmap(base_, size_t{words_} * sizeof(uint64_t));
    if (fd_ >= 0)
        close(fd_);
}

}  // namespace ndi_layer
