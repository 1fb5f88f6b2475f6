// A custom video allocator on a receiver: every buffer it hands out comes back exactly once,
// refusals drop just that frame, and a frame synchroniser's reference counts as a holder.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>

#include "NDIlib.h"
#include "NdiTestSupport.h"
#include "TestPattern.h"

namespace
{

using namespace std::chrono_literals;
using ndi_test::FullSourceName;
using ndi_test::ToolProcess;

// A pool that checks what the receiver does with its buffers.
struct FakePool
{
    // One lock guards every field below, since the receiver calls Allocate and Free from its own
    // threads while the test reads the counts.
    std::mutex mutex;
    std::set<uint8_t*> live;
    // badFrees counts frees of a pointer that is not in live, such as a second free of one buffer
    // or a pointer the pool never handed out.
    int allocations = 0, frees = 0, refusals = 0, badFrees = 0;
    bool refuseOdd = false;  // refuse every second request
    bool dropAlpha = false;  // take UYVA pictures as UYVY

    static bool Allocate(void* opaque, NDIlib_video_frame_v2_t* frame)
    {
        auto& pool = *static_cast<FakePool*>(opaque);
        std::lock_guard lock(pool.mutex);
        // Requests are numbered by allocations plus refusals, so requests 1, 3, 5 and so on are
        // refused: the first sees 0+0 and is served, the second sees 1+0 and is refused, the third
        // sees 1+1 and is served.
        if (pool.refuseOdd && (pool.allocations + pool.refusals) % 2 == 1)
        {
            ++pool.refusals;
            return false;
        }
        // With dropAlpha the receiver must deliver UYVY even though the sender sends alpha, which
        // the first test checks through the FourCC.
        if (pool.dropAlpha && frame->FourCC == NDIlib_FourCC_video_type_UYVA)
            frame->FourCC = NDIlib_FourCC_video_type_UYVY;
        // A padded stride, so that the copy into the pool must honour it.
        frame->line_stride_in_bytes = frame->xres * 2 + 64;
        // The buffer holds twice yres rows of the padded stride; for 320x180 that is 704 * 180 * 2
        // = 253440 bytes.
        frame->p_data = new uint8_t[size_t(frame->line_stride_in_bytes) * size_t(frame->yres) * 2];
        pool.live.insert(frame->p_data);
        ++pool.allocations;
        return true;
    }

    static bool Free(void* opaque, const NDIlib_video_frame_v2_t* frame)
    {
        auto& pool = *static_cast<FakePool*>(opaque);
        std::lock_guard lock(pool.mutex);
        // erase returns 0 for a pointer that is not live, and then nothing is deleted, so a bad
        // free is counted but never double-deletes.
        if (pool.live.erase(frame->p_data) != 1)
        {
            ++pool.badFrees;
            return false;
        }
        delete[] frame->p_data;
        ++pool.frees;
        return true;
    }

