// Errors, the per-thread last error and failure injection.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Emulator.h"

namespace mvcuemu
{
namespace
{

// Holds the most recent failure on this host thread. Result stores failures here, cudaGetLastError
// returns and resets it, and cudaPeekAtLastError returns it unchanged. A successful call never
// overwrites it.
thread_local cudaError_t t_lastError = cudaSuccess;

// A failure waiting for its call. Several may be pending at once, and they are kept in the order
// they were added.
struct PlannedFailure
{
    std::string Name;  // empty: any call
    // Enter lowers this on each matching call before it checks, and the call that takes it below
    // zero fails. For example, FailCall("cudaMalloc", e, 2) stores 1. The first cudaMalloc brings
    // it to 0 and passes; the second brings it to -1 and fails with e.
    long Remaining;    // calls still to pass before this one fails
    cudaError_t Error;
};

// Shared by every host thread and guarded by Mutex, because streams on their own threads also call
// into the runtime.
struct Injection
{
    std::mutex Mutex;
    std::vector<PlannedFailure> Planned;
    long Calls = 0;
};

Injection& Injections()
{
    // Never destroyed: objects that are themselves destroyed at exit (singletons holding device or
    // page-locked memory) still call into the runtime then.
    static Injection* injection = new Injection;
    return *injection;
}

}  // namespace

// With occurrence 1, Remaining is stored as 0, so the very next call of that name fails.
void FailCall(std::string_view name, cudaError_t error, int occurrence)
{
    Injection& injection = Injections();
    std::lock_guard lock(injection.Mutex);
    injection.Planned.push_back({std::string(name), occurrence - 1L, error});
}

// An empty name means every call counts towards this failure, whatever function it is.
void FailCallNumber(long number, cudaError_t error)
{
    Injection& injection = Injections();
    std::lock_guard lock(injection.Mutex);
    injection.Planned.push_back({std::string(), number - 1, error});
}

long CallCount()
{
    Injection& injection = Injections();
    std::lock_guard lock(injection.Mutex);
    return injection.Calls;
}

void ClearFailures()
{
    Injection& injection = Injections();
    std::lock_guard lock(injection.Mutex);
    injection.Planned.clear();
    injection.Calls = 0;
}

namespace detail
{

// Passes the code through unchanged. Only a failure becomes the thread's last error.
cudaError_t Result(cudaError_t error)
{
    if (error != cudaSuccess)
        t_lastError = error;
    return error;
}

// Every emulated runtime function starts here. It counts the call and advances each plan that has
// no name or matches this one. The earliest-added plan now below zero fails this call and is
// removed. Another plan that became due on the same call stays below zero, so the next Enter
// returns it, whatever that call's name.
cudaError_t Enter(const char* name)
{
    Injection& injection = Injections();
    cudaError_t injected = cudaSuccess;
    {
        std::lock_guard lock(injection.Mutex);
        ++injection.Calls;
        for (PlannedFailure& planned : injection.Planned)
        {
            if (planned.Name.empty() || planned.Name == name)
                --planned.Remaining;
        }
        auto due = std::find_if(injection.Planned.begin(), injection.Planned.end(),
                                [](const PlannedFailure& planned) { return planned.Remaining < 0; });
        if (due != injection.Planned.end())
        {
            injected = due->Error;
            injection.Planned.erase(due);
        }
    }
    // With no injected failure, this returns cudaSuccess and leaves the last error alone.
    return Result(injected);
}

// An injected failure wins over the device check. With an empty device table, the call fails with
// cudaErrorInsufficientDriver.
cudaError_t EnterWithDevice(const char* name)
{
    if (cudaError_t error = Enter(name))
        return error;
    return Result(DeviceCount() == 0 ? cudaErrorInsufficientDriver : cudaSuccess);
}

}  // namespace detail
}  // namespace mvcuemu

