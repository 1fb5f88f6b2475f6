// Emulated device and page-locked memory: plain heap blocks, so the sanitizers see overruns and
// leaks, with a registry that refuses copies reaching outside an allocation.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#include "Emulator.h"

namespace mvcuemu
{
namespace
{

// Backs emulated device and page-locked memory with malloc blocks, recorded in a map from base
// address to size and device, where device -1 means host. Holding finds the block that contains an
// address, and the range checks, DeviceOfPointer and cudaMemcpyDefault all rely on it. Copies and
// memsets first check their device ends against the registry. The synchronous forms then drain
// blocking streams and run on the caller, while the async forms submit the work to the given
// stream. Frees drain blocking streams before releasing, and the per-kind counts feed the leak
// check.
struct Allocation
{
    // The recorded size, never less than 1.
    size_t Size;
    int Device;  // -1 for page-locked host memory
};

struct Registry
{
    std::mutex Mutex;
    std::map<const unsigned char*, Allocation> Blocks;
    // The default of 512 is what cudaMallocPitch rounds rows up to until SetPitchAlignment changes
    // it.
    size_t PitchAlignment = 512;
};

Registry& Memory()
{
    // Never destroyed: objects that are themselves destroyed at exit (singletons holding device or
    // page-locked memory) still call into the runtime then.
    static Registry* registry = new Registry;
    return *registry;
}

const unsigned char* Bytes(const void* pointer)
{
    return static_cast<const unsigned char*>(pointer);
}

// The live allocation that holds the address, or null. Caller holds the mutex.
const std::pair<const unsigned char* const, Allocation>* Holding(Registry& registry, const void* pointer)
{
    // upper_bound finds the first block starting after the address, and the one before it is the
    // last block starting at or before it. Example: a block at 1000 of size 16 holds 1010, but not
    // 1016.
    auto after = registry.Blocks.upper_bound(Bytes(pointer));
    if (after == registry.Blocks.begin())
        return nullptr;
    const auto& block = *std::prev(after);
    // The address lies past the end of that block, in a gap between allocations.
    if (Bytes(pointer) >= block.first + block.second.Size)
        return nullptr;
    return &block;
}

cudaError_t Allocate(void** pointer, size_t size, int device)
{
    if (pointer == nullptr)
        return cudaErrorInvalidValue;
    // One byte at least, so every allocation has its own address for the registry.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        return cudaErrorMemoryAllocation;
    Registry& registry = Memory();
    std::lock_guard lock(registry.Mutex);
    // The recorded size is also raised to 1, so Holding finds a zero-sized allocation's own
    // address.
    registry.Blocks[Bytes(block)] = {size == 0 ? 1 : size, device};
    *pointer = block;
    return cudaSuccess;
}

// Frees a block that starts at the pointer and is of the wanted kind.
cudaError_t Release(void* pointer, bool host)
{
    Registry& registry = Memory();
    {
        std::lock_guard lock(registry.Mutex);
        auto found = registry.Blocks.find(Bytes(pointer));
        // Only an exact base address is found, so interior pointers are refused. A kind mismatch
        // reports the error for the requested kind; for example, cudaFree on a cudaMallocHost
        // block gives cudaErrorInvalidDevicePointer.
        if (found == registry.Blocks.end() || (found->second.Device < 0) != host)
            return host ? cudaErrorInvalidHostPointer : cudaErrorInvalidDevicePointer;
        registry.Blocks.erase(found);
    }
    // The block is freed after the lock is released; it has already left the registry.
    std::free(pointer);
    return cudaSuccess;
}

size_t Count(bool host)
{
    Registry& registry = Memory();
    std::lock_guard lock(registry.Mutex);
    size_t count = 0;
    for (const auto& [base, allocation] : registry.Blocks)
    {
        // The count is a linear scan over all blocks.
        if ((allocation.Device < 0) == host)
            ++count;
    }
    return count;
}

}  // namespace

void SetPitchAlignment(size_t bytes)
{
    Registry& registry = Memory();
    std::lock_guard lock(registry.Mutex);
    // Zero becomes 1, so the rounding in cudaMallocPitch never divides by zero.
    registry.PitchAlignment = bytes == 0 ? 1 : bytes;
}

int DeviceOfPointer(const void* pointer)
{
    Registry& registry = Memory();
    std::lock_guard lock(registry.Mutex);
    const auto* block = Holding(registry, pointer);
    // Returns -1 both for page-locked blocks and for addresses not in the registry.
    return block ? block->second.Device : -1;
}

namespace detail
{

bool IsDeviceRange(const void* pointer, size_t bytes)
{
    Registry& registry = Memory();
    std::lock_guard lock(registry.Mutex);
    const auto* block = Holding(registry, pointer);
    if (block == nullptr || block->second.Device < 0)
        return false;
    // Holding guarantees that offset is less than Size, so the subtraction cannot wrap. Example:
    // Size 16 and offset 10 admit 6 bytes but refuse 7.
    const size_t offset = static_cast<size_t>(Bytes(pointer) - block->first);
    return bytes <= block->second.Size - offset;
}

bool IsHostAllocation(const void* pointer)
{
    Registry& registry = Memory();
    std::lock_guard lock(registry.Mutex);
    const auto* block = Holding(registry, pointer);
    // Any address inside a page-locked block counts, not only its base.
    return block != nullptr && block->second.Device < 0;
}

size_t DeviceAllocationCount()
{
    return Count(false);
}

size_t HostAllocationCount()
{
    return Count(true);
}

}  // namespace detail
}  // namespace mvcuemu

