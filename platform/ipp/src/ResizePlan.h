#pragma once
// The tables of a 4:2:2 resize, kept in the caller's work buffer: where each destination
// column and row samples the source, and the wide kernel's column plan. They depend only on
// the geometry, so a call with the geometry of the previous call on the same buffer finds them
// built and checks them instead of building them again.
#include "ResizeRows.h"
#include "ippdefs.h"

#include <cstddef>
#include <cstdint>

namespace ipp_detail
{

// Byte order of the source picture; the destination is always YCbCr (Y0 Cb Y1 Cr).
enum class SourceOrder
{
    YCbCr,
    CbYCr,
};

struct SamplePosition
{
    std::int32_t first;   // index of the first sample
    std::int32_t second;  // index of the second sample (the first one at the edges)
    std::int32_t weight;  // weight of the second sample in 1/256
};

struct ResizePlan
{
    // Per destination byte: the source byte offsets within a row and the weight of the second.
    const std::int32_t* first = nullptr;
    const std::int32_t* second = nullptr;
    const std::uint16_t* weight = nullptr;
    const SamplePosition* rows = nullptr;  // per destination row: the source rows
    std::uint16_t* blendedRow = nullptr;   // room for one vertically blended source row
    WideColumnPlan wide;                   // no blocks for nearest neighbour
};

// Work-buffer bytes for this geometry; -1 when it is too large for an int.
std::int64_t ResizeBufferSize(int srcWidth, int dstWidth, int dstHeight);

// The tables for this geometry in buffer (ResizeBufferSize bytes), built unless they are there.
ResizePlan PrepareResizePlan(IppiSize srcRoiSize, IppiSize dstRoiSize, int interpolation, SourceOrder order,
                             Ipp8u* buffer);

}  // namespace ipp_detail
