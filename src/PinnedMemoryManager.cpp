/*
 * Pools page-locked CUDA host blocks by exact size. Each block carries a 16-byte header in front
 * of the address the caller gets, and AddRef and Release count references through it. The last
 * Release puts the block back on its size class's free stack, and m_allBlocks lists every block so
 * the destructor can free them all. Once a second the trimming thread runs TrimOnce. Under m_mutex
 * it takes at most one block from each size class, then frees them after dropping the lock.
 * m_stopMutex and m_stopRequested let the destructor wake that thread at once.
 */
#include "PinnedMemoryManager.h"

#include <algorithm>
#include <chrono>
#include <new>

#include <CudaRuntime.h>
#include <easylogging++.h>

#include "Cuda.h"
#include "FatalExit.h"

namespace multiviewer
{
namespace
{

// The caller's bytes start 16 bytes into the block; the static_assert keeps the header within that
// gap.
constexpr uint64_t kHeaderBytes = 16;
static_assert(sizeof(PinnedBlockHeader) <= kHeaderBytes);
constexpr size_t kFreeBlocksKept = 5;
constexpr uint64_t kIdleSeconds = 30;
constexpr auto kTrimPeriod = std::chrono::seconds(1);

}  // namespace

uint64_t CPinnedMemoryManger::SteadySeconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

CPinnedMemoryManger::CPinnedMemoryManger(Clock clock, bool runTrimmer) : m_clock(std::move(clock))
{
    if (runTrimmer)
        m_trimmer = std::thread(&CPinnedMemoryManger::GarbageCollector, this);
}

CPinnedMemoryManger::~CPinnedMemoryManger()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stop = true;
    }
    m_stopRequested.notify_all();
    if (m_trimmer.joinable())
        m_trimmer.join();
    // After the join no pass runs any more, so every block, held or free, is freed here.
    for (PinnedBlockHeader* header : m_allBlocks)
        FreeBlock(header);
}

PinnedBlockHeader* CPinnedMemoryManger::HeaderOf(void* userAddress)
{
    return reinterpret_cast<PinnedBlockHeader*>(static_cast<unsigned char*>(userAddress) - kHeaderBytes);
}

void* CPinnedMemoryManger::UserAddressOf(PinnedBlockHeader* header)
{
    return reinterpret_cast<unsigned char*>(header) + kHeaderBytes;
}

void CPinnedMemoryManger::FreeBlock(PinnedBlockHeader* header)
{
    // CUDA calls act on the calling thread's current device, and this runs on the trimming thread
    // and the destructor's thread alike.
    CCuda::Instance()->MakeDeviceCurrent();
    // The header was built with placement new in GetMemoryBlock, so its destructor runs by hand
    // before the memory goes back.
    header->~PinnedBlockHeader();
    cudaFreeHost(header);
}

void* CPinnedMemoryManger::GetMemoryBlock(uint64_t size)
{
    std::unique_lock lock(m_mutex);
    // operator[] creates the size class on its first request. LastRequest is stamped on every
    // request, and TrimOnce measures idleness from it.
    SizeClass& sizeClass = m_sizeClasses[size];
    sizeClass.LastRequest = m_clock();
    if (sizeClass.Free.empty())
    {
        CCuda::Instance()->MakeDeviceCurrent();
        void* block = nullptr;
        // The first test keeps size + 16 from wrapping: size UINT64_MAX - 8 would otherwise ask
        // for 7 bytes.
        if (size > UINT64_MAX - kHeaderBytes ||
            cudaHostAlloc(&block, size + kHeaderBytes, cudaHostAllocDefault) != cudaSuccess || block == nullptr)
        {
            // No other thread may wait on the pool while the process ends.
            lock.unlock();
            LOG(ERROR) << "Failed to allocate pinned memory. Exiting.";
            ExitAfterFatalError();
        }
        auto* header = new (block) PinnedBlockHeader{size, 0};
        // Pushed and then popped below, so a new block and a reused one leave by the same path.
        sizeClass.Free.push_back(header);
        m_allBlocks.push_back(header);
    }
    PinnedBlockHeader* header = sizeClass.Free.back();
    sizeClass.Free.pop_back();
    return UserAddressOf(header);
}

