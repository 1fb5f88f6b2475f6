// The receiver cache in GPU mode: pictures are decoded into page-locked pool blocks and handed to
// the compositor as they are, without a copy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "EmulatedCuda.h"
#include "NdiReceiver.h"
#include "NdiReceiverCache.h"
#include "NdiTestSupport.h"
#include "PinnedMemoryManager.h"
#include "RenderDevice.h"
#include "TestPattern.h"

using namespace multiviewer;
using namespace std::chrono_literals;

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 180;

const PinnedBlockHeader& BlockOf(const VideoFrame& frame)
{
    // Reads the pool block header that sits 16 bytes before the pixel pointer. This is only
    // meaningful for frames whose pixels live in a pinned pool block, as they do in GPU mode.
    return *reinterpret_cast<const PinnedBlockHeader*>(frame.Pixels.get() - 16);
}

VideoFrame Capture(CNdiReceiver& receiver)
{
    VideoFrame frame;
    // Goes through the process-wide cache singleton, so both receivers of one source below are
    // served from the same capture; progressive pictures are asked for.
    CNdiReceiverCache::Instance()->CaptureVideo(&receiver, frame, NDIlib_frame_format_type_progressive);
    return frame;
}

// Gives every free block back, so the test leaves no page-locked memory behind.
void EmptyPool(CPinnedMemoryManger& pool)
{
    // The pair from GetStatistics is (free, all), as the allocator test below shows. Starting 100
    // seconds past the current steady time lets trimming treat free blocks as idle. The clock then
    // moves one second per pass until the pool holds no blocks at all.
    for (uint64_t now = CPinnedMemoryManger::SteadySeconds() + 100; pool.GetStatistics().second != 0; ++now)
        pool.TrimOnce(now);
}

TEST(NdiReceiverCacheGpuMode, PicturesArriveInPoolBlocksAndAreSharedWithoutACopy)
{
    ndi_test::ScopedRegistry registry;
    CEmulatedCuda cuda;
    // Set before the cache is fetched; the next assertion expects the cache to be in GPU mode.
    ActiveRenderDevice = 1;
    CNdiReceiverCache* cache = CNdiReceiverCache::Instance();
    ASSERT_TRUE(cache->IsGpuMode());
    std::shared_ptr<CPinnedMemoryManger> pool = cache->GetPinnedPool();
    ASSERT_TRUE(pool);

    // Runs once for a plain source and once for a source with alpha, against the same pool, so
    // blocks from the first pass may be reused in the second.
    for (const bool alpha : {false, true})
    {
        SCOPED_TRACE(alpha ? "source with alpha" : "source without alpha");
        std::vector<std::string> arguments = {"-n",        alpha ? "gpu alpha" : "gpu plain",
                                              "--width",   std::to_string(kWidth),
                                              "--height",  std::to_string(kHeight),
                                              "--fps",     "30",
                                              "--pattern", "moving"};
        if (alpha)
            arguments.push_back("--alpha");
        ndi_test::ToolProcess source("ndi-testsrc", arguments);
        // The tool prints "ready " followed by the source name, and substr(6) drops that
        // six-character prefix.
        const std::string name = source.WaitForLine("ready ", 30s).substr(6);
        ASSERT_FALSE(name.empty());
        {
            CNdiReceiver first(name, false, false, false);
            // A second receiver of the same source; it is what proves the block is shared without
            // a copy.
            CNdiReceiver second(name, false, false, false);
            ASSERT_TRUE(ndi_test::WaitUntil([&] { return Capture(first).HasPicture(); }));
            const VideoFrame frame = Capture(first);
            EXPECT_EQ(frame.Order, PixelOrder::CbYCr);
            EXPECT_EQ(frame.LineStride, kWidth * 2);
            const PinnedBlockHeader& block = BlockOf(frame);
            // Packed 4:2:2 at 320 x 180 takes 320 * 180 * 2 = 115200 bytes; the block is twice
            // that, 230400, for a source with alpha.
            EXPECT_EQ(block.Size, uint64_t{kWidth} * kHeight * 2 * (alpha ? 2 : 1));
            EXPECT_EQ(block.References.load(), 1) << "held by the network layer alone";

            ndi_pattern::PatternSettings pattern;
            pattern.width = kWidth;
            pattern.height = kHeight;
            pattern.kind = ndi_pattern::PatternKind::MovingBar;
            pattern.alpha = alpha;
            const auto number =
                ndi_pattern::ReadFrameNumber(frame.Pixels.get(), kWidth, kHeight, frame.LineStride, false);
            ASSERT_TRUE(number.has_value());
            const std::vector<uint8_t> expected = ndi_pattern::MakePicture(pattern, *number);
            // Compares only the 4:2:2 picture bytes, 320 * 2 * 180, even where the block is
            // larger.
            EXPECT_EQ(std::memcmp(frame.Pixels.get(), expected.data(), size_t{kWidth} * 2 * kHeight), 0)
                << "the picture as sent, in the block NDI decoded it into";

            // The other receiver of the connection gets the same block until a new picture comes.
            ASSERT_TRUE(ndi_test::WaitUntil([&] {
                const VideoFrame fromSecond = Capture(second);
                return fromSecond.Pixels == Capture(first).Pixels && fromSecond.HasPicture();
            }));
        }
        // The receivers left scope just above; this waits for the cache to finish tearing down
        // before blocks are counted.
        cache->WaitForTeardowns();
        const auto [freeBlocks, allBlocks] = pool->GetStatistics();
        EXPECT_GT(allBlocks, 0u);
        EXPECT_EQ(freeBlocks, allBlocks) << "every block is back once the receivers are gone";
    }
    // Blocks outlive each pass and are reused by the next, so the pool is only emptied once both
    // passes are done.
    EmptyPool(*pool);
}

TEST(NdiReceiverCacheGpuMode, TheAllocatorTakesOnlyPackedFourTwoTwo)
{
    CEmulatedCuda cuda;
    CPinnedMemoryManger pool(CPinnedMemoryManger::SteadySeconds, false);
    NDIlib_video_frame_v2_t frame;
    frame.xres = 8;
    frame.yres = 2;
    frame.FourCC = NDIlib_FourCC_video_type_BGRA;
    // Anything other than packed 4:2:2 is refused, and the frame is left without a buffer or
    // stride.
    EXPECT_FALSE(CNdiReceiverCache::AllocateVideoBuffer(&pool, &frame));
    EXPECT_EQ(frame.p_data, nullptr);
    EXPECT_EQ(frame.line_stride_in_bytes, 0);

    frame.FourCC = NDIlib_FourCC_video_type_UYVA;
    // UYVA is taken but turned into UYVY; the stride is 8 pixels * 2 bytes = 16.
    ASSERT_TRUE(CNdiReceiverCache::AllocateVideoBuffer(&pool, &frame));
    EXPECT_EQ(frame.FourCC, NDIlib_FourCC_video_type_UYVY) << "the alpha plane is not taken";
    EXPECT_EQ(frame.line_stride_in_bytes, 16);
    // After one allocation the pool holds one block, and none of it is free.
    EXPECT_EQ(pool.GetStatistics(), std::make_pair(size_t{0}, size_t{1}));
    EXPECT_TRUE(CNdiReceiverCache::FreeVideoBuffer(&pool, &frame));
    // Freeing returns the block to the pool rather than releasing it, so the pool still counts it.
    EXPECT_EQ(pool.GetStatistics(), std::make_pair(size_t{1}, size_t{1}));
}

}  // namespace
