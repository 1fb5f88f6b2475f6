#pragma once

// Shared by the parts of the emulated runtime.

#include <cstddef>

#include "CudaEmulation.h"

namespace mvcuemu::detail
{

// Every runtime entry starts here: counts the call and applies an injected failure. A non-success
// result has been recorded as the thread's last error and is to be returned at once.
cudaError_t Enter(const char* name);
// Enter, then refuses when there is no device (cudaErrorInsufficientDriver).
cudaError_t EnterWithDevice(const char* name);
// Records a failure as the thread's last error; success passes through untouched.
cudaError_t Result(cudaError_t error);

int DeviceCount();
bool DeviceExists(int device);
EmulatedDevice Device(int device);
int CurrentDevice();

// Device memory book-keeping. A range is valid when it lies inside one live allocation.
bool IsDeviceRange(const void* pointer, size_t bytes);
bool IsHostAllocation(const void* pointer);
size_t DeviceAllocationCount();
size_t HostAllocationCount();
size_t StreamCount();
size_t EventCount();
size_t GraphicsResourceCount();
// Registered graphics resources come and go through the GL interop part.
void CountGraphicsResource(int change);

// Waits until every blocking stream has run its queued work (the default stream's ordering).
void DrainBlockingStreams();
bool StreamIsLive(cudaStream_t stream);

}  // namespace mvcuemu::detail
