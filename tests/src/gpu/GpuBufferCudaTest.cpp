// The CUDA-only GPU buffer. This test program never initialises GLEW: any GL call would jump to a
// null function pointer and crash, so every test here also shows that this form makes none.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <thread>
#include <vector>

#include "EmulatedCuda.h"
#include "GpuBufferCuda.h"
#include "LogLines.h"

using multiviewer::CGpuBufferCuda;

namespace
{

// Bytes count up from start and wrap past 255 because they are uint8_t, so Counting(40) gives 1 to
// 40.
std::vector<uint8_t> Counting(size_t count, uint8_t start = 1)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

// Pre-filled with 0xee so bytes a failed or short read leaves alone stand out.
std::vector<uint8_t> ReadAll(CGpuBufferCuda& buffer)
{
    std::vector<uint8_t> bytes(buffer.GetSize(), 0xee);
    EXPECT_TRUE(buffer.Read(bytes.size(), bytes.data()));
    return bytes;
}

// The raw device rows of a pitched buffer, padding included.
std::vector<uint8_t> RawRows(CGpuBufferCuda& buffer, size_t rows)
{
    // Reads pitch × rows bytes straight from the device pointer, so the padding after each row is
    // included.
    std::vector<uint8_t> bytes(buffer.GetPitch() * rows);
    EXPECT_EQ(cudaMemcpy(bytes.data(), CGpuBufferCuda::GetDevicePointer(&buffer), bytes.size(), cudaMemcpyDeviceToHost),
              cudaSuccess);
    return bytes;
}

// A request for zero bytes still yields a one-byte allocation; pitch 0 marks the linear form.
TEST(GpuBufferCuda, SizeZeroIsOneByte)
{
    CEmulatedCuda cuda;
    auto buffer = CGpuBufferCuda::Create(0);
    EXPECT_EQ(buffer->GetSize(), 1u);
    EXPECT_NE(CGpuBufferCuda::GetDevicePointer(buffer.get()), nullptr);
    EXPECT_EQ(buffer->GetPitch(), 0u);
    EXPECT_TRUE(buffer->IsCudaOnly());
    EXPECT_EQ(CGpuBufferCuda::GetDevicePointer(nullptr), nullptr);
}

TEST(GpuBufferCuda, PitchedBuffersAreZeroFilledAndHoldPackedRowsAtThePitch)
{
    CEmulatedCuda cuda;
    // 30 four-byte pixels make 120-byte rows.
    constexpr uint64_t kWidth = 30;
    constexpr uint64_t kHeight = 3;
    constexpr uint64_t kRowBytes = kWidth * 4;
    for (const size_t alignment : {size_t{512}, size_t{96}})
    {
        mvcuemu::SetPitchAlignment(alignment);
        // 120 rounded up to the alignment: 512 with 512-byte alignment, and two multiples of 96,
        // i.e. 192, with 96.
        const uint64_t pitch = alignment == 512 ? 512 : 192;
        auto empty = CGpuBufferCuda::Create(kRowBytes * kHeight, nullptr, -1, kRowBytes, kHeight);
        EXPECT_EQ(empty->GetPitch(), pitch);
        EXPECT_EQ(RawRows(*empty, kHeight), std::vector<uint8_t>(pitch * kHeight, 0)) << "padding included";

        const std::vector<uint8_t> rows = Counting(kRowBytes * kHeight);
        auto filled = CGpuBufferCuda::Create(rows.size(), rows.data(), -1, kRowBytes, kHeight);
        const std::vector<uint8_t> raw = RawRows(*filled, kHeight);
        for (uint64_t row = 0; row < kHeight; ++row)
        {
            // Each packed row must reappear at row × pitch in device memory.
            EXPECT_TRUE(std::equal(rows.begin() + row * kRowBytes, rows.begin() + (row + 1) * kRowBytes,
                                   raw.begin() + row * pitch))
                << "row " << row << " starts at its pitch, alignment " << alignment;
        }
        // Reading hands back the 360 packed bytes with the padding removed.
        EXPECT_EQ(ReadAll(*filled), rows);
    }
}

TEST(GpuBufferCuda, WritesLandAtTheirOffsetAndStayInsideTheBuffer)
{
    // The stream-based Write and Read are checked only after cudaStreamSynchronize.
    CEmulatedCuda cuda(mvcuemu::StreamMode::Deferred);
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    const std::vector<uint8_t> patch = Counting(10, 100);
    struct Case
    {
        const char* What;
        uint64_t RowBytes, Rows;
        uint64_t Offset;
    };
    // 8-byte rows: offset 5 starts mid-row and runs over two row ends.
    const Case cases[] = {{"linear", 0, 0, 5}, {"pitched, across rows", 8, 4, 5}, {"pitched, whole rows", 8, 4, 8}};
    for (const Case& c : cases)
    {
        auto buffer = CGpuBufferCuda::Create(32, nullptr, -1, c.RowBytes, c.Rows);
        // Zeroed first, so the patch is the only non-zero data.
        ASSERT_TRUE(buffer->Write(std::vector<uint8_t>(32, 0).data(), 32, 0));
        ASSERT_TRUE(buffer->Write(patch.data(), patch.size(), c.Offset, stream));
        std::vector<uint8_t> seen(32, 0xee);
        ASSERT_TRUE(buffer->Read(32, seen.data(), stream));
        ASSERT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
        std::vector<uint8_t> expected(32, 0);
        std::copy(patch.begin(), patch.end(), expected.begin() + static_cast<long>(c.Offset));
        EXPECT_EQ(seen, expected) << c.What;

        // Offset 23 plus 10 bytes ends at 33, one past the 32-byte buffer.
        EXPECT_FALSE(buffer->Write(patch.data(), patch.size(), 23)) << c.What << ": one byte past the end";
        EXPECT_FALSE(buffer->Read(33, seen.data())) << c.What;
        EXPECT_EQ(ReadAll(*buffer), expected) << c.What << ": refused copies change nothing";
    }
    cudaStreamDestroy(stream);
}

TEST(GpuBufferCuda, ResizeKeepsOrDropsContentsInBothForms)
{
    CEmulatedCuda cuda;
    struct Case
    {
        const char* What;
        uint64_t RowBytes;
        uint64_t NewSize;
        bool Keep;
    };
    // Each form is tried growing and shrinking with contents kept, and growing with contents
    // dropped.
    const Case cases[] = {{"linear, grow, keep", 0, 48, true},    {"linear, shrink, keep", 0, 16, true},
                          {"linear, grow, drop", 0, 48, false},   {"pitched, grow, keep", 8, 48, true},
                          {"pitched, shrink, keep", 8, 16, true}, {"pitched, grow, drop", 8, 48, false}};
    const std::vector<uint8_t> start = Counting(32);
    for (const Case& c : cases)
    {
        // Pitched cases use four 8-byte rows; linear ones pass 0 for both.
        auto buffer = CGpuBufferCuda::Create(32, start.data(), -1, c.RowBytes, c.RowBytes ? 4 : 0);
        const uint64_t pitch = buffer->GetPitch();
        buffer->Resize(c.NewSize, c.Keep);
        EXPECT_EQ(buffer->GetSize(), c.NewSize) << c.What;
        EXPECT_EQ(buffer->GetPitch(), pitch) << c.What << ": a pitched buffer stays pitched";
        const std::vector<uint8_t> now = ReadAll(*buffer);
        if (c.Keep)
        {
            // Shrinking to 16 keeps the first 16 bytes; growing to 48 keeps all 32.
            const size_t kept = std::min<size_t>(32, c.NewSize);
            EXPECT_TRUE(std::equal(start.begin(), start.begin() + static_cast<long>(kept), now.begin())) << c.What;
        }
        // The zero check on the last byte applies only to pitched buffers that gained bytes or
        // dropped their contents.
        if (c.RowBytes > 0 && (!c.Keep || c.NewSize > 32))
        {
            EXPECT_EQ(now.back(), 0) << c.What << ": new pitched rows are zero";
        }
    }
}

TEST(GpuBufferCuda, StreamFormRoundTripsAndRefusesBadCounts)
{
    CEmulatedCuda cuda;
    const std::vector<uint8_t> bytes = Counting(24);
    // 24 bytes stored as three 8-byte rows; Save writes them packed after a count header.
    auto source = CGpuBufferCuda::Create(24, bytes.data(), -1, 8, 3);
    std::stringstream stream;
    ASSERT_TRUE(source->Save(stream));
    // The header begins with the byte count 24 as four little-endian bytes.
    EXPECT_EQ(stream.str().substr(0, 4), std::string("\x18\0\0\0", 4));

    // Starts at 5 bytes, so the loaded size 24 proves Load resizes the buffer.
    auto target = CGpuBufferCuda::Create(5);
    ASSERT_TRUE(target->Load(stream));
    EXPECT_EQ(target->GetSize(), 24u);
    EXPECT_EQ(ReadAll(*target), bytes);

    const struct
    {
        const char* What;
        std::string Stream;
    } refused[] = {
        {"negative count", std::string("\xff\xff\xff\xff", 4) + "abcd"},
        {"count beyond the stream", std::string("\x10\0\0\0", 4) + "abcd"},
        {"count beyond the cap", std::string("\x01\0\0\x7f", 4)},
        {"no count", std::string("\x01\0", 2)},
    };
    // Each refused stream must leave the target's size and bytes as they were.
    for (const auto& r : refused)
    {
        std::stringstream bad(r.Stream);
        EXPECT_FALSE(target->Load(bad)) << r.What;
        EXPECT_EQ(target->GetSize(), 24u) << r.What;
        EXPECT_EQ(ReadAll(*target), bytes) << r.What;
    }
}

// Makes, fills, changes, saves, loads and reads buffers: every CUDA call of the form.
void UseBuffers()
{
    const std::vector<uint8_t> bytes = Counting(40);
    auto pitched = CGpuBufferCuda::Create(40, bytes.data(), -1, 8, 5);
    // The linear buffer is loaded below from the pitched one's saved stream, so this covers saving
    // in one form and loading in the other.
    auto linear = CGpuBufferCuda::Create(16, bytes.data(), 16);
    pitched->Write(bytes.data(), 10, 3);
    linear->Resize(24, true);
    pitched->Resize(48, true);
    std::stringstream stream;
    pitched->Save(stream);
    linear->Load(stream);
    std::vector<uint8_t> out(48);
    linear->Read(out.size(), out.data());
    auto clone = linear->Clone();
    clone->Clear();
}

TEST(GpuBufferCuda, EachCudaCallFailingInTurnLeavesNoCrashAndNoLeak)
{
    CEmulatedCuda cuda;
    const mvcuemu::LiveObjects before = mvcuemu::CountLiveObjects();
    mvcuemu::ClearFailures();
    UseBuffers();
    // The number of CUDA calls in a run with no failures sets how many failing runs follow.
    const long calls = mvcuemu::CallCount();
    ASSERT_GT(calls, 10);
    for (long call = 1; call <= calls; ++call)
    {
        mvcuemu::ClearFailures();
        // Odd call numbers fail as allocations and even ones as invalid values, so both error
        // paths are covered.
        mvcuemu::FailCallNumber(call, call % 2 ? cudaErrorMemoryAllocation : cudaErrorInvalidValue);
        UseBuffers();
        EXPECT_EQ(mvcuemu::CountLiveObjects(), before) << "call " << call << " failing";
    }
}

TEST(GpuBufferCuda, AFailedAllocationRefusesCopiesAndSaysSoOnce)
{
    CEmulatedCuda cuda;
    // Every cudaMalloc fails, so the buffer is left without device memory.
    mvcuemu::FailCall("cudaMalloc", cudaErrorMemoryAllocation);
    CLogLines log;
    auto buffer = CGpuBufferCuda::Create(16);
    EXPECT_EQ(CGpuBufferCuda::GetDevicePointer(buffer.get()), nullptr);
    uint8_t bytes[16] = {};
    std::stringstream stream;
    EXPECT_FALSE(buffer->Write(bytes, 16, 0));
    EXPECT_FALSE(buffer->Read(16, bytes));
    EXPECT_FALSE(buffer->Save(stream));
    EXPECT_FALSE(buffer->Load(stream));
    // Four refused operations, yet only one log line about the missing memory.
    EXPECT_EQ(log.LinesWith("without device memory").size(), 1u);
}

TEST(GpuBufferCuda, WorksOnAThreadWithoutAGlContext)
{
    CEmulatedCuda cuda;
    std::vector<uint8_t> seen;
    // A fresh thread has no GL context, so creating, resizing and reading must all run without
    // one; shrinking to 32 keeps bytes 1 to 32.
    std::thread compositor([&] {
        const std::vector<uint8_t> bytes = Counting(64);
        auto buffer = CGpuBufferCuda::Create(64, bytes.data(), -1, 16, 4);
        buffer->Resize(32, true);
        seen = ReadAll(*buffer);
    });
    compositor.join();
    EXPECT_EQ(seen, Counting(32));
}

}  // namespace
