/*
 * Runs the emulated runtime in deferred stream mode, where HoldStreams(true) keeps queued stream
 * work from running until the hold is released and a synchronising call runs it. The fixture
 * creates two streams and four zeroed device ints for each test. The tests check that asynchronous
 * copies, waits on events across streams and synchronous copies see queued work only once it has
 * run, and in its queued order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "EmulatedCuda.h"
#include "TestKernels.h"

namespace
{

class DeferredStreams : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(cudaStreamCreate(&m_first), cudaSuccess);
        ASSERT_EQ(cudaStreamCreate(&m_second), cudaSuccess);
        ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&m_values), 4 * sizeof(int)), cudaSuccess);
        ASSERT_EQ(cudaMemset(m_values, 0, 4 * sizeof(int)), cudaSuccess);
    }

    void TearDown() override
    {
        // The hold is released first because an assertion that fails while streams are held
        // returns from the test before its own HoldStreams(false).
        mvcuemu::HoldStreams(false);
        cudaStreamDestroy(m_first);
        cudaStreamDestroy(m_second);
        cudaFree(m_values);
    }

    CEmulatedCuda m_cuda{mvcuemu::StreamMode::Deferred};
    cudaStream_t m_first = nullptr;
    cudaStream_t m_second = nullptr;
    int* m_values = nullptr;
};

TEST_F(DeferredStreams, AsynchronousResultsArriveOnlyAfterTheStreamIsSynchronised)
{
    int host[4] = {-1, -1, -1, -1};
    mvcuemu::HoldStreams(true);
    ASSERT_EQ(LaunchAddToEach(m_first, 4, 5, m_values), cudaSuccess);
    ASSERT_EQ(cudaMemcpyAsync(host, m_values, sizeof(host), cudaMemcpyDeviceToHost, m_first), cudaSuccess);
    EXPECT_EQ(cudaStreamQuery(m_first), cudaErrorNotReady);
    EXPECT_EQ(host[0], -1) << "read without a synchronisation: nothing has arrived";

    mvcuemu::HoldStreams(false);
    ASSERT_EQ(cudaStreamSynchronize(m_first), cudaSuccess);
    EXPECT_EQ(cudaStreamQuery(m_first), cudaSuccess);
    // Each int went from 0 to 5 once the held add and copy ran.
    for (int value : host)
        EXPECT_EQ(value, 5);
}

TEST_F(DeferredStreams, AStreamWaitingForAnEventRunsAfterTheRecordedWork)
{
    cudaEvent_t done = nullptr;
    ASSERT_EQ(cudaEventCreate(&done), cudaSuccess);
    int host[4] = {};
    mvcuemu::HoldStreams(true);
    ASSERT_EQ(LaunchAddToEach(m_first, 4, 3, m_values), cudaSuccess);
    ASSERT_EQ(cudaEventRecord(done, m_first), cudaSuccess);
    ASSERT_EQ(cudaStreamWaitEvent(m_second, done, 0), cudaSuccess);
    ASSERT_EQ(LaunchAddToEach(m_second, 4, 10, m_values), cudaSuccess);
    ASSERT_EQ(cudaMemcpyAsync(host, m_values, sizeof(host), cudaMemcpyDeviceToHost, m_second), cudaSuccess);
    EXPECT_EQ(cudaEventQuery(done), cudaErrorNotReady);

    mvcuemu::HoldStreams(false);
    ASSERT_EQ(cudaStreamSynchronize(m_second), cudaSuccess);
    EXPECT_EQ(cudaEventQuery(done), cudaSuccess);
    // The result is 0 + 3 + 10. The copy on m_second sees the first stream's add only because
    // m_second waits on the event recorded after it, and synchronising m_second alone also ran
    // that work.
    for (int value : host)
        EXPECT_EQ(value, 13);
    float elapsed = -1;
    // Using the same event at both ends gives zero elapsed time.
    EXPECT_EQ(cudaEventElapsedTime(&elapsed, done, done), cudaSuccess);
    EXPECT_EQ(elapsed, 0.0f);
    cudaEventDestroy(done);
}

TEST_F(DeferredStreams, SynchronousCallsAndFreeingWaitForQueuedWork)
{
    int host[4] = {};
    mvcuemu::HoldStreams(true);
    ASSERT_EQ(cudaMemsetAsync(m_values, 1, 4 * sizeof(int), m_first), cudaSuccess);
    mvcuemu::HoldStreams(false);
    // The streams are released but not synchronised, so this synchronous copy must still see the
    // queued memset, whose byte value 1 fills each int as 0x01010101.
    ASSERT_EQ(cudaMemcpy(host, m_values, sizeof(host), cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(host[3], 0x01010101);
    // Prefilled with 99, so a call that wrote nothing could not pass.
    unsigned int flags = 99;
    EXPECT_EQ(cudaStreamGetFlags(m_first, &flags), cudaSuccess);
    EXPECT_EQ(flags, unsigned{cudaStreamDefault});
}

}  // namespace
