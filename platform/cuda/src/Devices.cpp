// The emulated device table and the per-thread current device.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Emulator.h"

namespace mvcuemu
{
namespace
{

// Mutex guards both Loaded and Devices. Once Loaded is true, the environment is never read again.
struct DeviceTable
{
    std::mutex Mutex;
    bool Loaded = false;
    std::vector<EmulatedDevice> Devices;
};

DeviceTable& Table()
{
    // Never destroyed: objects that are themselves destroyed at exit (singletons holding device or
    // page-locked memory) still call into the runtime then.
    static DeviceTable* table = new DeviceTable;
    return *table;
}

// The table, read from the environment on first use unless a test set it.
std::vector<EmulatedDevice>& LoadedDevices(DeviceTable& table)
{
    // The caller must hold table.Mutex. If the variable is unset, the table becomes empty and
    // stays empty until SetDevices; later changes to the environment are ignored.
    if (!table.Loaded)
    {
        const char* text = std::getenv("MV_CUEMU_DEVICES");
        table.Devices = text ? ParseDevices(text) : std::vector<EmulatedDevice>{};
        table.Loaded = true;
    }
    return table.Devices;
}

// Each host thread starts at device 0, even when the table is empty, and only cudaSetDevice
// changes it.
thread_local int t_currentDevice = 0;

}  // namespace

// Setting Loaded stops a later first use from replacing this table with the one from the
// environment.
void SetDevices(std::vector<EmulatedDevice> devices)
{
    DeviceTable& table = Table();
    std::lock_guard lock(table.Mutex);
    table.Devices = std::move(devices);
    table.Loaded = true;
}

std::vector<EmulatedDevice> ParseDevices(std::string_view text)
{
    std::vector<EmulatedDevice> devices;
    while (!text.empty())
    {
        // When there is no comma, find returns npos, and taking the minimum makes the entry the
        // rest of the text.
        const size_t end = std::min(text.find(','), text.size());
        const std::string entry(text.substr(0, end));
        // end + 1 also drops the comma. On the last entry, end + 1 exceeds the size, so the
        // minimum empties the text and the loop ends. For example, "8.6:28:1800000,7.5:80:1700000"
        // gives end 14 and removes 15 characters.
        text.remove_prefix(std::min(end + 1, text.size()));
        EmulatedDevice device;
        int mode = cudaComputeModeDefault;
        // sscanf returns how many fields it filled, or EOF for an empty entry such as the one
        // between ",,". The compute mode is the optional fifth field. TotalGlobalMem always keeps
        // its default.
        const int fields = std::sscanf(entry.c_str(), "%d.%d:%d:%d:%d", &device.Major, &device.Minor,
                                       &device.MultiProcessorCount, &device.ClockRateKHz, &mode);
        // An entry with fewer than four fields is dropped whole, even if sscanf already filled
        // some fields of device.
        if (fields < 4)
            continue;
        device.ComputeMode = mode;
        // Numbered by position among accepted entries, so a skipped entry leaves no gap in the
        // names.
        device.Name = "Emulated device " + std::to_string(devices.size());
        devices.push_back(device);
    }
    return devices;
}

namespace detail
{

// The first call on any thread loads the table from the environment.
int DeviceCount()
{
    DeviceTable& table = Table();
    std::lock_guard lock(table.Mutex);
    return static_cast<int>(LoadedDevices(table).size());
}

bool DeviceExists(int device)
{
    return device >= 0 && device < DeviceCount();
}

// at throws when the index is out of range, so callers check DeviceExists first.
EmulatedDevice Device(int device)
{
    DeviceTable& table = Table();
    std::lock_guard lock(table.Mutex);
    return LoadedDevices(table).at(static_cast<size_t>(device));
}

int CurrentDevice()
{
    return t_currentDevice;
}

}  // namespace detail
}  // namespace mvcuemu

using namespace mvcuemu::detail;