void CPinnedMemoryManger::AddRef(void* userAddress)
{
    if (userAddress != nullptr)
        HeaderOf(userAddress)->References.fetch_add(1);
}

void CPinnedMemoryManger::Release(void* userAddress)
{
    if (userAddress == nullptr)
        return;
    PinnedBlockHeader* header = HeaderOf(userAddress);
    // fetch_sub returns the count before the decrement, so 1 means this call dropped the last
    // reference.
    if (header->References.fetch_sub(1) == 1)
        PushFree(header);
}

void CPinnedMemoryManger::ReleaseBlock(PinnedBlockHeader* header)
{
    PushFree(header);
}

void CPinnedMemoryManger::PushFree(PinnedBlockHeader* header)
{
    std::lock_guard lock(m_mutex);
    // TrimOnce may have erased the size class while the block was out, so it is recreated here.
    auto [sizeClass, created] = m_sizeClasses.try_emplace(header->Size);
    // A size class made again here counts as just asked for: its block was in use until now.
    if (created)
        sizeClass->second.LastRequest = m_clock();
    sizeClass->second.Free.push_back(header);
}

std::pair<size_t, size_t> CPinnedMemoryManger::GetStatistics()
{
    std::lock_guard lock(m_mutex);
    size_t free = 0;
    for (const auto& [size, sizeClass] : m_sizeClasses)
        free += sizeClass.Free.size();
    return {free, m_allBlocks.size()};
}

void CPinnedMemoryManger::TrimOnce(uint64_t now)
{
    std::vector<PinnedBlockHeader*> leaving;
    size_t total = 0;
    size_t free = 0;
    {
        std::lock_guard lock(m_mutex);
        total = m_allBlocks.size();
        for (auto sizeClass = m_sizeClasses.begin(); sizeClass != m_sizeClasses.end();)
        {
            std::vector<PinnedBlockHeader*>& blocks = sizeClass->second.Free;
            free += blocks.size();
            // Idle example: with LastRequest 100, a pass at 131 trims and one at 130 does not. The
            // now > LastRequest test stops the unsigned subtraction from wrapping.
            const bool surplus = blocks.size() > kFreeBlocksKept;
            const bool idle = !blocks.empty() && now > sizeClass->second.LastRequest &&
                              now - sizeClass->second.LastRequest > kIdleSeconds;
            if (surplus || idle)
            {
                // One block per class per pass: seven free blocks shrink to five over two passes.
                leaving.push_back(blocks.back());
                blocks.pop_back();
                m_allBlocks.remove(leaving.back());
            }
            // An emptied class is erased; a later request or PushFree makes it again.
            sizeClass = blocks.empty() ? m_sizeClasses.erase(sizeClass) : std::next(sizeClass);
        }
    }
    // The CUDA frees run after m_mutex is released, so GetMemoryBlock and Release are not held up
    // by them. The logged counts are those from before the pass.
    for (PinnedBlockHeader* header : leaving)
    {
        LOG(DEBUG) << "freeing pinned memory (" << free << "/" << total << ")";
        FreeBlock(header);
    }
}

void CPinnedMemoryManger::GarbageCollector()
{
    std::unique_lock lock(m_stopMutex);
    while (!m_stop)
    {
        // The stop mutex is free during a pass, so the destructor can set m_stop meanwhile. The
        // wait's predicate then returns at once instead of sleeping a second.
        lock.unlock();
        TrimOnce(m_clock());
        lock.lock();
        m_stopRequested.wait_for(lock, kTrimPeriod, [this] { return m_stop; });
    }
}

}  // namespace multiviewer
