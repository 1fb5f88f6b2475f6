// The 16-bit byte swap and the CbYCr to YCbCr reorder.
#include "GuardedBuffer.h"

#include <gtest/gtest.h>
#include <ipp.h>

#include <vector>

namespace
{

using Guard = GuardedBuffer::Guard;

// Because 7 is odd, i × 7 + 3 mod 256 takes 256 different values over any 256 consecutive i, and
// neighbouring bytes always differ (3, 10, 17, ...). A swap, a shift or a missed byte therefore
// shows.
std::uint8_t PatternByte(std::size_t i)
{
    return static_cast<std::uint8_t>(i * 7 + 3);
}

TEST(SwapBytes, SwapsEveryWordOfTheGivenLengthAndNothingBeyond)
{
    // Covers a single word, odd and even word counts, and one full-HD frame of 16-bit samples.
    for (const int words : {1, 7, 16, 33, 1920 * 1080})
    {
        // The words end where the guard page starts; one word after them must stay as it was.
        GuardedBuffer buffer(static_cast<std::size_t>(words + 1) * 2, Guard::After);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer.data()[i] = PatternByte(i);

        ASSERT_EQ(ippsSwapBytes_16u_I(reinterpret_cast<Ipp16u*>(buffer.data()), words), ippStsNoErr);

        for (int w = 0; w < words; ++w)
        {
            // After the swap, byte 2w holds what byte 2w + 1 held, and the other way round.
            ASSERT_EQ(buffer.data()[2 * w], PatternByte(2 * w + 1)) << words << " words, word " << w;
            ASSERT_EQ(buffer.data()[2 * w + 1], PatternByte(2 * w)) << words << " words, word " << w;
        }
        EXPECT_EQ(buffer.data()[2 * words], PatternByte(2 * words));
        EXPECT_EQ(buffer.data()[2 * words + 1], PatternByte(2 * words + 1));
    }
}

TEST(SwapBytes, RejectsNullAndEmpty)
{
    Ipp16u word = 0x1234;
    EXPECT_EQ(ippsSwapBytes_16u_I(nullptr, 4), ippStsNullPtrErr);
    EXPECT_EQ(ippsSwapBytes_16u_I(&word, 0), ippStsSizeErr);
    // Neither refused call may have touched the word.
    EXPECT_EQ(word, 0x1234);
}

struct ReorderCase
{
    int width, height, srcStep, dstStep;
};

TEST(CbYCr422ToYCbCr422, ReordersEachPixelPairWithinTheRegionOnly)
{
    // With width 5 a row is 10 bytes and ends on half a pair, yet the b ^ 1 rule still expects
    // bytes 8 and 9 exchanged.
    const ReorderCase cases[] = {{1920, 4, 3840, 3840}, {6, 3, 16, 20}, {5, 2, 10, 14}};
    for (const ReorderCase& c : cases)
    {
        // Each buffer ends right after the last row's pixels, at step × (height − 1) + width × 2
        // bytes. The guard page before the source catches reads ahead of its start; the one after
        // the destination catches writes past its end.
        GuardedBuffer src(static_cast<std::size_t>(c.srcStep) * (c.height - 1) + c.width * 2, Guard::Before);
        GuardedBuffer dst(static_cast<std::size_t>(c.dstStep) * (c.height - 1) + c.width * 2, Guard::After);
        for (std::size_t i = 0; i < src.size(); ++i)
            src.data()[i] = PatternByte(i);
        // 0xEE marks the row padding, which must not be written.
        std::fill_n(dst.data(), dst.size(), 0xEE);

        ASSERT_EQ(ippiCbYCr422ToYCbCr422_8u_C2R(src.data(), c.srcStep, dst.data(), c.dstStep, {c.width, c.height}),
                  ippStsNoErr);

        // The inner bound stops at the buffer's end, which the last row reaches after width × 2
        // bytes. For 6 × 3 with step 20, the buffer holds 20 × 2 + 12 = 52 bytes.
        for (int y = 0; y < c.height; ++y)
            for (int b = 0; b < c.dstStep && static_cast<std::size_t>(y) * c.dstStep + b < dst.size(); ++b)
            {
                const std::uint8_t got = dst.data()[static_cast<std::size_t>(y) * c.dstStep + b];
                const std::size_t srcRow = static_cast<std::size_t>(y) * c.srcStep;
                // Cb Y0 Cr Y1 becomes Y0 Cb Y1 Cr: byte b takes its word partner's value.
                const std::uint8_t expected = b < c.width * 2 ? PatternByte(srcRow + (b ^ 1)) : 0xEE;
                ASSERT_EQ(got, expected) << c.width << "x" << c.height << " row " << y << " byte " << b;
            }
    }
}

TEST(CbYCr422ToYCbCr422, WorksInPlace)
{
    std::vector<Ipp8u> picture = {10, 20, 30, 40, 50, 60, 70, 80};
    // With width 4 and one row, each byte pair swaps, so 10 20 becomes 20 10.
    ASSERT_EQ(ippiCbYCr422ToYCbCr422_8u_C2R(picture.data(), 8, picture.data(), 8, {4, 1}), ippStsNoErr);
    EXPECT_EQ(picture, (std::vector<Ipp8u>{20, 10, 40, 30, 60, 50, 80, 70}));
}

struct CopyCase
{
    const char* name;
    IppStatus (*copy)(const Ipp8u*, int, Ipp8u*, int, IppiSize);
    int bytesPerPixel;
};

TEST(Copy, CopiesTheRegionRowByRowForEachPixelWidth)
{
    const CopyCase cases[] = {{"C1", ippiCopy_8u_C1R, 1}, {"C2", ippiCopy_8u_C2R, 2}, {"C4", ippiCopy_8u_C4R, 4}};
    const IppiSize size{5, 3};
    for (const CopyCase& c : cases)
    {
        // Steps of row + 3 and row + 5 bytes leave odd padding after every row, and the
        // destination's padding must keep 0xEE.
        const int srcStep = size.width * c.bytesPerPixel + 3;
        const int dstStep = size.width * c.bytesPerPixel + 5;
        std::vector<Ipp8u> src(static_cast<std::size_t>(srcStep) * size.height);
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = PatternByte(i);
        std::vector<Ipp8u> dst(static_cast<std::size_t>(dstStep) * size.height, 0xEE);

        ASSERT_EQ(c.copy(src.data(), srcStep, dst.data(), dstStep, size), ippStsNoErr) << c.name;

        for (int y = 0; y < size.height; ++y)
            for (int b = 0; b < dstStep; ++b)
            {
                const Ipp8u expected = b < size.width * c.bytesPerPixel ? src[y * srcStep + b] : 0xEE;
                ASSERT_EQ(dst[y * dstStep + b], expected) << c.name << " row " << y << " byte " << b;
            }
        // A source step one byte shorter than a row is refused, as are a null destination and a
        // zero width.
        EXPECT_EQ(c.copy(src.data(), size.width * c.bytesPerPixel - 1, dst.data(), dstStep, size), ippStsStepErr)
            << c.name;
        EXPECT_EQ(c.copy(src.data(), srcStep, nullptr, dstStep, size), ippStsNullPtrErr) << c.name;
        EXPECT_EQ(c.copy(src.data(), srcStep, dst.data(), dstStep, {0, 3}), ippStsSizeErr) << c.name;
    }
}

}  // namespace
