#include "TestKernels.h"

__global__ void WriteThreadIndexKernel(unsigned int* cells)
{
    const unsigned int block = (blockIdx.z * gridDim.y + blockIdx.y) * gridDim.x + blockIdx.x;
    const unsigned int thread = (threadIdx.z * blockDim.y + threadIdx.y) * blockDim.x + threadIdx.x;
    const unsigned int perBlock = blockDim.x * blockDim.y * blockDim.z;
    cells[block * perBlock + thread] = block * perBlock + thread;
}

__global__ void AddToEachKernel(int n, int value, int* values)
{
    const int t = blockIdx.x * blockDim.x + threadIdx.x;
    if (t < n)
        values[t] += value;
}

cudaError_t LaunchWriteThreadIndex(cudaStream_t stream, dim3 grid, dim3 block, unsigned int* cells)
{
    MV_LAUNCH(WriteThreadIndexKernel, grid, block, 0, stream)(cells);
    return cudaGetLastError();
}

cudaError_t LaunchAddToEach(cudaStream_t stream, int n, int value, int* values)
{
    MV_LAUNCH(AddToEachKernel, dim3((n + 127) / 128), dim3(128), 0, stream)(n, value, values);
    return cudaGetLastError();
}
