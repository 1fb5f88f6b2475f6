/*
 * Copies a region of 1-, 2- or 4-byte pixels. Each entry point fixes the pixel size, and CopyRows
 * checks both images before handing libyuv a single plane whose width is the region's width in
 * bytes.
 */
#include "ImageChecks.h"
#include "ippi.h"

#include <libyuv/planar_functions.h>

namespace
{

IppStatus CopyRows(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize, int bytesPerPixel)
{
    const IppStatus status =
        ipp_detail::CheckImagePair(pSrc, srcStep, bytesPerPixel, pDst, dstStep, bytesPerPixel, roiSize);
    if (status != ippStsNoErr)
        return status;
    // A row of width pixels is width times bytesPerPixel bytes, so 3 two-byte pixels copy as 6
    // bytes; the check above guarantees that both steps are at least that.
    libyuv::CopyPlane(pSrc, srcStep, pDst, dstStep, roiSize.width * bytesPerPixel, roiSize.height);
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 1);
}

IppStatus ippiCopy_8u_C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 2);
}

IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 4);
}
