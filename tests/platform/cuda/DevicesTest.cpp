/*
 * Tests the emulated CUDA runtime's device table and hooks. CEmulatedCuda takes the devices as its
 * second argument, and an empty table makes the cuda* calls fail as if there were no driver.
 * Further tests cover the current device, which each thread keeps separately, the device that owns
 * an allocation, and the mvcuemu calls that make a chosen call fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "EmulatedCuda.h"

namespace
{

TEST(EmulatedDevices, WithoutADeviceTableCallsFailAsWithoutADriver)
{
    CEmulatedCuda cuda({}, {});
    // -7 marks the output, so the test can show that a failed count leaves it as it was.
    int count = -7;
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaErrorInsufficientDriver);
    EXPECT_EQ(count, -7) << "a failed count leaves its output alone";
    void* memory = nullptr;
    EXPECT_EQ(cudaMalloc(&memory, 16), cudaErrorInsufficientDriver);
    EXPECT_STREQ(cudaGetErrorString(cudaErrorInsufficientDriver),
                 "CUDA driver version is insufficient for CUDA runtime version");
}

TEST(EmulatedDevices, TableFromTextGivesPropertiesAndAttributes)
{
    // Entries are separated by commas, and "bad entry" is dropped, leaving two devices. Their
    // fields read as major.minor, multiprocessor count and clock rate, plus an optional fourth
    // field, whose 2 the test expects to come back as cudaComputeModeProhibited.
    CEmulatedCuda cuda({}, mvcuemu::ParseDevices("8.6:28:1800000,bad entry,7.5:80:1700000:2"));
    int count = 0;
    ASSERT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    ASSERT_EQ(count, 2);
    cudaDeviceProp properties{};
    ASSERT_EQ(cudaGetDeviceProperties(&properties, 0), cudaSuccess);
    EXPECT_EQ(properties.major, 8);
    EXPECT_EQ(properties.minor, 6);
    EXPECT_EQ(properties.multiProcessorCount, 28);
    int value = 0;
    ASSERT_EQ(cudaDeviceGetAttribute(&value, cudaDevAttrClockRate, 0), cudaSuccess);
    EXPECT_EQ(value, 1800000);
    ASSERT_EQ(cudaDeviceGetAttribute(&value, cudaDevAttrComputeMode, 1), cudaSuccess);
    EXPECT_EQ(value, cudaComputeModeProhibited);
    // Device 1's prohibited compute mode makes cudaSetDevice refuse it.
    EXPECT_EQ(cudaSetDevice(1), cudaErrorInvalidDevice) << "no thread may use a prohibited device";
    EXPECT_EQ(cudaGetDeviceProperties(&properties, 2), cudaErrorInvalidDevice);
}

TEST(EmulatedDevices, CurrentDeviceIsPerThreadAndOwnsWhatIsAllocated)
{
    CEmulatedCuda cuda({}, {mvcuemu::EmulatedDevice{}, mvcuemu::EmulatedDevice{}});
    ASSERT_EQ(cudaSetDevice(1), cudaSuccess);
    int otherThreadsDevice = -1;
    void* otherThreadsMemory = nullptr;
    // The new thread never calls cudaSetDevice, so it starts on device 0 although the main thread
    // chose 1, and its allocation belongs to device 0.
    std::thread other([&] {
        cudaGetDevice(&otherThreadsDevice);
        cudaMalloc(&otherThreadsMemory, 8);
    });
    other.join();
    void* memory = nullptr;
    ASSERT_EQ(cudaMalloc(&memory, 8), cudaSuccess);

    EXPECT_EQ(otherThreadsDevice, 0);
    EXPECT_EQ(mvcuemu::DeviceOfPointer(otherThreadsMemory), 0);
    EXPECT_EQ(mvcuemu::DeviceOfPointer(memory), 1);
    // An address on the host stack belongs to no device and gives -1.
    EXPECT_EQ(mvcuemu::DeviceOfPointer(&memory), -1);
    cudaFree(memory);
    cudaFree(otherThreadsMemory);
}

TEST(EmulatedFailureInjection, FailsTheChosenCallOnlyAndChangesNothing)
{
    CEmulatedCuda cuda;
    // Only the second cudaMalloc fails. Its pointer stays null, the third call succeeds again, and
    // cudaGetLastError still reports the injected error after that success.
    mvcuemu::FailCall("cudaMalloc", cudaErrorMemoryAllocation, 2);
    void* first = nullptr;
    void* second = nullptr;
    void* third = nullptr;
    EXPECT_EQ(cudaMalloc(&first, 8), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&second, 8), cudaErrorMemoryAllocation);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(cudaMalloc(&third, 8), cudaSuccess);
    EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);

    mvcuemu::ClearFailures();
    // FailCallNumber counts every call from here on: cudaMemset is the first, so cudaFree is the
    // second and fails, and CallCount then reads 2.
    mvcuemu::FailCallNumber(2, cudaErrorUnknown);
    EXPECT_EQ(cudaMemset(first, 0, 8), cudaSuccess);
    EXPECT_EQ(cudaFree(first), cudaErrorUnknown) << "the second call from now, whatever it is";
    EXPECT_EQ(mvcuemu::CallCount(), 2);
    // The injected failure still released the memory, so freeing it again is refused as an invalid
    // pointer.
    EXPECT_EQ(cudaFree(first), cudaErrorInvalidDevicePointer) << "a failing release still releases";
    cudaFree(third);
}

}  // namespace
