#pragma once

#include <CudaRuntime.h>

// Kernels of the runtime tests, written once for both flavours.

// Writes, for every thread of the grid, its linear index into cells[index]: index = ((block z
// × grid y + block y) × grid x + block x) × threads per block + thread's index in its block.
cudaError_t LaunchWriteThreadIndex(cudaStream_t stream, dim3 grid, dim3 block, unsigned int* cells);

// Adds the value to each of n integers.
cudaError_t LaunchAddToEach(cudaStream_t stream, int n, int value, int* values);
