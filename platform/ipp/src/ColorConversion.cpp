// CbYCr 4:2:2 to BGRA with ITU-R BT.601, video-range luma (16..235) and chroma (16..240).
// libyuv has this conversion, but its 6-bit coefficients miss the formula by up to 3 levels;
// this one computes in float and stays within half a level. Each row goes through in chunks:
// the bytes are spread into one float per pixel and component, converted, and packed into
// 32-bit pixels, so that every loop is a plain element-wise loop the compiler vectorises.
#include "ImageChecks.h"
#include "Vectorise.h"
#include "ippi.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

constexpr float kKr = 0.299f, kKb = 0.114f, kKg = 1 - kKr - kKb;
constexpr float kLumaGain = 255.0f / 219.0f;
constexpr float kChromaGain = 255.0f / 224.0f;
constexpr float kRFromCr = 2 * (1 - kKr) * kChromaGain;
constexpr float kBFromCb = 2 * (1 - kKb) * kChromaGain;
constexpr float kGFromCb = 2 * (1 - kKb) * kKb / kKg * kChromaGain;
constexpr float kGFromCr = 2 * (1 - kKr) * kKr / kKg * kChromaGain;

constexpr int kChunkPixels = 256;  // even, so chunks hold whole pairs

// Rounds to the nearest level; clamping after the conversion keeps the loop branch-free.
inline std::uint32_t ToLevel(float value)
{
    return static_cast<std::uint32_t>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
}

IPP_LAYER_VECTORISE
void ConvertChunk(const Ipp8u* __restrict src, Ipp8u* __restrict dst, int pixels, Ipp8u alpha)
{
    float luma[kChunkPixels], cb[kChunkPixels], cr[kChunkPixels];
    std::uint32_t bgra[kChunkPixels];
    for (int i = 0; i < pixels; ++i)
        luma[i] = src[2 * i + 1];
    for (int p = 0; p < pixels / 2; ++p)
    {
        cb[2 * p] = cb[2 * p + 1] = src[4 * p];
        cr[2 * p] = cr[2 * p + 1] = src[4 * p + 2];
    }
    const std::uint32_t alphaBits = static_cast<std::uint32_t>(alpha) << 24;
    for (int i = 0; i < pixels; ++i)
    {
        const float y = (luma[i] - 16.0f) * kLumaGain, u = cb[i] - 128.0f, v = cr[i] - 128.0f;
        // Memory order B, G, R, A is the little-endian word A << 24 | R << 16 | G << 8 | B.
        bgra[i] = ToLevel(y + kBFromCb * u) | ToLevel(y - kGFromCb * u - kGFromCr * v) << 8 |
                  ToLevel(y + kRFromCr * v) << 16 | alphaBits;
    }
    std::memcpy(dst, bgra, static_cast<std::size_t>(pixels) * 4);
}

}  // namespace

IppStatus ippiCbYCr422ToBGR_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                     Ipp8u aval)
{
    static_assert(std::endian::native == std::endian::little);
    const IppStatus status = ipp_detail::CheckImagePair(pSrc, srcStep, 2, pDst, dstStep, 4, roiSize);
    if (status != ippStsNoErr)
        return status;
    if (roiSize.width % 2 != 0)
        return ippStsSizeErr;
    for (int row = 0; row < roiSize.height; ++row)
    {
        const Ipp8u* src = pSrc + static_cast<std::ptrdiff_t>(row) * srcStep;
        Ipp8u* dst = pDst + static_cast<std::ptrdiff_t>(row) * dstStep;
        for (int x = 0; x < roiSize.width; x += kChunkPixels)
            ConvertChunk(src + 2 * x, dst + 4 * x, std::min(kChunkPixels, roiSize.width - x), aval);
    }
    return ippStsNoErr;
}
