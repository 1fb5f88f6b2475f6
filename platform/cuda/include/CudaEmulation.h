#pragma once

// Control of the emulated CUDA runtime, for tests and tools: the device table, pitch alignment,
// how streams run, failure injection and the objects still alive. Exists in the emulated flavour
// only (MV_CUDA_REAL is 0).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "CudaRuntime.h"

namespace mvcuemu
{

struct EmulatedDevice
{
    std::string Name = "Emulated device";
    int Major = 7;
    int Minor = 5;
    int MultiProcessorCount = 40;
    int ClockRateKHz = 1'500'000;
    int ComputeMode = cudaComputeModeDefault;
    size_t TotalGlobalMem = size_t{8} << 30;
};

// Replaces the device table. Without a call, the table comes from the environment variable
// MV_CUEMU_DEVICES (see ParseDevices); without that, there is no device and every call that
// needs one fails with cudaErrorInsufficientDriver, as on a machine without a driver.
void SetDevices(std::vector<EmulatedDevice> devices);

// "major.minor:multiprocessors:clock kHz[:compute mode]" entries separated by commas, for
// example "8.6:28:1800000,7.5:80:1700000". Malformed entries are skipped.
std::vector<EmulatedDevice> ParseDevices(std::string_view text);

// Row alignment of cudaMallocPitch; 512 bytes unless set.
void SetPitchAlignment(size_t bytes);

enum class StreamMode
{
    Immediate,  // a stream's work runs at once on the calling thread
    Deferred,   // a stream's work runs in order on the stream's own thread
};
// For streams created afterwards. Deferred when MV_CUEMU_STREAMS is "deferred", else immediate.
// The default stream always runs its work at once, after every blocking stream has finished.
void SetStreamMode(StreamMode mode);
// While held, deferred streams queue work without running it, so a test can look at memory
// before a missing synchronisation would have waited for it.
void HoldStreams(bool hold);

// Failure injection: the occurrence-th next call of the named runtime function (for example
// "cudaMalloc") fails with the error and changes nothing, except that a release (cudaFree,
// cudaFreeHost, cudaStreamDestroy, cudaEventDestroy, cudaGraphicsUnregisterResource) still
// releases: such failures report earlier asynchronous work. Launches count as "cudaLaunchKernel".
void FailCall(std::string_view name, cudaError_t error, int occurrence = 1);
// The number-th runtime call from now (1 = the next one), whatever its name, fails.
void FailCallNumber(long number, cudaError_t error);
// Runtime calls made since the last ClearFailures.
long CallCount();
// Drops pending failures and restarts the call count.
void ClearFailures();

struct LiveObjects
{
    size_t DeviceAllocations = 0;
    size_t HostAllocations = 0;
    size_t Streams = 0;
    size_t Events = 0;
    size_t GraphicsResources = 0;
    bool operator==(const LiveObjects&) const = default;
};
LiveObjects CountLiveObjects();
std::string Describe(const LiveObjects& objects);

// The device whose memory holds the address, or -1 when it lies in no device allocation.
int DeviceOfPointer(const void* pointer);

}  // namespace mvcuemu