    int Allocations()
    {
        std::lock_guard lock(mutex);
        return allocations;
    }
};

NDIlib_recv_instance_t CreatePooledReceiver(const std::string& name, FakePool& pool)
{
    NDIlib_recv_instance_t receiver = ndi_test::CreateReceiver(name);
    // EXPECT rather than ASSERT, since ASSERT cannot return from a function that returns a value;
    // a failure is recorded and the receiver is still returned.
    EXPECT_TRUE(NDIlib_recv_set_video_allocator(receiver, &pool, FakePool::Allocate, FakePool::Free));
    return receiver;
}

TEST(VideoAllocator, EveryBufferIsFreedOnceAlsoWhenTheReceiverGoesMidStream)
{
    ndi_test::ScopedRegistry registry;
    // The pattern settings below must match these arguments, so that MakePicture can rebuild the
    // exact picture for any frame number.
    ToolProcess source("ndi-testsrc", {"-n", "pool", "--width", "320", "--height", "180", "--fps", "60", "--pattern",
                                       "moving", "--alpha"});
    ASSERT_NE(source.WaitForLine("ready", 60s), "");
    ndi_pattern::PatternSettings pattern;
    pattern.width = 320;
    pattern.height = 180;
    pattern.kind = ndi_pattern::PatternKind::MovingBar;
    pattern.alpha = true;

    FakePool pool;
    pool.dropAlpha = true;
    NDIlib_recv_instance_t receiver = CreatePooledReceiver(FullSourceName("pool"), pool);
    // The synchroniser sits on the pooled receiver, so its captures hand out pool buffers.
    NDIlib_framesync_instance_t frameSync = NDIlib_framesync_create(receiver);
    // Captures through the synchroniser hold the frame while the synchroniser moves on.
    int checked = 0;
    ASSERT_TRUE(ndi_test::WaitUntil([&] {
        NDIlib_video_frame_v2_t frame;
        // Before the first frame arrives p_data stays null; the frame is still passed to
        // free_video.
        NDIlib_framesync_capture_video(frameSync, &frame, NDIlib_frame_format_type_progressive);
        if (frame.p_data)
        {
            EXPECT_EQ(frame.FourCC, NDIlib_FourCC_video_type_UYVY);
            // 704 is the stride Allocate chose (320 * 2 + 64), which shows the capture hands out
            // the pool buffer with its layout intact.
            EXPECT_EQ(frame.line_stride_in_bytes, 320 * 2 + 64);
            const auto number = ndi_pattern::ReadFrameNumber(frame.p_data, 320, 180, frame.line_stride_in_bytes, false);
            const auto expected = ndi_pattern::MakePicture(pattern, number.value_or(0));
            bool same = number.has_value();
            // Only the 640 visible bytes of each row are compared, skipping the 64 padding bytes;
            // the expected picture is tightly packed, so its rows start at y * 640. A missing
            // frame number leaves same false.
            for (int y = 0; same && y < 180; ++y)
                same = std::memcmp(frame.p_data + y * frame.line_stride_in_bytes, expected.data() + y * 640, 640) == 0;
            EXPECT_TRUE(same) << "the picture lands in the pool buffer row by row";
            ++checked;
        }
        NDIlib_framesync_free_video(frameSync, &frame);
        // Looping stops only once five pictures are checked and the pool has served at least 20
        // buffers.
        return checked >= 5 && pool.Allocations() >= 20;
    }));
    // Hold one picture through a capture while everything is torn down mid-stream.
    NDIlib_video_frame_v2_t held;
    // held is never freed: destroying the synchroniser and then the receiver must still give its
    // buffer back, which the empty live set proves.
    NDIlib_framesync_capture_video(frameSync, &held, NDIlib_frame_format_type_progressive);
    NDIlib_framesync_destroy(frameSync);
    NDIlib_recv_destroy(receiver);
    std::lock_guard lock(pool.mutex);
    EXPECT_TRUE(pool.live.empty()) << pool.live.size() << " buffers never came back";
    EXPECT_EQ(pool.frees, pool.allocations);
    EXPECT_EQ(pool.badFrees, 0);
}

TEST(VideoAllocator, ARefusedAllocationDropsOnlyThatFrame)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = ndi_test::CreateSender("picky");
    FakePool pool;
    pool.refuseOdd = true;
    NDIlib_recv_instance_t receiver = CreatePooledReceiver(FullSourceName("picky"), pool);
    // Waiting for the connection keeps the first frame from being sent before anyone receives it.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 1; }));

    std::vector<uint32_t> received;
    // 64x8 UYVY is 1024 bytes; only the first four carry the frame number.
    std::vector<uint8_t> picture(64 * 8 * 2);
    NDIlib_video_frame_v2_t frame;
    frame.xres = 64;
    frame.yres = 8;
    frame.p_data = picture.data();
    const auto requests = [&] {
        std::lock_guard lock(pool.mutex);
        return pool.allocations + pool.refusals;
    };
    // One frame at a time: each reaches the allocator before the next is sent.
    for (uint32_t number = 0; number < 10; ++number)
    {
        std::memcpy(picture.data(), &number, sizeof number);
        NDIlib_send_send_video_async_v2(sender, &frame);
        // Frame n is allocator request n, so waiting for n+1 requests settles each frame's fate
        // before the capture: even numbers are served and odd ones refused.
        ASSERT_TRUE(ndi_test::WaitUntil([&] { return requests() == int(number) + 1; }));
        NDIlib_video_frame_v2_t got;
        // Refused frames (odd numbers) are captured with a zero timeout, since nothing should
        // arrive for them; served ones get 30000 ms.
        if (NDIlib_recv_capture_v3(receiver, &got, nullptr, nullptr, number % 2 ? 0 : 30000) == NDIlib_frame_type_video)
        {
            uint32_t value;
            std::memcpy(&value, got.p_data, sizeof value);
            received.push_back(value);
            NDIlib_recv_free_video_v2(receiver, &got);
        }
    }
    EXPECT_EQ(received, (std::vector<uint32_t>{0, 2, 4, 6, 8}));
    EXPECT_EQ(NDIlib_recv_get_no_connections(receiver), 1) << "refusals do not drop the sender";
    NDIlib_recv_destroy(receiver);
    NDIlib_send_destroy(sender);
    std::lock_guard lock(pool.mutex);
    // Ten requests with every odd one refused give five refusals.
    EXPECT_EQ(pool.refusals, 5);
    EXPECT_EQ(pool.frees, pool.allocations);
    EXPECT_TRUE(pool.live.empty());
}

}  // namespace
