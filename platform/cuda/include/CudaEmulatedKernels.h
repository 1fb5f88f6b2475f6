#pragma once

// Kernels on the host, for the emulated flavour (include CudaRuntime.h, not this file): the CUDA
// qualifiers defined away, the thread-index variables kept per host thread, and the launch that
// checks the configuration and runs every thread of the grid on the stream.

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "CudaEmulatedApi.h"

#define __global__
#define __device__
#define __host__
#define __constant__
#define __forceinline__ inline __attribute__((always_inline))

// Indices of the emulated thread that runs on this host thread. Initial-exec TLS keeps the
// per-thread stores of the grid loop as cheap as plain stores.
#define MV_CUEMU_THREAD_LOCAL inline thread_local __attribute__((tls_model("initial-exec")))
MV_CUEMU_THREAD_LOCAL uint3 threadIdx;
MV_CUEMU_THREAD_LOCAL uint3 blockIdx;
MV_CUEMU_THREAD_LOCAL dim3 blockDim;
MV_CUEMU_THREAD_LOCAL dim3 gridDim;
#undef MV_CUEMU_THREAD_LOCAL

namespace mvcuemu
{

// Checks a launch as the hardware would and the stream it names; records a refusal as the
// thread's last error. Success means the grid may run.
cudaError_t CheckLaunch(const dim3& grid, const dim3& block, size_t sharedBytes, cudaStream_t stream);

// Runs work on the stream: at once for an immediate stream (and the default stream), else queued
// behind the stream's earlier work on its thread.
void Submit(cudaStream_t stream, std::function<void()> work);

template <class Body, class Arguments>
void RunGrid(Body& body, const dim3& grid, const dim3& block, Arguments& arguments)
{
    gridDim = grid;
    blockDim = block;
    for (unsigned int bz = 0; bz < grid.z; ++bz)
        for (unsigned int by = 0; by < grid.y; ++by)
            for (unsigned int bx = 0; bx < grid.x; ++bx)
            {
                blockIdx = {bx, by, bz};
                for (unsigned int tz = 0; tz < block.z; ++tz)
                    for (unsigned int ty = 0; ty < block.y; ++ty)
                        for (unsigned int tx = 0; tx < block.x; ++tx)
                        {
                            threadIdx = {tx, ty, tz};
                            std::apply(body, arguments);
                        }
            }
}

// What MV_LAUNCH makes: holds the configuration until the kernel's arguments arrive. Every
// emulated thread gets its own copies of the arguments, as kernel parameters are.
template <class Body>
class KernelLaunch
{
public:
    KernelLaunch(Body body, dim3 grid, dim3 block, size_t sharedBytes, cudaStream_t stream)
        : m_body(body), m_grid(grid), m_block(block), m_sharedBytes(sharedBytes), m_stream(stream)
    {}

    template <class... Arguments>
    void operator()(Arguments&&... arguments) const
    {
        if (CheckLaunch(m_grid, m_block, m_sharedBytes, m_stream) != cudaSuccess)
            return;
        Submit(m_stream,
               [body = m_body, grid = m_grid, block = m_block,
                values = std::make_tuple(std::decay_t<Arguments>(std::forward<Arguments>(arguments))...)]() mutable {
                   RunGrid(body, grid, block, values);
               });
    }

private:
    Body m_body;
    dim3 m_grid;
    dim3 m_block;
    size_t m_sharedBytes;
    cudaStream_t m_stream;
};

}  // namespace mvcuemu
