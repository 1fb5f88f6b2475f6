#pragma once
// Argument checks shared by the image functions, in the order IPP reports them:
// null pointers, then sizes, then steps.
#include "ippdefs.h"

namespace ipp_detail
{

inline IppStatus CheckImage(const void* pixels, int step, IppiSize size, int bytesPerPixel)
{
    if (pixels == nullptr)
        return ippStsNullPtrErr;
    if (size.width <= 0 || size.height <= 0)
        return ippStsSizeErr;
    if (step < static_cast<long long>(size.width) * bytesPerPixel)
        return ippStsStepErr;
    return ippStsNoErr;
}

// Checks a source and a destination of the same region size; the first failure wins.
inline IppStatus CheckImagePair(const void* src, int srcStep, int srcBytesPerPixel, const void* dst, int dstStep,
                                int dstBytesPerPixel, IppiSize size)
{
    if (src == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    IppStatus status = CheckImage(src, srcStep, size, srcBytesPerPixel);
    if (status == ippStsNoErr)
        status = CheckImage(dst, dstStep, size, dstBytesPerPixel);
    return status;
}

}  // namespace ipp_detail
