// Resize of packed 4:2:2 pictures into YCbCr (Y0 Cb Y1 Cr), from YCbCr or from CbYCr (Cb Y0 Cr
// Y1), straight from packed to packed; the source byte order only changes which source byte
// each destination byte reads. Every destination byte is a blend of at most two source bytes of its own kind per
// direction, at the positions of ResizePlan.cpp. Linear interpolation runs the wide row kernel (ResizeWide.cpp) where
// the processor has it and the source bytes of each destination block lie in one window; otherwise it blends two source
// rows into a 16-bit row first (a loop the compiler vectorises), then two entries of that row
// per destination byte. Destination rows that would repeat the row above are copied from it.
// Only the bytes of the source region and of the destination region are accessed.
#include "ImageChecks.h"
#include "ResizePlan.h"
#include "Vectorise.h"
#include "ippi.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

constexpr int kFractionBits = 8;
constexpr int kOne = 1 << kFractionBits;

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
    if (ipp_detail::ResizeBufferSize(srcRoi.width, dstRoiSize.width, dstRoiSize.height) < 0)
        return ippStsSizeErr;
    return ippStsNoErr;
}

bool RegionInside(IppiRect roi, IppiSize size)
{
    return roi.x >= 0 && roi.y >= 0 && roi.x <= size.width - roi.width && roi.y <= size.height - roi.height;
}

IppStatus Resize422(ipp_detail::SourceOrder order, const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                    Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, int interpolation, Ipp8u* pBuffer)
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

    const ipp_detail::ResizePlan plan =
        ipp_detail::PrepareResizePlan({srcRoi.width, srcRoi.height}, dstRoiSize, interpolation, order, pBuffer);
    const Ipp8u* region = pSrc + static_cast<std::ptrdiff_t>(srcRoi.y) * srcStep + srcRoi.x * 2;
    const std::size_t srcBytes = 2 * static_cast<std::size_t>(srcRoi.width);
    const std::size_t dstBytes = 2 * static_cast<std::size_t>(dstRoiSize.width);
    for (int y = 0; y < dstRoiSize.height; ++y)
    {
        const ipp_detail::SamplePosition& row = plan.rows[y];
        const Ipp8u* top = region + static_cast<std::ptrdiff_t>(row.first) * srcStep;
        const Ipp8u* bottom = region + static_cast<std::ptrdiff_t>(row.second) * srcStep;
        Ipp8u* dst = pDst + static_cast<std::ptrdiff_t>(y) * dstStep;
        if (y > 0 && row.first == plan.rows[y - 1].first && row.second == plan.rows[y - 1].second &&
            row.weight == plan.rows[y - 1].weight)
            std::memcpy(dst, dst - dstStep, dstBytes);
        else if (interpolation == IPPI_INTER_NN)
            PickRow(top, plan.first, dst, dstBytes);
        else if (plan.wide.blockBytes != 0)
        {
            const ipp_detail::SamplePosition& next = plan.rows[std::min(y + 1, dstRoiSize.height - 1)];
            const ipp_detail::SourceRows rows{top, bottom, region + static_cast<std::ptrdiff_t>(next.first) * srcStep,
                                              region + static_cast<std::ptrdiff_t>(next.second) * srcStep};
            ipp_detail::InterpolateRowWide(rows, row.weight, plan.wide, dst, dstBytes);
        }
        else
        {
            BlendRows(top, bottom, row.weight, plan.blendedRow, srcBytes);
            InterpolateRow(plan.blendedRow, plan.first, plan.second, plan.weight, dst, dstBytes);
        }
    }
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiResizeYCbCr422GetBufSize(IppiRect srcRoi, IppiSize dstRoiSize, int interpolation, int* pBufferSize)
{
    if (pBufferSize == nullptr)
        return ippStsNullPtrErr;
    const IppStatus status = CheckGeometry(srcRoi, dstRoiSize, interpolation);
    if (status != ippStsNoErr)
        return status;
    *pBufferSize = static_cast<int>(ipp_detail::ResizeBufferSize(srcRoi.width, dstRoiSize.width, dstRoiSize.height));
    return ippStsNoErr;
}

IppStatus ippiResizeYCbCr422_8u_C2R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                                    int dstStep, IppiSize dstRoiSize, int interpolation, Ipp8u* pBuffer)
{
    return Resize422(ipp_detail::SourceOrder::YCbCr, pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize,
                     interpolation, pBuffer);
}

IppStatus ippiResizeCbYCr422ToYCbCr422_8u_C2R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                                              Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, int interpolation,
                                              Ipp8u* pBuffer)
{
    return Resize422(ipp_detail::SourceOrder::CbYCr, pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoiSize,
                     interpolation, pBuffer);
}
