// Resize of packed YCbCr 4:2:2 pictures (Y0 Cb Y1 Cr), straight from packed to packed.
// Sample centres are mapped onto each other (source position = (d + 0.5) * source / destination
// - 0.5); positions beyond the edges take the edge sample. Luma is resampled on the luma grid
// and chroma on the grid of pixel pairs, so that every destination byte is a blend of at most
// two source bytes of its own kind per direction. Linear interpolation blends two source rows
// into a 16-bit row first (a loop the compiler vectorises), then two entries of that row per
// destination byte; positions are kept in 1/256 of a sample. Only the bytes of the source
// region and of the destination region are accessed.
#include "ImageChecks.h"
#include "Vectorise.h"
#include "ippi.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace
{

constexpr int kFractionBits = 8;
constexpr int kOne = 1 << kFractionBits;
constexpr std::int64_t kAlignment = 64;

std::int64_t Aligned(std::int64_t bytes)
{
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

// Work buffer: for each destination byte of a row the byte offsets of its two source samples
// inside a source row and the weight of the second one, then one 16-bit row of vertically
// blended source bytes.
struct WorkBufferLayout
{
    std::int64_t second, weight, blendedRow, total;
};

WorkBufferLayout LayoutFor(int srcWidth, int dstWidth)
{
    const std::int64_t dstBytes = 2LL * dstWidth;
    WorkBufferLayout layout{};
    layout.second = Aligned(dstBytes * sizeof(std::int32_t));
    layout.weight = layout.second + Aligned(dstBytes * sizeof(std::int32_t));
    layout.blendedRow = layout.weight + Aligned(dstBytes * sizeof(std::uint16_t));
    layout.total = layout.blendedRow + Aligned(2LL * srcWidth * sizeof(std::uint16_t));
    return layout;
}

struct SamplePosition
{
    int first;   // index of the first sample
    int second;  // index of the second sample (the first one at the edges)
    int weight;  // weight of the second sample in 1/256
};

// Position of destination sample d of dstCount on a grid of srcCount source samples.
SamplePosition Position(int d, int srcCount, int dstCount, int interpolation)
{
    // (d + 0.5) * src / dst - 0.5 in 1/256 of a sample.
    const std::int64_t scaled = (2LL * d + 1) * srcCount * (kOne / 2) / dstCount - kOne / 2;
    if (interpolation == IPPI_INTER_NN)
    {
        const int nearest =
            static_cast<int>(std::clamp<std::int64_t>((scaled + kOne / 2) >> kFractionBits, 0, srcCount - 1));
        return {nearest, nearest, 0};
    }
    const std::int64_t clamped =
        std::clamp<std::int64_t>(scaled, 0, static_cast<std::int64_t>(srcCount - 1) * kOne);
    const int first = static_cast<int>(clamped >> kFractionBits);
    return {first, std::min(first + 1, srcCount - 1), static_cast<int>(clamped & (kOne - 1))};
}

// Fills the per-byte tables: even bytes are luma on the pixel grid, odd bytes chroma on the
// pair grid (Cb at 4k + 1, Cr at 4k + 3).
void BuildColumnTables(int srcWidth, int dstWidth, int interpolation, std::int32_t* first, std::int32_t* second,
                       std::uint16_t* weight)
{
    for (int x = 0; x < dstWidth; ++x)
    {
        const SamplePosition luma = Position(x, srcWidth, dstWidth, interpolation);
        first[2 * x] = 2 * luma.first;
        second[2 * x] = 2 * luma.second;
        weight[2 * x] = static_cast<std::uint16_t>(luma.weight);
        const SamplePosition chroma = Position(x / 2, srcWidth / 2, dstWidth / 2, interpolation);
        const int component = x % 2 == 0 ? 1 : 3;
        first[2 * x + 1] = 4 * chroma.first + component;
        second[2 * x + 1] = 4 * chroma.second + component;
        weight[2 * x + 1] = static_cast<std::uint16_t>(chroma.weight);
    }
}

IPP_LAYER_VECTORISE
void BlendRows(const Ipp8u* __restrict top, const Ipp8u* __restrict bottom, int bottomWeight,
               std::uint16_t* __restrict blended, std::size_t bytes)
{
    const int topWeight = kOne - bottomWeight;
    for (std::size_t i = 0; i < bytes; ++i)
        blended[i] = static_cast<std::uint16_t>(top[i] * topWeight + bottom[i] * bottomWeight);
}

IPP_LAYER_VECTORISE
void InterpolateRow(const std::uint16_t* __restrict blended, const std::int32_t* __restrict first,
                    const std::int32_t* __restrict second, const std::uint16_t* __restrict weight,
                    Ipp8u* __restrict dst, std::size_t bytes)
{
    constexpr int kRound = 1 << (2 * kFractionBits - 1);
    for (std::size_t i = 0; i < bytes; ++i)
    {
        const int w = weight[i];
        dst[i] = static_cast<Ipp8u>((blended[first[i]] * (kOne - w) + blended[second[i]] * w + kRound) >>
                                    (2 * kFractionBits));
    }
}

IPP_LAYER_VECTORISE
void PickRow(const Ipp8u* __restrict src, const std::int32_t* __restrict first, Ipp8u* __restrict dst,
             std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        dst[i] = src[first[i]];
}

// Checks shared by the size query and the resize: whole pixel pairs on both sides and a
// supported interpolation.
IppStatus CheckGeometry(IppiRect srcRoi, IppiSize dstRoiSize, int interpolation)
{
    if (srcRoi.width <= 0 || srcRoi.height <= 0 || dstRoiSize.width <= 0 || dstRoiSize.height <= 0)
        return ippStsSizeErr;
    if (srcRoi.x % 2 != 0 || srcRoi.width % 2 != 0 || dstRoiSize.width % 2 != 0)
        return ippStsSizeErr;
    if (interpolation != IPPI_INTER_NN && interpolation != IPPI_INTER_LINEAR)
        return ippStsInterpolationErr;
    if (LayoutFor(srcRoi.width, dstRoiSize.width).total > INT_MAX)
        return ippStsSizeErr;
    return ippStsNoErr;
}

bool RegionInside(IppiRect roi, IppiSize size)
{
    return roi.x >= 0 && roi.y >= 0 && roi.x <= size.width - roi.width && roi.y <= size.height - roi.height;
}

}  // namespace

IppStatus ippiResizeYCbCr422GetBufSize(IppiRect srcRoi, IppiSize dstRoiSize, int interpolation, int* pBufferSize)
{
    if (pBufferSize == nullptr)
        return ippStsNullPtrErr;
    const IppStatus status = CheckGeometry(srcRoi, dstRoiSize, interpolation);
    if (status != ippStsNoErr)
        return status;
    *pBufferSize = static_cast<int>(LayoutFor(srcRoi.width, dstRoiSize.width).total);
    return ippStsNoErr;
}

IppStatus ippiResizeYCbCr422_8u_C2R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                                    int dstStep, IppiSize dstRoiSize, int interpolation, Ipp8u* pBuffer)
{
    if (pBuffer == nullptr)
        return ippStsNullPtrErr;
    IppStatus status = ipp_detail::CheckImage(pSrc, srcStep, srcSize, 2);
    if (status == ippStsNoErr)
        status = ipp_detail::CheckImage(pDst, dstStep, dstRoiSize, 2);
    if (status == ippStsNoErr)
        status = CheckGeometry(srcRoi, dstRoiSize, interpolation);
    if (status != ippStsNoErr)
        return status;
    if (!RegionInside(srcRoi, srcSize))
        return ippStsSizeErr;

    const WorkBufferLayout layout = LayoutFor(srcRoi.width, dstRoiSize.width);
    auto* first = reinterpret_cast<std::int32_t*>(pBuffer);
    auto* second = reinterpret_cast<std::int32_t*>(pBuffer + layout.second);
    auto* weight = reinterpret_cast<std::uint16_t*>(pBuffer + layout.weight);
    auto* blended = reinterpret_cast<std::uint16_t*>(pBuffer + layout.blendedRow);
    BuildColumnTables(srcRoi.width, dstRoiSize.width, interpolation, first, second, weight);

    const Ipp8u* region = pSrc + static_cast<std::ptrdiff_t>(srcRoi.y) * srcStep + srcRoi.x * 2;
    const std::size_t srcBytes = 2 * static_cast<std::size_t>(srcRoi.width);
    const std::size_t dstBytes = 2 * static_cast<std::size_t>(dstRoiSize.width);
    for (int y = 0; y < dstRoiSize.height; ++y)
    {
        const SamplePosition row = Position(y, srcRoi.height, dstRoiSize.height, interpolation);
        const Ipp8u* top = region + static_cast<std::ptrdiff_t>(row.first) * srcStep;
        Ipp8u* dst = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
        if (interpolation == IPPI_INTER_NN)
        {
            PickRow(top, first, dst, dstBytes);
        }
        else
        {
            BlendRows(top, region + static_cast<std::ptrdiff_t>(row.second) * srcStep, row.weight, blended,
                      srcBytes);
            InterpolateRow(blended, first, second, weight, dst, dstBytes);
        }
    }
    return ippStsNoErr;
}