cudaError_t cudaGetDeviceCount(int* count)
{
    if (cudaError_t error = EnterWithDevice("cudaGetDeviceCount"))
        return error;
    // This is only reached with at least one device, so a successful call never reports a count of
    // zero.
    if (count == nullptr)
        return Result(cudaErrorInvalidValue);
    *count = DeviceCount();
    return cudaSuccess;
}

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* properties, int device)
{
    if (cudaError_t error = EnterWithDevice("cudaGetDeviceProperties"))
        return error;
    if (properties == nullptr)
        return Result(cudaErrorInvalidValue);
    if (!DeviceExists(device))
        return Result(cudaErrorInvalidDevice);
    const mvcuemu::EmulatedDevice source = Device(device);
    // Value-initialised, so every field not set below reads zero.
    cudaDeviceProp out{};
    // Names longer than the buffer are cut to fit, with the terminator kept.
    std::snprintf(out.name, sizeof(out.name), "%s", source.Name.c_str());
    out.totalGlobalMem = source.TotalGlobalMem;
    out.sharedMemPerBlock = 48 * 1024;
    out.regsPerBlock = 65536;
    out.warpSize = 32;
    out.memPitch = 2147483647;
    out.maxThreadsPerBlock = 1024;
    out.maxThreadsDim[0] = 1024;
    out.maxThreadsDim[1] = 1024;
    // These limits match what the launch check enforces: a block z of at most 64, and grid y and z
    // of at most 65535.
    out.maxThreadsDim[2] = 64;
    out.maxGridSize[0] = 2147483647;
    out.maxGridSize[1] = 65535;
    out.maxGridSize[2] = 65535;
    out.totalConstMem = 65536;
    out.major = source.Major;
    out.minor = source.Minor;
    out.textureAlignment = 512;
    out.texturePitchAlignment = 32;
    out.multiProcessorCount = source.MultiProcessorCount;
    out.canMapHostMemory = 1;
    out.maxTexture1D = 131072;
    out.maxTexture2D[0] = 131072;
    out.maxTexture2D[1] = 65536;
    out.maxSurface2D[0] = 131072;
    out.maxSurface2D[1] = 65536;
    out.surfaceAlignment = 512;
    out.concurrentKernels = 1;
    // Device n reports bus n + 1, so each device has a distinct, nonzero bus id.
    out.pciBusID = device + 1;
    out.asyncEngineCount = 2;
    out.unifiedAddressing = 1;
    out.memoryBusWidth = 256;
    out.l2CacheSize = 4 * 1024 * 1024;
    out.maxThreadsPerMultiProcessor = 1024;
    *properties = out;
    return cudaSuccess;
}

cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attribute, int device)
{
    if (cudaError_t error = EnterWithDevice("cudaDeviceGetAttribute"))
        return error;
    if (value == nullptr)
        return Result(cudaErrorInvalidValue);
    if (!DeviceExists(device))
        return Result(cudaErrorInvalidDevice);
    const mvcuemu::EmulatedDevice source = Device(device);
    switch (attribute)
    {
    case cudaDevAttrMaxThreadsPerBlock:
        *value = 1024;
        return cudaSuccess;
    case cudaDevAttrClockRate:
        *value = source.ClockRateKHz;
        return cudaSuccess;
    case cudaDevAttrGpuOverlap:
        *value = 1;
        return cudaSuccess;
    case cudaDevAttrMultiProcessorCount:
        *value = source.MultiProcessorCount;
        return cudaSuccess;
    case cudaDevAttrKernelExecTimeout:
        *value = 0;
        return cudaSuccess;
    case cudaDevAttrComputeMode:
        *value = source.ComputeMode;
        return cudaSuccess;
    case cudaDevAttrMemoryClockRate:
        *value = 7'000'000;
        return cudaSuccess;
    case cudaDevAttrComputeCapabilityMajor:
        *value = source.Major;
        return cudaSuccess;
    case cudaDevAttrComputeCapabilityMinor:
        *value = source.Minor;
        return cudaSuccess;
    }
    // Any attribute not listed above fails and leaves *value unwritten.
    return Result(cudaErrorInvalidValue);
}

cudaError_t cudaSetDevice(int device)
{
    if (cudaError_t error = EnterWithDevice("cudaSetDevice"))
        return error;
    if (!DeviceExists(device))
        return Result(cudaErrorInvalidDevice);
    // A device in prohibited compute mode is refused in the same way as a missing one. On any
    // failure, the current device stays as it was.
    if (Device(device).ComputeMode == cudaComputeModeProhibited)
        return Result(cudaErrorInvalidDevice);
    // Changes only the calling thread's device; other threads keep their own.
    mvcuemu::t_currentDevice = device;
    return cudaSuccess;
}

cudaError_t cudaGetDevice(int* device)
{
    if (cudaError_t error = EnterWithDevice("cudaGetDevice"))
        return error;
    if (device == nullptr)
        return Result(cudaErrorInvalidValue);
    *device = CurrentDevice();
    return cudaSuccess;
}

cudaError_t cudaDeviceSynchronize()
{
    if (cudaError_t error = EnterWithDevice("cudaDeviceSynchronize"))
        return error;
    // Always reports success once the drain returns, whatever the drained work did.
    DrainBlockingStreams();
    return cudaSuccess;
}
