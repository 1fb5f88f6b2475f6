#pragma once
// Row kernels of the linear 4:2:2 resize. Every destination byte is
//   (B(first) * (256 - w) + B(second) * w + 32768) >> 16,  B(i) = top[i] * (256 - wy) + bottom[i] * wy
// with the byte offsets first and second and the weight w of its column and the weight wy of
// its row, all in 1/256. The plain kernel blends whole rows and then picks; the wide kernel
// picks the needed bytes of a 128-byte window of each row with one byte shuffle and does the
// arithmetic on whole vectors, with the same result bit for bit.
#include "ippdefs.h"

#include <cstddef>
#include <cstdint>

namespace ipp_detail
{

// The wide kernel's column plan: the destination row in blocks of blockBytes bytes; block b
// reads the 128 source bytes from windowOffset[b]. For its destination byte j it takes the
// window bytes pairIndex[64 b + 2 j] and pairIndex[64 b + 2 j + 1] with the weights
// weightPairs[64 b + 2 j] and weightPairs[64 b + 2 j + 1], which sum to 256 and each fit a
// byte (a weight of 256 is given as 255 and 1 on the same byte).
struct WideColumnPlan
{
    int blockBytes = 0;  // 8, 16 or 32; 0 when the row cannot be done in windows of 128 bytes
    const std::int32_t* windowOffset = nullptr;
    const std::uint8_t* pairIndex = nullptr;
    const std::uint8_t* weightPairs = nullptr;
};

constexpr int kWideWindowBytes = 128;
constexpr int kWideIndexBytes = 64;

// Whether this processor runs the wide kernel (64-byte vectors with byte shuffles across them)
// and it has not been switched off.
bool WideResizeAvailable();
// Switches the wide kernel off or back on, so that tests can compare it with the plain one.
void SetWideResizeEnabled(bool enabled);

// The two source rows of a destination row (bottom is read only when its weight is not 0) and
// those of the next destination row, which the kernel asks the memory for ahead of time.
struct SourceRows
{
    const Ipp8u* top;
    const Ipp8u* bottom;
    const Ipp8u* nextTop;
    const Ipp8u* nextBottom;
};

// One destination row of dstBytes bytes.
void InterpolateRowWide(const SourceRows& rows, int bottomWeight, const WideColumnPlan& plan, Ipp8u* dst,
                        std::size_t dstBytes);

}  // namespace ipp_detail
