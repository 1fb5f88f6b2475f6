#pragma once

#include <atomic>
#include <cstdint>

namespace multiviewer
{

// The render device in effect for this run: 0 composes on the CPU, 1 on the GPU with CUDA. Set
// once at start-up, before the first receiver exists; the receiver cache and the compositor
// factory read it.
extern std::atomic<int32_t> ActiveRenderDevice;

// The render device in effect for a RenderDevice setting: 1 only when the setting asks for the GPU
// and CUDA started (cudaReady); else 0, with a WARNING when the GPU was asked for, so a setting
// kept from a machine with a GPU never makes the pipeline depend on CUDA that is not there.
int32_t ChooseRenderDevice(int32_t setting, bool cudaReady);

}  // namespace multiviewer
