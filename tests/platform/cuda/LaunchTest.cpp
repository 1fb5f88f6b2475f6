/*
 * Tests kernel launches on the emulated runtime through LaunchWriteThreadIndex and
 * LaunchAddToEach. Every thread of a grid must run exactly once. Launch shapes outside the limits
 * are refused with nothing run. A launch needs a device and a live stream. Under AddressSanitizer,
 * a kernel's write past its allocation is caught.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "EmulatedCuda.h"
#include "TestKernels.h"

namespace
{

TEST(EmulatedLaunch, EveryThreadOfTheGridRunsOnceWithItsOwnIndices)
{
    CEmulatedCuda cuda;
    const dim3 grid(3, 2, 2);
    const dim3 block(4, 3, 2);
    // 12 blocks of 24 threads, so 288 cells in all.
    const size_t threads = 3 * 2 * 2 * 4 * 3 * 2;
    unsigned int* cells = nullptr;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&cells), threads * sizeof(unsigned int)), cudaSuccess);
    // Every byte is set to 0xff, so a cell no thread wrote reads 0xffffffff and shows up in the
    // comparison.
    ASSERT_EQ(cudaMemset(cells, 0xff, threads * sizeof(unsigned int)), cudaSuccess);

    EXPECT_EQ(LaunchWriteThreadIndex(nullptr, grid, block, cells), cudaSuccess);

    std::vector<unsigned int> seen(threads);
    ASSERT_EQ(cudaMemcpy(seen.data(), cells, threads * sizeof(unsigned int), cudaMemcpyDeviceToHost), cudaSuccess);
    std::vector<unsigned int> expected(threads);
    std::iota(expected.begin(), expected.end(), 0u);
    // Seeing 0, 1, 2 and so on shows each thread wrote its own linear index into its own cell,
    // with no cell written twice or skipped.
    EXPECT_EQ(seen, expected);
    cudaFree(cells);
}

TEST(EmulatedLaunch, RefusesWhatTheHardwareRefusesAndRunsNothing)
{
    CEmulatedCuda cuda;
    struct Case
    {
        dim3 Grid;
        dim3 Block;
        cudaError_t Expected;
    };
    // A block holds at most 1024 threads, so 32x32x2, which is 2048, is refused although each side
    // is small. Block z goes up to 64, and grid y and z up to 65535. A zero in any dimension is
    // refused.
    const Case cases[] = {
        {dim3(1), dim3(1024), cudaSuccess},
        {dim3(1), dim3(1025), cudaErrorInvalidConfiguration},
        {dim3(1), dim3(32, 32, 2), cudaErrorInvalidConfiguration},
        {dim3(1), dim3(1, 1, 64), cudaSuccess},
        {dim3(1), dim3(1, 1, 65), cudaErrorInvalidConfiguration},
        {dim3(1, 65535, 1), dim3(1), cudaSuccess},
        {dim3(1, 65536, 1), dim3(1), cudaErrorInvalidConfiguration},
        {dim3(1, 1, 65536), dim3(1), cudaErrorInvalidConfiguration},
        {dim3(0), dim3(1), cudaErrorInvalidConfiguration},
        {dim3(1), dim3(0), cudaErrorInvalidConfiguration},
    };
    for (const Case& c : cases)
    {
        const size_t threads = size_t{c.Grid.x} * c.Grid.y * c.Grid.z * c.Block.x * c.Block.y * c.Block.z;
        // A launch with no threads still gets one cell, so its first cell can be read back.
        const size_t cellCount = threads == 0 ? 1 : threads;
        unsigned int* cells = nullptr;
        ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&cells), cellCount * sizeof(unsigned int)), cudaSuccess);
        ASSERT_EQ(cudaMemset(cells, 0xff, cellCount * sizeof(unsigned int)), cudaSuccess);
        EXPECT_EQ(LaunchWriteThreadIndex(nullptr, c.Grid, c.Block, cells), c.Expected)
            << "grid " << c.Grid.x << "x" << c.Grid.y << "x" << c.Grid.z << ", block " << c.Block.x << "x" << c.Block.y
            << "x" << c.Block.z;
        unsigned int first = 0;
        ASSERT_EQ(cudaMemcpy(&first, cells, sizeof(first), cudaMemcpyDeviceToHost), cudaSuccess);
        // After a successful launch thread 0 has written 0. After a refused one the cell keeps its
        // fill, showing that no thread ran.
        EXPECT_EQ(first, c.Expected == cudaSuccess ? 0u : 0xffffffffu);
        cudaFree(cells);
    }
}

TEST(EmulatedLaunch, NeedsADeviceAndALiveStream)
{
    int value = 0;
    {
        CEmulatedCuda cuda({}, {});
        // The inner scope ends this emulator before the one with devices is made.
        EXPECT_EQ(LaunchAddToEach(nullptr, 1, 1, &value), cudaErrorInsufficientDriver);
    }
    CEmulatedCuda cuda;
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    ASSERT_EQ(cudaStreamDestroy(stream), cudaSuccess);
    // The stream was already destroyed, so the launch is refused. value staying 0 shows that
    // neither refused launch ran the kernel.
    EXPECT_EQ(LaunchAddToEach(stream, 1, 1, &value), cudaErrorInvalidResourceHandle);
    EXPECT_EQ(value, 0);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(EmulatedLaunchDeathTest, AddressSanitizerSeesAKernelWritePastItsAllocation)
{
    // The threadsafe style runs the death test in a fresh run of the test binary rather than a
    // plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The launch reaches past the four ints allocated, and AddressSanitizer must end the child
    // with a heap-buffer-overflow report.
    EXPECT_DEATH(
        {
            CEmulatedCuda cuda;
            int* values = nullptr;
            cudaMalloc(reinterpret_cast<void**>(&values), 4 * sizeof(int));
            LaunchAddToEach(nullptr, 5, 1, values);
        },
        "heap-buffer-overflow");
}
#endif

}  // namespace
