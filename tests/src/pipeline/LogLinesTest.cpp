// The tests' log capture, here so that it runs under ThreadSanitizer with the pipeline: the
// pipeline's threads keep logging while the captures of its tests start and end.
#include "LogLines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PipelineTestSupport.h"

using pipeline_test::WaitUntil;

TEST(LogLines, CapturesStartAndEndWhileAnotherThreadLogs)
{
    std::atomic<bool> stop{false};
    std::thread logger([&] {
        while (!stop)
        {
            LOG(DEBUG) << "from the busy thread";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // paces the output only
        }
    });
    for (int round = 0; round < 20; ++round)
    {
        CLogLines outer;
        {
            CLogLines inner;
            LOG(WARNING) << "round " << round;
            EXPECT_TRUE(WaitUntil([&] { return !inner.LinesWith("DEBUG from the busy thread").empty(); }));
            EXPECT_EQ(inner.LinesWith("WARNING round ").size(), 1u);
        }
        EXPECT_EQ(outer.LinesWith("WARNING round " + std::to_string(round)).size(), 1u)
            << "a capture keeps recording while another one ends";
    }
    stop = true;
    logger.join();

    CLogLines after;
    LOG(INFO) << "only this";
    EXPECT_EQ(after.Lines(), std::vector<std::string>{"INFO only this"}) << "no line from before it began";
}
