/*
 * Exercises the emulated CUDA runtime's memory calls. Copies and memsets that reach outside an
 * allocation fail and change nothing, and 2D copies put each row at its pitch. Pitched allocations
 * round rows up to the set alignment, frees check what kind of pointer they get, and the leak
 * check reports what is still allocated. Each fixture test owns one CEmulatedCuda and one 64-byte
 * device block, allocated in SetUp and freed in TearDown, and Device hands out byte pointers into
 * that block. gtest-spi supplies EXPECT_NONFATAL_FAILURE for the leak check.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CudaLeakCheck.h"
#include "EmulatedCuda.h"

namespace
{

class EmulatedMemory : public testing::Test
{
protected:
    // If this allocation fails, the test body is skipped but TearDown still runs and frees a null
    // pointer, which FreeingChecksWhatKindOfMemoryItIs shows is accepted.
    void SetUp() override { ASSERT_EQ(cudaMalloc(&m_device, 64), cudaSuccess); }
    void TearDown() override { cudaFree(m_device); }

    // The offset is not checked against the 64 bytes, so tests can form pointers at or past the
    // block's end on purpose.
    unsigned char* Device(size_t offset = 0) const { return static_cast<unsigned char*>(m_device) + offset; }

    CEmulatedCuda m_cuda;
    void* m_device = nullptr;
};

TEST_F(EmulatedMemory, CopiesReachingOutsideTheAllocationAreRefusedAndChangeNothing)
{
    // The copied value 7 differs from the memset's 1 and the refused memset's 9, so the final read
    // shows which writes reached the block.
    std::vector<unsigned char> host(128, 7);
    ASSERT_EQ(cudaMemset(m_device, 1, 64), cudaSuccess);
    void* other = nullptr;
    // The second block gives the device-to-device case a valid source. Copying its 64 bytes to
    // offset 32 ends at 96, past the first block's 64.
    ASSERT_EQ(cudaMalloc(&other, 64), cudaSuccess);
    int localValue = 0;

    struct Case
    {
        const char* What;
        cudaError_t Result;
        cudaError_t Expected;
    };
    // In order: only the first copy lands.
    const Case cases[] = {
        {"host to device, whole", cudaMemcpy(Device(), host.data(), 64, cudaMemcpyHostToDevice), cudaSuccess},
        {"host to device, one byte past the end", cudaMemcpy(Device(1), host.data(), 64, cudaMemcpyHostToDevice),
         cudaErrorInvalidValue},
        {"device to host, beyond the end", cudaMemcpy(host.data(), Device(60), 8, cudaMemcpyDeviceToHost),
         cudaErrorInvalidValue},
        {"device to device, into the next allocation", cudaMemcpy(Device(32), other, 64, cudaMemcpyDeviceToDevice),
         cudaErrorInvalidValue},
        {"host memory named as device memory",
         cudaMemcpy(&localValue, host.data(), sizeof(localValue), cudaMemcpyHostToDevice), cudaErrorInvalidValue},
        {"rows whose last one ends past the end",
         cudaMemcpy2D(Device(), 32, host.data(), 16, 16, 3, cudaMemcpyHostToDevice), cudaErrorInvalidValue},
        {"rows wider than their pitch", cudaMemcpy2D(Device(), 8, host.data(), 16, 16, 2, cudaMemcpyHostToDevice),
         cudaErrorInvalidPitchValue},
        {"memset past the end", cudaMemset(Device(8), 9, 57), cudaErrorInvalidValue},
    };
    // Every call ran while the array was initialised. Sample failures: 60 + 8 = 68 > 64; rows at
    // pitch 32 put the third row at bytes 64..80; a 16-byte row exceeds pitch 8; and 8 + 57 = 65.
    for (const Case& c : cases)
        EXPECT_EQ(c.Result, c.Expected) << c.What;

    std::vector<unsigned char> device(64);
    ASSERT_EQ(cudaMemcpy(device.data(), m_device, 64, cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(device, std::vector<unsigned char>(64, 7)) << "only the whole copy landed";
    // localValue is stack memory the runtime never allocated, so the copy naming it as device
    // memory must leave it at 0.
    EXPECT_EQ(localValue, 0);
    cudaFree(other);
}

TEST_F(EmulatedMemory, RowsLandAtTheirPitch)
{
    const unsigned char rows[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(cudaMemset(m_device, 0, 64), cudaSuccess);
    // Two 3-byte rows, packed at host pitch 3, land at device bytes 0..2 and 16..18. The rest
    // keeps the zero from the memset.
    ASSERT_EQ(cudaMemcpy2D(Device(), 16, rows, 3, 3, 2, cudaMemcpyHostToDevice), cudaSuccess);
    std::vector<unsigned char> device(64);
    ASSERT_EQ(cudaMemcpy(device.data(), m_device, 64, cudaMemcpyDefault), cudaSuccess);
    std::vector<unsigned char> expected(64, 0);
    expected[0] = 1, expected[1] = 2, expected[2] = 3, expected[16] = 4, expected[17] = 5, expected[18] = 6;
    EXPECT_EQ(device, expected);
}

TEST_F(EmulatedMemory, PitchedRowsFollowTheAlignment)
{
    for (size_t alignment : {size_t{512}, size_t{96}})
    {
        mvcuemu::SetPitchAlignment(alignment);
        void* pitched = nullptr;
        size_t pitch = 0;
        ASSERT_EQ(cudaMallocPitch(&pitched, &pitch, 100, 3), cudaSuccess);
        // A 100-byte row rounds up to one multiple of 512, or to 2 × 96 = 192.
        EXPECT_EQ(pitch, alignment == 512 ? 512u : 192u);
        EXPECT_EQ(cudaMemset(pitched, 0, pitch * 3), cudaSuccess) << "all rows lie in the allocation";
        cudaFree(pitched);
    }
}

TEST_F(EmulatedMemory, FreeingChecksWhatKindOfMemoryItIs)
{
    void* host = nullptr;
    ASSERT_EQ(cudaHostAlloc(&host, 16, cudaHostAllocDefault), cudaSuccess);
    EXPECT_EQ(cudaFree(host), cudaErrorInvalidDevicePointer);
    EXPECT_EQ(cudaFreeHost(m_device), cudaErrorInvalidHostPointer);
    EXPECT_EQ(cudaFree(Device(1)), cudaErrorInvalidDevicePointer) << "not the start of an allocation";
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidDevicePointer);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "reading the last error resets it";
    EXPECT_EQ(cudaFreeHost(host), cudaSuccess);
    EXPECT_EQ(cudaFree(nullptr), cudaSuccess);
}

TEST(EmulatedLeakCheck, FailsATestThatLeavesMemoryBehind)
{
    CEmulatedCuda cuda;
    const mvcuemu::LiveObjects atStart = mvcuemu::CountLiveObjects();
    void* leaked = nullptr;
    ASSERT_EQ(cudaMalloc(&leaked, 8), cudaSuccess);
    // The snapshot was taken before the allocation, so the check finds one extra device block and
    // reports it under the given name. EXPECT_NONFATAL_FAILURE captures that failure, so this test
    // still passes.
    EXPECT_NONFATAL_FAILURE(ExpectNoCudaObjectsLeft(atStart, "Leaky.Test"),
                            "Leaky.Test left emulated CUDA objects behind: 1 device allocations");
    cudaFree(leaked);
    // After the free, the counts match the snapshot again and no failure is raised.
    ExpectNoCudaObjectsLeft(atStart, "Tidy.Test");
}

}  // namespace