using namespace mvcuemu::detail;

namespace
{

// Which ends of a copy are device memory; cudaMemcpyDefault asks the registry.
struct CopyEnds
{
    bool DestinationOnDevice;
    bool SourceOnDevice;
};

bool Resolve(cudaMemcpyKind kind, const void* destination, const void* source, CopyEnds& ends)
{
    switch (kind)
    {
    case cudaMemcpyHostToHost:
        ends = {false, false};
        return true;
    case cudaMemcpyHostToDevice:
        ends = {true, false};
        return true;
    case cudaMemcpyDeviceToHost:
        ends = {false, true};
        return true;
    case cudaMemcpyDeviceToDevice:
        ends = {true, true};
        return true;
    case cudaMemcpyDefault:
        // Addresses that are not in the registry, such as plain heap memory, count as host.
        ends = {mvcuemu::DeviceOfPointer(destination) >= 0, mvcuemu::DeviceOfPointer(source) >= 0};
        return true;
    }
    // Any value other than the five kinds is refused as an invalid direction.
    return false;
}

// Checks a copy of rows: each device end must hold every row inside one allocation.
cudaError_t CheckCopy2D(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch,
                        size_t width, size_t height, cudaMemcpyKind kind)
{
    CopyEnds ends{};
    if (!Resolve(kind, destination, source, ends))
        return cudaErrorInvalidMemcpyDirection;
    // An empty copy succeeds after the direction check but before the null and pitch checks.
    if (height == 0 || width == 0)
        return cudaSuccess;
    if (destination == nullptr || source == nullptr)
        return cudaErrorInvalidValue;
    // A row wider than either pitch would overlap the next row.
    if (width > destinationPitch || width > sourcePitch)
        return cudaErrorInvalidPitchValue;
    // The span runs from the first byte of row 0 to the last byte of the final row. Example: pitch
    // 1024, height 3 and width 700 give 1024 * 2 + 700 = 2748.
    const size_t destinationSpan = destinationPitch * (height - 1) + width;
    const size_t sourceSpan = sourcePitch * (height - 1) + width;
    if (ends.DestinationOnDevice && !IsDeviceRange(destination, destinationSpan))
        return cudaErrorInvalidValue;
    if (ends.SourceOnDevice && !IsDeviceRange(source, sourceSpan))
        return cudaErrorInvalidValue;
    return cudaSuccess;
}

void CopyRows(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch, size_t width,
              size_t height)
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    for (size_t row = 0; row < height; ++row)
        std::memmove(to + row * destinationPitch, from + row * sourcePitch, width);
}

cudaError_t Copy2D(const char* name, void* destination, size_t destinationPitch, const void* source, size_t sourcePitch,
                   size_t width, size_t height, cudaMemcpyKind kind, cudaStream_t stream, bool synchronous)
{
    if (cudaError_t error = EnterWithDevice(name))
        return error;
    // Only the async forms look at the stream.
    if (!synchronous && !StreamIsLive(stream))
        return Result(cudaErrorInvalidResourceHandle);
    if (cudaError_t error = CheckCopy2D(destination, destinationPitch, source, sourcePitch, width, height, kind))
        return Result(error);
    if (width == 0 || height == 0)
        return cudaSuccess;
    // Captured by value, so queued work does not depend on this frame.
    auto copy = [=] { CopyRows(destination, destinationPitch, source, sourcePitch, width, height); };
    if (synchronous)
    {
        // Synchronous copies follow the default stream's ordering: work queued on blocking streams
        // finishes first.
        DrainBlockingStreams();
        copy();
    }
    else
    {
        // The null stream drains and runs now, an immediate stream runs now, and a deferred stream
        // queues the copy for its worker.
        mvcuemu::Submit(stream, copy);
    }
    return cudaSuccess;
}

