/*
 * Tests a pool that hands out pinned host blocks by exact size, counts their holders through
 * AddRef and Release, and frees surplus or idle blocks when trimmed. Each fixture pool reads its
 * time from an atomic the test advances, so trimming depends only on the times the test sets. The
 * emulated CUDA layer counts live host allocations and can fail cudaHostAlloc, which shows whether
 * a request reused a block or allocated one. In every expectation here, GetStatistics reads as
 * (free blocks, blocks in all).
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "EmulatedCuda.h"
#include "FileText.h"
#include "LogLines.h"
#include "Logging.h"
#include "TempFolder.h"
#include "PinnedMemoryManager.h"

using multiviewer::CPinnedMemoryManger;

namespace
{

// A pool on a clock the test moves, trimmed only when the test says so.
class PinnedPool : public testing::Test
{
protected:
    // Declared before the pool, so the emulated CUDA outlives it and is still there when the pool
    // frees its blocks on destruction.
    CEmulatedCuda m_cuda;
    // Atomic because the pool's clock lambda may read it from another thread while the test writes
    // it.
    std::atomic<uint64_t> m_now{1000};
    CPinnedMemoryManger m_pool{[this] { return m_now.load(); }, false};
};

TEST_F(PinnedPool, AReleasedBlockIsHandedOutAgainWithoutANewAllocation)
{
    void* first = m_pool.GetMemoryBlock(1000);
    m_pool.AddRef(first);
    m_pool.AddRef(first);
    m_pool.Release(first);
    // After two AddRefs and one Release the block still has a holder: it is not free, and it is
    // the only block.
    EXPECT_EQ(m_pool.GetStatistics(), std::make_pair(size_t{0}, size_t{1})) << "one holder left";
    // The last holder leaves, so the block goes back to the free list.
    m_pool.Release(first);

    // The death test below shows that a failed allocation ends the process, so reaching the next
    // check proves the block was reused.
    mvcuemu::FailCall("cudaHostAlloc", cudaErrorMemoryAllocation);  // a new allocation would end the test
    void* again = m_pool.GetMemoryBlock(1000);
    EXPECT_EQ(again, first);
    mvcuemu::ClearFailures();

    m_pool.AddRef(again);
    // Same size, but the one block of that size has a holder, so a second block must be allocated.
    void* inUse = m_pool.GetMemoryBlock(1000);
    EXPECT_NE(inUse, again) << "a block in use is never handed out";
    // Sizes match exactly: 999 bytes does not share the 1000-byte block.
    void* otherSize = m_pool.GetMemoryBlock(999);
    EXPECT_NE(otherSize, again);
    // The three allocations are first (reused as again), inUse and otherSize.
    EXPECT_EQ(mvcuemu::CountLiveObjects().HostAllocations, 3u);
    m_pool.Release(again);
    // A null block must be accepted by both calls without effect.
    m_pool.AddRef(nullptr);
    m_pool.Release(nullptr);
}

TEST_F(PinnedPool, SurplusShrinksToFiveOneBlockAPass)
{
    CLogLines log;
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i)
    {
        blocks.push_back(m_pool.GetMemoryBlock(4096));
        m_pool.AddRef(blocks.back());
    }
    for (void* block : blocks)
        m_pool.Release(block);
    // One block is freed per pass, down to five: 8 to 7 to 6 to 5 takes three passes, and the
    // fourth shows that five stays.
    for (int pass = 0; pass < 4; ++pass)
        m_pool.TrimOnce(m_now);

    EXPECT_EQ(m_pool.GetStatistics(), std::make_pair(size_t{5}, size_t{5}));
    EXPECT_EQ(mvcuemu::CountLiveObjects().HostAllocations, 5u);
    EXPECT_EQ(log.LinesWith("freeing pinned memory"),
              (std::vector<std::string>{"DEBUG freeing pinned memory (8/8)", "DEBUG freeing pinned memory (7/7)",
                                        "DEBUG freeing pinned memory (6/6)"}));
}

TEST_F(PinnedPool, IdleSizesGoAfterThirtySecondsAndTheirClassWithThem)
{
    void* block = m_pool.GetMemoryBlock(64);
    m_pool.AddRef(block);
    m_now += 40;
    // With its only block in use the size class goes; released long after it was asked for, the
    // block makes it again, counted as asked for now, so the block is not trimmed at once.
    m_pool.TrimOnce(m_now);
    m_pool.Release(block);
    m_now += 30;
    // The block was released at 1040, so at 1070 it has been idle exactly 30 units and stays.
    m_pool.TrimOnce(m_now);
    EXPECT_EQ(m_pool.GetStatistics(), std::make_pair(size_t{1}, size_t{1})) << "30 s idle is not yet too long";
    m_now += 1;
    // At 1071 it has been idle 31 units, so the block is freed, and its size class goes with it.
    m_pool.TrimOnce(m_now);
    EXPECT_EQ(m_pool.GetStatistics(), std::make_pair(size_t{0}, size_t{0}));
    EXPECT_EQ(mvcuemu::CountLiveObjects().HostAllocations, 0u);

    // The class went with its last block: the next request allocates afresh.
    void* next = m_pool.GetMemoryBlock(64);
    // The new block has no holder yet but is not counted free: (0, 1).
    EXPECT_EQ(m_pool.GetStatistics(), std::make_pair(size_t{0}, size_t{1}));
    m_pool.AddRef(next);
    m_pool.Release(next);
}

// Built with only a clock, the pool trims on its own thread; the loop waits for that thread to
// free the block once the clock jumps ahead.
TEST(PinnedPoolThread, TrimsOnItsOwnAndStopsPromptly)
{
    CEmulatedCuda cuda;
    std::atomic<uint64_t> now{0};
    CPinnedMemoryManger pool([&] { return now.load(); });
    void* block = pool.GetMemoryBlock(32);
    pool.AddRef(block);
    pool.Release(block);
    now = 100;
    while (mvcuemu::CountLiveObjects().HostAllocations != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pool.GetStatistics(), std::make_pair(size_t{0}, size_t{0}));
}

TEST(PinnedPoolDeathTest, AFailedAllocationLogsOnceAndEndsTheProcess)
{
    CTempFolder folder;
    const std::string logPath = folder.File("pool.log");
    // The body runs in a child process, so logging is set up there and the parent reads the log
    // file only afterwards.
    EXPECT_EXIT(
        {
            CEmulatedCuda cuda;
            char program[] = "test";
            char* argv[] = {program};
            multiviewer::InitLogging(1, argv, logPath, "info", false);
            CPinnedMemoryManger pool;
            mvcuemu::FailCall("cudaHostAlloc", cudaErrorMemoryAllocation);
            pool.GetMemoryBlock(1 << 20);
        },
        testing::ExitedWithCode(1), "");
    const std::vector<std::string> lines = ReadLines(logPath);
    // The process must log exactly one line before exiting with code 1.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ERROR"), std::string::npos);
    EXPECT_NE(lines[0].find("Failed to allocate pinned memory. Exiting."), std::string::npos);
}

}  // namespace
