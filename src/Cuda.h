#pragma once

#include <cstdint>
#include <mutex>
#include <utility>

#include <CudaRuntime.h>
#include <npp.h>

#include "Singleton.h"

namespace multiviewer
{

// Chooses the CUDA device once at start-up, keeps its properties and builds the stream contexts
// of the image-processing calls. The GPU render device is offered only when Init succeeded.
class CCuda : public CSingleton<CCuda>
{
public:
    CCuda() = default;

    // Chooses the device (FindCudaDevice) and reads its properties; true when both worked. Only
    // the first call does the work; later calls give its result again. The two flags are not used.
    bool Init(int argc, const char** argv, bool, bool);
    // True once Init succeeded.
    bool IsReady() const;
    // Whether the CUDA runtime finds a device at all: asks without choosing one and logs nothing.
    static bool AnyDevicePresent();
    int32_t GetDeviceId() const;
    // The current device is per thread: every thread that does CUDA work calls this first, so its
    // work lands on the chosen device. Does nothing until Init succeeded.
    void MakeDeviceCurrent() const;
    // A context for the stream: the chosen device and its properties, the stream's flags.
    NppStreamContext GetNppStreamContext(cudaStream_t stream) const;
    std::pair<int, int> GetComputeCapability() const;

private:
    mutable std::mutex m_mutex;
    bool m_initialised = false;
    bool m_ready = false;
    int32_t m_deviceId = -1;
    cudaDeviceProp m_properties{};
};

}  // namespace multiviewer