cudaError_t Set(const char* name, void* pointer, int value, size_t count, cudaStream_t stream, bool synchronous)
{
    if (cudaError_t error = EnterWithDevice(name))
        return error;
    if (!synchronous && !StreamIsLive(stream))
        return Result(cudaErrorInvalidResourceHandle);
    if (count == 0)
        return cudaSuccess;
    // Only device memory can be set; page-locked and unregistered addresses are refused.
    if (!IsDeviceRange(pointer, count))
        return Result(cudaErrorInvalidValue);
    auto set = [=] { std::memset(pointer, value, count); };
    if (synchronous)
    {
        DrainBlockingStreams();
        set();
    }
    else
    {
        mvcuemu::Submit(stream, set);
    }
    return cudaSuccess;
}

}  // namespace

cudaError_t cudaMalloc(void** pointer, size_t size)
{
    if (cudaError_t error = EnterWithDevice("cudaMalloc"))
        return error;
    return Result(mvcuemu::Allocate(pointer, size, CurrentDevice()));
}

cudaError_t cudaMallocPitch(void** pointer, size_t* pitch, size_t width, size_t height)
{
    if (cudaError_t error = EnterWithDevice("cudaMallocPitch"))
        return error;
    // Zero width or height is refused here, unlike a zero-sized cudaMalloc.
    if (pitch == nullptr || width == 0 || height == 0)
        return Result(cudaErrorInvalidValue);
    size_t alignment = 0;
    {
        mvcuemu::Registry& registry = mvcuemu::Memory();
        std::lock_guard lock(registry.Mutex);
        alignment = registry.PitchAlignment;
    }
    // Example: width 700 with alignment 512 gives (700 + 511) / 512 * 512 = 1024 bytes per row.
    const size_t rowBytes = (width + alignment - 1) / alignment * alignment;
    if (cudaError_t error = mvcuemu::Allocate(pointer, rowBytes * height, CurrentDevice()))
        return Result(error);
    *pitch = rowBytes;
    return cudaSuccess;
}

cudaError_t cudaFree(void* pointer)
{
    // Memory that exists can be freed, even after the device table changed. A failure reports
    // earlier work and still frees.
    const cudaError_t earlier = Enter("cudaFree");
    if (pointer == nullptr)
        return earlier;
    // Work still queued may use the memory: freeing waits for it, as the real runtime does.
    DrainBlockingStreams();
    const cudaError_t released = Result(mvcuemu::Release(pointer, false));
    // An injected failure from Enter takes precedence over the release result, but the memory is
    // still freed.
    return earlier != cudaSuccess ? earlier : released;
}

cudaError_t cudaHostAlloc(void** pointer, size_t size, unsigned int flags)
{
    if (cudaError_t error = EnterWithDevice("cudaHostAlloc"))
        return error;
    return Result(mvcuemu::Allocate(pointer, size, -1));
}

cudaError_t cudaMallocHost(void** pointer, size_t size)
{
    if (cudaError_t error = EnterWithDevice("cudaMallocHost"))
        return error;
    return Result(mvcuemu::Allocate(pointer, size, -1));
}

cudaError_t cudaFreeHost(void* pointer)
{
    const cudaError_t earlier = Enter("cudaFreeHost");
    if (pointer == nullptr)
        return earlier;
    DrainBlockingStreams();
    const cudaError_t released = Result(mvcuemu::Release(pointer, true));
    return earlier != cudaSuccess ? earlier : released;
}

cudaError_t cudaMemset(void* pointer, int value, size_t count)
{
    return Set("cudaMemset", pointer, value, count, nullptr, true);
}

cudaError_t cudaMemsetAsync(void* pointer, int value, size_t count, cudaStream_t stream)
{
    return Set("cudaMemsetAsync", pointer, value, count, stream, false);
}

cudaError_t cudaMemcpy(void* destination, const void* source, size_t count, cudaMemcpyKind kind)
{
    // Treated as a single row: count serves as the width and as both pitches, so each span is
    // exactly count.
    return Copy2D("cudaMemcpy", destination, count, source, count, count, 1, kind, nullptr, true);
}

cudaError_t cudaMemcpyAsync(void* destination, const void* source, size_t count, cudaMemcpyKind kind,
                            cudaStream_t stream)
{
    return Copy2D("cudaMemcpyAsync", destination, count, source, count, count, 1, kind, stream, false);
}

cudaError_t cudaMemcpy2D(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch,
                         size_t width, size_t height, cudaMemcpyKind kind)
{
    return Copy2D("cudaMemcpy2D", destination, destinationPitch, source, sourcePitch, width, height, kind, nullptr,
                  true);
}

cudaError_t cudaMemcpy2DAsync(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch,
                              size_t width, size_t height, cudaMemcpyKind kind, cudaStream_t stream)
{
    return Copy2D("cudaMemcpy2DAsync", destination, destinationPitch, source, sourcePitch, width, height, kind, stream,
                  false);
}
