// The device-property log of the CUDA set-up: one Info line per property, by section.
#include <string>

#include <easylogging++.h>

#include "CudaUtils.h"

namespace multiviewer
{
namespace
{

// The query's status is not checked; the value starts at 0.
int Attribute(cudaDeviceAttr attribute, int device)
{
    int value = 0;
    cudaDeviceGetAttribute(&value, attribute, device);
    return value;
}

// Folds the remaining numbers onto the first with ", " between them; Joined(8, 6) gives "8, 6".
template <class First, class... Rest>
std::string Joined(const First& first, const Rest&... rest)
{
    std::string text = std::to_string(first);
    ((text += ", " + std::to_string(rest)), ...);
    return text;
}

// A std::string argument picks this overload over the template, because a non-template exact match
// is preferred.
void Line(const char* label, const std::string& value)
{
    LOG(INFO) << label << ": " << value;
}

// Any other argument goes through std::to_string, so flag fields print as their integer value and
// memory sizes print as raw byte counts.
template <class Number>
void Line(const char* label, Number value)
{
    Line(label, std::to_string(value));
}

}  // namespace

void LogAllDevices()
{
    int count = 0;
    // The status is not checked; the loop runs over whatever count holds, which is 0 if the call
    // left it as initialised.
    cudaGetDeviceCount(&count);
    LOG(INFO) << "Number of CUDA devices: " << count;
    for (int device = 0; device < count; ++device)
    {
        cudaDeviceProp properties{};
        // A device whose record cannot be read is skipped entirely, without its header line.
        if (cudaGetDeviceProperties(&properties, device) != cudaSuccess)
            continue;
        LOG(INFO) << "==== DEVICE " << device << " ====";
        LogDeviceProperty(properties, device);
    }
}

// Values come from two places: the property record p, and attribute queries by device index. Both
// must therefore describe the same device.
void LogDeviceProperty(const cudaDeviceProp& p, int device)
{
    LOG(INFO) << "---- General ----";
    // The explicit std::string is needed here: a plain char array would deduce the number template
    // and fail in std::to_string.
    Line("Name", std::string(p.name));
    Line("Compute capability", Joined(p.major, p.minor));
    LOG(INFO) << "---- Processor ----";
    Line("Multiprocessors", p.multiProcessorCount);
    // Clock rate, execution time-out, compute mode and copy overlap are read as attributes rather
    // than from p.
    Line("Clock rate (kHz)", Attribute(cudaDevAttrClockRate, device));
    Line("Kernel execution time-out", Attribute(cudaDevAttrKernelExecTimeout, device));
    Line("Registers per block", p.regsPerBlock);
    Line("Warp size", p.warpSize);
    Line("Threads per block", p.maxThreadsPerBlock);
    Line("Threads per multiprocessor", p.maxThreadsPerMultiProcessor);
    Line("Block dimensions", Joined(p.maxThreadsDim[0], p.maxThreadsDim[1], p.maxThreadsDim[2]));
    Line("Concurrent kernels", p.concurrentKernels);
    Line("Copy engines", p.asyncEngineCount);
    Line("Compute mode", Attribute(cudaDevAttrComputeMode, device));
    LOG(INFO) << "---- Memory ----";
    Line("Global memory", p.totalGlobalMem);
    Line("Constant memory", p.totalConstMem);
    Line("Shared memory per block", p.sharedMemPerBlock);
    Line("Memory clock rate (kHz)", Attribute(cudaDevAttrMemoryClockRate, device));
    Line("Memory bus width", p.memoryBusWidth);
    Line("L2 cache", p.l2CacheSize);
    Line("Memory pitch", p.memPitch);
    Line("Copy overlap", Attribute(cudaDevAttrGpuOverlap, device));
    Line("Host memory mapping", p.canMapHostMemory);
    Line("Grid dimensions", Joined(p.maxGridSize[0], p.maxGridSize[1], p.maxGridSize[2]));
    LOG(INFO) << "---- Hardware ----";
    Line("Integrated", p.integrated);
    Line("PCI bus, device, domain", Joined(p.pciBusID, p.pciDeviceID, p.pciDomainID));
    Line("ECC", p.ECCEnabled);
    Line("Unified addressing", p.unifiedAddressing);
    LOG(INFO) << "---- Driver ----";
    Line("TCC driver", p.tccDriver);
    LOG(INFO) << "---- Texture ----";
    Line("Texture alignment", p.textureAlignment);
    Line("Texture pitch alignment", p.texturePitchAlignment);
    Line("1D texture", p.maxTexture1D);
    Line("2D texture", Joined(p.maxTexture2D[0], p.maxTexture2D[1]));
    Line("3D texture", Joined(p.maxTexture3D[0], p.maxTexture3D[1], p.maxTexture3D[2]));
    LOG(INFO) << "---- Surface ----";
    Line("Surface alignment", p.surfaceAlignment);
    Line("1D surface", p.maxSurface1D);
    Line("2D surface", Joined(p.maxSurface2D[0], p.maxSurface2D[1]));
    Line("3D surface", Joined(p.maxSurface3D[0], p.maxSurface3D[1], p.maxSurface3D[2]));
}

}  // namespace multiviewer
