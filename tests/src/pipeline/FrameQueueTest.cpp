#include "FrameQueue.h"

#include <gtest/gtest.h>

#include <vector>

#include "Frames.h"

using multiviewer::AudioFrame;
using multiviewer::CFrameQueue;

namespace
{

AudioFrame Chunk(int32_t tag)
{
    AudioFrame chunk;
    chunk.SamplesPerChannel = tag;
    chunk.Channels = 1;
    chunk.Samples = new float[1]{static_cast<float>(tag)};
    return chunk;
}

// Pops one chunk, frees it and returns its tag; -1 when the queue was empty.
int32_t PopTag(CFrameQueue<AudioFrame>& queue)
{
    bool empty = false;
    AudioFrame chunk = queue.TryPop(empty);
    const int32_t tag = empty ? -1 : chunk.SamplesPerChannel;
    chunk.FreeSamples();
    return tag;
}

}  // namespace

TEST(FrameQueue, PopFromEmptyQueueReportsEmptyWithZeroedEntry)
{
    CFrameQueue<AudioFrame> queue(3);
    bool empty = false;
    const AudioFrame chunk = queue.TryPop(empty);
    EXPECT_TRUE(empty);
    EXPECT_EQ(chunk.Samples, nullptr);
    EXPECT_EQ(chunk.SamplesPerChannel, 0);
}

TEST(FrameQueue, FullQueueRefusesAndLeavesEntryAndContentsAlone)
{
    CFrameQueue<AudioFrame> queue(3);
    for (int32_t tag = 1; tag <= 3; ++tag)
        ASSERT_TRUE(queue.TryPush(Chunk(tag)));

    AudioFrame refused = Chunk(4);
    float* const samples = refused.Samples;
    EXPECT_FALSE(queue.TryPush(refused));
    // The caller still owns the refused chunk: its samples are untouched and it frees them.
    EXPECT_EQ(refused.Samples, samples);
    EXPECT_EQ(refused.Samples[0], 4.0f);
    refused.FreeSamples();

    EXPECT_EQ(PopTag(queue), 1);
    EXPECT_EQ(PopTag(queue), 2);
    EXPECT_EQ(PopTag(queue), 3);
    EXPECT_EQ(PopTag(queue), -1);
}

TEST(FrameQueue, EntriesComeOutInPushOrderAcrossTheWrap)
{
    CFrameQueue<AudioFrame> queue(3);
    int32_t pushed = 0;
    int32_t expected = 0;
    // Batches of 2, 3, 1 and 3 move the indices round the ring several times.
    for (int batch : {2, 3, 1, 3})
    {
        for (int i = 0; i < batch; ++i)
            ASSERT_TRUE(queue.TryPush(Chunk(++pushed)));
        for (int i = 0; i < batch; ++i)
            EXPECT_EQ(PopTag(queue), ++expected);
        EXPECT_EQ(PopTag(queue), -1);
    }
}

TEST(FrameQueue, VideoFramesShareTheirPixelsWithTheCaller)
{
    CFrameQueue<multiviewer::VideoFrame> queue(1);
    multiviewer::VideoFrame frame;
    frame.Pixels.reset(new uint8_t[4]{1, 2, 3, 4});
    frame.Width = 2;
    frame.Height = 1;
    ASSERT_TRUE(queue.TryPush(frame));
    EXPECT_FALSE(queue.TryPush(frame));
    EXPECT_EQ(frame.Pixels.use_count(), 2);

    bool empty = true;
    const multiviewer::VideoFrame popped = queue.TryPop(empty);
    EXPECT_FALSE(empty);
    EXPECT_EQ(popped.Pixels.get(), frame.Pixels.get());
    // The slot keeps nothing of what it handed out.
    EXPECT_EQ(frame.Pixels.use_count(), 2);
}

TEST(FrameQueue, DrainEachHandsOverEveryEntryOldestFirstAndLeavesTheQueueEmpty)
{
    CFrameQueue<AudioFrame> queue(3);
    // Across the wrap, so the drain follows the ring's order rather than the slots'.
    ASSERT_TRUE(queue.TryPush(Chunk(1)));
    ASSERT_TRUE(queue.TryPush(Chunk(2)));
    EXPECT_EQ(PopTag(queue), 1);
    ASSERT_TRUE(queue.TryPush(Chunk(3)));
    ASSERT_TRUE(queue.TryPush(Chunk(4)));

    std::vector<int32_t> drained;
    queue.DrainEach([&](AudioFrame& chunk) {
        drained.push_back(chunk.SamplesPerChannel);
        chunk.FreeSamples();
    });
    EXPECT_EQ(drained, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(PopTag(queue), -1);
    // Room for a whole ring again.
    for (int32_t tag = 5; tag <= 7; ++tag)
        EXPECT_TRUE(queue.TryPush(Chunk(tag)));
    queue.DrainEach([](AudioFrame& chunk) { chunk.FreeSamples(); });
}
