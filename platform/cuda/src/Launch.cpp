// The launch check of emulated kernels and the count of live objects.
#include "Emulator.h"

namespace mvcuemu
{

// Checks an emulated kernel launch before it runs: a device must exist; a block must hold 1 to
// 1024 threads with z at most 64; the grid must lie within the limits below; and the stream must
// be live. The thread product is taken in 64 bits, so 32 x 32 x 2 is seen as 2048 and refused,
// while 32 x 32 x 1 = 1024 passes. CountLiveObjects gathers the memory, stream, event and graphics
// resource counters for a leak check, and Describe turns them into one readable line.
cudaError_t CheckLaunch(const dim3& grid, const dim3& block, size_t sharedBytes, cudaStream_t stream)
{
    if (cudaError_t error = detail::EnterWithDevice("cudaLaunchKernel"))
        return error;
    constexpr unsigned long long kMaxThreadsPerBlock = 1024;
    const unsigned long long threads = 1ULL * block.x * block.y * block.z;
    const bool blockFits = threads >= 1 && threads <= kMaxThreadsPerBlock && block.z <= 64;
    const bool gridFits =
        grid.x >= 1 && grid.y >= 1 && grid.z >= 1 && grid.x <= 2147483647u && grid.y <= 65535 && grid.z <= 65535;
    if (!blockFits || !gridFits)
        return detail::Result(cudaErrorInvalidConfiguration);
    if (!detail::StreamIsLive(stream))
        return detail::Result(cudaErrorInvalidResourceHandle);
    return cudaSuccess;
}

LiveObjects CountLiveObjects()
{
    LiveObjects objects;
    objects.DeviceAllocations = detail::DeviceAllocationCount();
    objects.HostAllocations = detail::HostAllocationCount();
    objects.Streams = detail::StreamCount();
    objects.Events = detail::EventCount();
    objects.GraphicsResources = detail::GraphicsResourceCount();
    return objects;
}

std::string Describe(const LiveObjects& objects)
{
    return std::to_string(objects.DeviceAllocations) + " device allocations, " +
           std::to_string(objects.HostAllocations) + " page-locked allocations, " + std::to_string(objects.Streams) +
           " streams, " + std::to_string(objects.Events) + " events, " + std::to_string(objects.GraphicsResources) +
           " graphics resources";
}

}  // namespace mvcuemu
