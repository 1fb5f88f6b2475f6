// Byte-order swaps of 16-bit words: the in-place swap that turns a composed YCbCr picture into
// CbYCr, and the reordering copy of received CbYCr frames into YCbCr. Both are plain loops that
// the compiler vectorises; no alignment is assumed.
#include "ImageChecks.h"
#include "Vectorise.h"
#include "ippi.h"
#include "ipps.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

// The copy takes four words at a time: a sanitizer build checks every memory access, and one
// check of eight bytes costs an eighth of eight checks of one, which on a composed picture of
// every frame is most of what a sanitized output costs.
constexpr std::size_t kWordsPerBlock = 4;

// Swaps the two bytes of each 16-bit word in a block of eight, whatever the machine's byte order.
std::uint64_t SwapBytesOfWords(std::uint64_t block)
{
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    return ((block & kEvenBytes) << 8) | ((block >> 8) & kEvenBytes);
}

IPP_LAYER_VECTORISE
void SwapWordsInPlace(Ipp8u* bytes, std::size_t words)
{
    for (std::size_t i = 0; i < words; ++i)
    {
        const Ipp8u first = bytes[2 * i];
        bytes[2 * i] = bytes[2 * i + 1];
        bytes[2 * i + 1] = first;
    }
}

IPP_LAYER_VECTORISE
void SwapWordsCopy(const Ipp8u* __restrict src, Ipp8u* __restrict dst, std::size_t words)
{
    std::size_t i = 0;
    for (; i + kWordsPerBlock <= words; i += kWordsPerBlock)
    {
        std::uint64_t block;
        std::memcpy(&block, src + 2 * i, sizeof block);
        block = SwapBytesOfWords(block);
        std::memcpy(dst + 2 * i, &block, sizeof block);
    }
    for (; i < words; ++i)
    {
        dst[2 * i] = src[2 * i + 1];
        dst[2 * i + 1] = src[2 * i];
    }
}

}  // namespace

IppStatus ippsSwapBytes_16u_I(Ipp16u* pSrcDst, int len)
{
    if (pSrcDst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    SwapWordsInPlace(reinterpret_cast<Ipp8u*>(pSrcDst), static_cast<std::size_t>(len));
    return ippStsNoErr;
}

IppStatus ippiCbYCr422ToYCbCr422_8u_C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    const IppStatus status = ipp_detail::CheckImagePair(pSrc, srcStep, 2, pDst, dstStep, 2, roiSize);
    if (status != ippStsNoErr)
        return status;
    for (int row = 0; row < roiSize.height; ++row)
    {
        const Ipp8u* srcRow = pSrc + static_cast<std::ptrdiff_t>(row) * srcStep;
        Ipp8u* dstRow = pDst + static_cast<std::ptrdiff_t>(row) * dstStep;
        if (srcRow == dstRow)
        {
            SwapWordsInPlace(dstRow, static_cast<std::size_t>(roiSize.width));
        }
        else
        {
            SwapWordsCopy(srcRow, dstRow, static_cast<std::size_t>(roiSize.width));
        }
    }
    return ippStsNoErr;
}
