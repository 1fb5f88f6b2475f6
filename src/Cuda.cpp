/*
 * Holds the process's chosen CUDA device. Init picks the device once through FindCudaDevice and
 * caches its property record. Every getter reads that state under the same mutex, so the getters
 * can be called from any thread while Init runs.
 */
#include "Cuda.h"

#include <easylogging++.h>

#include "CudaUtils.h"

// Asks a hybrid-graphics system to run the process on the NVIDIA GPU; exported from the
// executable (see src/CMakeLists.txt).
extern "C"
{
    [[gnu::used, gnu::visibility("default")]] int32_t NvOptimusEnablementCuda = 1;
}

namespace multiviewer
{

bool CCuda::Init(int argc, const char** argv, bool, bool)
{
    std::lock_guard lock(m_mutex);
    // m_initialised is set before the device work, so a failed first call makes every later call
    // return false without trying again.
    if (m_initialised)
        return m_ready;
    m_initialised = true;
    m_deviceId = FindCudaDevice(argc, argv);
    const cudaError_t error = cudaGetDeviceProperties(&m_properties, m_deviceId);
    if (error != cudaSuccess)
    {
        LOG(ERROR) << "CUDA initialization failed: " << cudaGetErrorString(error);
        // After a failure the cached properties are zeroed, so GetNppStreamContext and
        // GetComputeCapability report zeros. The device id keeps whatever FindCudaDevice returned,
        // which may be -1.
        m_properties = {};
        return false;
    }
    LOG(INFO) << "CUDA initialized. Compute capability " << m_properties.major << "." << m_properties.minor;
    m_ready = true;
    return true;
}

bool CCuda::AnyDevicePresent()
{
    int count = 0;
    return cudaGetDeviceCount(&count) == cudaSuccess && count > 0;
}

bool CCuda::IsReady() const
{
    std::lock_guard lock(m_mutex);
    return m_ready;
}

int32_t CCuda::GetDeviceId() const
{
    std::lock_guard lock(m_mutex);
    return m_deviceId;
}

void CCuda::MakeDeviceCurrent() const
{
    std::lock_guard lock(m_mutex);
    if (m_ready)
        cudaSetDevice(m_deviceId);
}

NppStreamContext CCuda::GetNppStreamContext(cudaStream_t stream) const
{
    std::lock_guard lock(m_mutex);
    NppStreamContext context{};
    context.hStream = stream;
    context.nCudaDeviceId = m_deviceId;
    context.nMultiProcessorCount = m_properties.multiProcessorCount;
    context.nMaxThreadsPerMultiProcessor = m_properties.maxThreadsPerMultiProcessor;
    context.nMaxThreadsPerBlock = m_properties.maxThreadsPerBlock;
    context.nSharedMemPerBlock = m_properties.sharedMemPerBlock;
    context.nCudaDevAttrComputeCapabilityMajor = m_properties.major;
    context.nCudaDevAttrComputeCapabilityMinor = m_properties.minor;
    unsigned int flags = 0;
    // If the stream's flags cannot be read, nStreamFlags stays 0 from the zeroed context.
    if (cudaStreamGetFlags(stream, &flags) == cudaSuccess)
        context.nStreamFlags = flags;
    return context;
}

std::pair<int, int> CCuda::GetComputeCapability() const
{
    std::lock_guard lock(m_mutex);
    return {m_properties.major, m_properties.minor};
}

}  // namespace multiviewer
