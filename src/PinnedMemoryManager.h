#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace multiviewer
{

// At the start of every page-locked block; the user's bytes follow it.
struct PinnedBlockHeader
{
    uint64_t Size;                    // what was asked for
    std::atomic<int32_t> References;  // holders of the block
};

// Hands out page-locked host blocks of exact sizes with reference counts and takes them back for
// reuse, so received video can be uploaded to the GPU without a staging copy and without a CUDA
// allocation per frame. A trimming thread gives blocks back once a second: one surplus block per
// size while more than five are free, and the free blocks of a size nobody asked for in more than
// 30 s, one a second.
class CPinnedMemoryManger
{
public:
    // Whole seconds of a monotonic clock.
    using Clock = std::function<uint64_t()>;
    static uint64_t SteadySeconds();

    // With runTrimmer false, trimming happens only through TrimOnce (tests drive it themselves).
    explicit CPinnedMemoryManger(Clock clock = SteadySeconds, bool runTrimmer = true);
    // Stops the trimming thread and gives every block back. Blocks still held become invalid.
    ~CPinnedMemoryManger();

    CPinnedMemoryManger(const CPinnedMemoryManger&) = delete;
    CPinnedMemoryManger& operator=(const CPinnedMemoryManger&) = delete;

    // A free block of exactly this size, allocated when none is free; its count is 0, the caller
    // adds the first reference. A failed allocation ends the process (logged first).
    void* GetMemoryBlock(uint64_t size);
    void AddRef(void* userAddress);
    // The block goes back on its size's free list when the last reference goes.
    void Release(void* userAddress);
    // Puts a block on its free list whatever its count.
    void ReleaseBlock(PinnedBlockHeader* header);
    // (free blocks over all sizes, all blocks held).
    std::pair<size_t, size_t> GetStatistics();

    // One trimming pass at the given time.
    void TrimOnce(uint64_t now);

private:
    struct SizeClass
    {
        std::vector<PinnedBlockHeader*> Free;  // a stack: the block freed last is handed out first
        uint64_t LastRequest = 0;
    };

    void GarbageCollector();
    void PushFree(PinnedBlockHeader* header);
    static PinnedBlockHeader* HeaderOf(void* userAddress);
    static void* UserAddressOf(PinnedBlockHeader* header);
    static void FreeBlock(PinnedBlockHeader* header);

    Clock m_clock;
    std::mutex m_mutex;  // over the size classes and the list of all blocks
    std::unordered_map<uint64_t, SizeClass> m_sizeClasses;
    std::list<PinnedBlockHeader*> m_allBlocks;
    std::mutex m_stopMutex;
    std::condition_variable m_stopRequested;
    bool m_stop = false;
    std::thread m_trimmer;
};

}  // namespace multiviewer