// Returns only this thread's error and resets it to cudaSuccess, so a second call right after
// returns success.
cudaError_t cudaGetLastError()
{
    const cudaError_t error = mvcuemu::t_lastError;
    mvcuemu::t_lastError = cudaSuccess;
    return error;
}

cudaError_t cudaPeekAtLastError()
{
    return mvcuemu::t_lastError;
}

namespace
{

struct ErrorText
{
    cudaError_t Error;
    const char* Name;
    const char* Text;
};

constexpr ErrorText kErrorTexts[] = {
    {cudaSuccess, "cudaSuccess", "no error"},
    {cudaErrorInvalidValue, "cudaErrorInvalidValue", "invalid argument"},
    {cudaErrorMemoryAllocation, "cudaErrorMemoryAllocation", "out of memory"},
    {cudaErrorInitializationError, "cudaErrorInitializationError", "initialization error"},
    {cudaErrorInvalidConfiguration, "cudaErrorInvalidConfiguration", "invalid configuration argument"},
    {cudaErrorInvalidPitchValue, "cudaErrorInvalidPitchValue", "invalid pitch argument"},
    {cudaErrorInvalidSymbol, "cudaErrorInvalidSymbol", "invalid device symbol"},
    {cudaErrorInvalidHostPointer, "cudaErrorInvalidHostPointer", "invalid host pointer"},
    {cudaErrorInvalidDevicePointer, "cudaErrorInvalidDevicePointer", "invalid device pointer"},
    {cudaErrorInvalidMemcpyDirection, "cudaErrorInvalidMemcpyDirection", "invalid copy direction for memcpy"},
    {cudaErrorInsufficientDriver, "cudaErrorInsufficientDriver",
     "CUDA driver version is insufficient for CUDA runtime version"},
    {cudaErrorNoDevice, "cudaErrorNoDevice", "no CUDA-capable device is detected"},
    {cudaErrorInvalidDevice, "cudaErrorInvalidDevice", "invalid device ordinal"},
    {cudaErrorMapBufferObjectFailed, "cudaErrorMapBufferObjectFailed", "mapping of buffer object failed"},
    {cudaErrorUnmapBufferObjectFailed, "cudaErrorUnmapBufferObjectFailed", "unmapping of buffer object failed"},
    {cudaErrorAlreadyMapped, "cudaErrorAlreadyMapped", "resource already mapped"},
    {cudaErrorNotMapped, "cudaErrorNotMapped", "resource not mapped"},
    {cudaErrorNotMappedAsArray, "cudaErrorNotMappedAsArray", "resource not mapped as array"},
    {cudaErrorNotMappedAsPointer, "cudaErrorNotMappedAsPointer", "resource not mapped as pointer"},
    {cudaErrorInvalidGraphicsContext, "cudaErrorInvalidGraphicsContext", "invalid OpenGL or DirectX context"},
    {cudaErrorInvalidResourceHandle, "cudaErrorInvalidResourceHandle", "invalid resource handle"},
    {cudaErrorNotReady, "cudaErrorNotReady", "device not ready"},
    {cudaErrorLaunchFailure, "cudaErrorLaunchFailure", "unspecified launch failure"},
    {cudaErrorNotSupported, "cudaErrorNotSupported", "operation not supported"},
    {cudaErrorUnknown, "cudaErrorUnknown", "unknown error"},
};

// Searches the table linearly and returns nullptr for any code it does not list.
const ErrorText* Find(cudaError_t error)
{
    for (const ErrorText& text : kErrorTexts)
    {
        if (text.Error == error)
            return &text;
    }
    return nullptr;
}

}  // namespace

// Codes missing from kErrorTexts get a generic message rather than a null pointer.
const char* cudaGetErrorString(cudaError_t error)
{
    const ErrorText* text = Find(error);
    return text ? text->Text : "unrecognized error code";
}

const char* cudaGetErrorName(cudaError_t error)
{
    const ErrorText* text = Find(error);
    return text ? text->Name : "cudaErrorUnknown";
}
