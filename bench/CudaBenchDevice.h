// The device a CUDA benchmark runs on: the real one when the build has the CUDA runtime, else one
// emulated device; the run's label says which, so emulated figures are never read as a GPU's.
#pragma once

#include <benchmark/benchmark.h>

#include <CudaRuntime.h>

#if !MV_CUDA_REAL
#include <CudaEmulation.h>
#endif

namespace multiviewer::bench
{

// False, with the run skipped, when there is no device.
inline bool PrepareBenchDevice(benchmark::State& state)
{
#if !MV_CUDA_REAL
    mvcuemu::SetDevices({mvcuemu::EmulatedDevice{}});
    state.SetLabel("emulated");
#else
    state.SetLabel("device");
#endif
    int devices = 0;
    if (cudaGetDeviceCount(&devices) != cudaSuccess || devices == 0)
    {
        state.SkipWithError("no CUDA device");
        return false;
    }
    return true;
}

}  // namespace multiviewer::bench
