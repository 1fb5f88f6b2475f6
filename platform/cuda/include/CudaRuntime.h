#pragma once

// The CUDA runtime as the program uses it, in one of two flavours chosen when the build is
// configured (CMake option MV_CUDA):
//
// - real (MV_CUDA_REAL is 1): the toolkit's own runtime. Kernel sources (*.cu) are compiled by
//   nvcc; host sources include this header and link cudart.
// - emulated (MV_CUDA_REAL is 0): our own declarations of the runtime subset the program calls,
//   implemented on the host (CudaEmulatedApi.h). Kernel sources are compiled by g++ as C++. Device
//   memory lives on the ordinary heap, so the sanitizers watch it; a kernel runs as a loop over
//   its grid; streams run their work at once or on a thread each (CudaEmulation.h). The test trees
//   always build this flavour, so everything is tested on machines without a GPU.
//
// Writing a kernel once for both flavours:
//
//   __global__ void ScaleKernel(int n, const uchar4* source, uchar4* destination)
//   {
//       const int t = blockIdx.x * blockDim.x + threadIdx.x;
//       if (t >= n)
//           return;
//       ...
//   }
//
//   cudaError_t LaunchScale(cudaStream_t stream, int n, const uchar4* source, uchar4* destination)
//   {
//       MV_LAUNCH(ScaleKernel, dim3(CeilDiv(n, 128)), dim3(128), 0, stream)(n, source, destination);
//       return cudaGetLastError();
//   }
//
// - Kernels and the device variables they read live in *.cu files, added to their target with
//   mv_add_cuda_sources (cmake/Cuda.cmake), which picks nvcc or g++.
// - Qualifiers as in CUDA: __global__ for kernels, __device__ for device functions and device
//   variables, __host__ __device__ for helpers shared with host code, __constant__,
//   __forceinline__. The emulation defines them away.
// - threadIdx, blockIdx, blockDim and gridDim are read as in CUDA; the emulation keeps them per
//   host thread, so kernels on different streams may run at the same time.
// - MV_LAUNCH (kernel, grid, block, shared memory bytes, stream) (arguments...) is the launch:
//   `kernel<<<grid, block, shared, stream>>>` with nvcc; with the emulation, a configuration
//   check (at most 1024 threads a block, block z at most 64, grid y and z at most 65535, no empty
//   dimension: cudaErrorInvalidConfiguration otherwise, reported by cudaGetLastError) and then
//   every thread of the grid, one after another, on the stream. Read errors with
//   cudaGetLastError right after the launch.
// - The emulated threads of a block run one after another: no __syncthreads, no __shared__
//   memory, no warp functions. Each thread must write only its own outputs. Use plain C++
//   arithmetic and the float functions of <cmath> (truncf, fminf, ...), which both compilers know
//   in device code, and no device-only intrinsics.
// - Device pointers are dereferenced only inside kernels; host code moves data with cudaMemcpy*.
//   Host code reads a device variable with cudaMemcpyFromSymbol.

#ifndef MV_CUDA_REAL
#error "MV_CUDA_REAL is set by the platform_cuda target; link it"
#endif

#if MV_CUDA_REAL

#include <cuda_runtime.h>

#define MV_LAUNCH(kernel, grid, block, sharedBytes, stream) kernel<<<(grid), (block), (sharedBytes), (stream)>>>

#else

#include "CudaEmulatedApi.h"
#include "CudaEmulatedKernels.h"

#define MV_LAUNCH(kernel, grid, block, sharedBytes, stream)                                                            \
    ::mvcuemu::KernelLaunch([](auto&... mvKernelArguments) { kernel(mvKernelArguments...); }, (grid), (block),         \
                            (sharedBytes), (stream))

#endif
