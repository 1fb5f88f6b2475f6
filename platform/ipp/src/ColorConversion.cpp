// Packed 4:2:2 to BGRA with ITU-R BT.601, video-range luma (16..235) and chroma (16..240), for
// both byte orders (Cb Y0 Cr Y1 and Y0 Cb Y1 Cr). libyuv has these conversions, but its 6-bit
// coefficients miss the formula by up to 3 levels. Here samples are scaled by 128 and multiplied
// by 13-bit coefficients keeping the high half of each 32-bit product, which gives every term
// in sixteenths of a level: within a fifth of a level of the formula, and 16 pixels per AVX2
// step. The scalar loop does the same integer arithmetic, so both paths give equal bytes.
#include "ImageChecks.h"
#include "ippi.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

// BT.601 video range: luma gain 255/219, chroma gains 2(1 - Kb) 255/224 and so on, in 1/8192.
constexpr int kY = 9539;    // 1.164384
constexpr int kBu = 16525;  // 2.017232
constexpr int kGu = 3209;   // 0.391762
constexpr int kGv = 6660;   // 0.812968
constexpr int kRv = 13075;  // 1.596027

// Byte offsets inside a pixel pair for each order.
struct CbYCrOrder
{
    static constexpr int luma = 1, cb = 0, cr = 2;
};
struct YCbCrOrder
{
    static constexpr int luma = 0, cb = 1, cr = 3;
};

inline int MulHigh(int a, int b)
{
    return (a * b) >> 16;
}

// Sixteenths of a level, with the rounding half already added, to a level.
inline std::uint8_t FromSixteenths(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value >> 4, 0, 255));
}

template <class Order>
void ConvertRowScalar(const Ipp8u* src, Ipp8u* dst, int pixels, Ipp8u alpha)
{
    for (int i = 0; i < pixels; ++i)
    {
        const Ipp8u* pair = src + 4 * (i / 2);
        const int y = MulHigh((src[2 * i + Order::luma] - 16) << 7, kY) + 8;
        const int u = (pair[Order::cb] - 128) << 7;
        const int v = (pair[Order::cr] - 128) << 7;
        dst[4 * i + 0] = FromSixteenths(y + MulHigh(u, kBu));
        dst[4 * i + 1] = FromSixteenths(y - ((u * kGu + v * kGv) >> 16));
        dst[4 * i + 2] = FromSixteenths(y + MulHigh(v, kRv));
        dst[4 * i + 3] = alpha;
    }
}

#if defined(__x86_64__)

// 16 pixels (32 source bytes, 64 destination bytes) per step; the rest of the row goes through
// the scalar loop. Chroma terms are computed once per pixel pair and then given to both pixels.
template <class Order>
__attribute__((target("avx2"))) void ConvertRowAvx2(const Ipp8u* src, Ipp8u* dst, int pixels, Ipp8u alpha)
{
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i lumaOffset = _mm256_set1_epi16(16);
    const __m256i chromaOffset = _mm256_set1_epi16(128);
    const __m256i rounding = _mm256_set1_epi16(8);
    const __m256i alphaWords = _mm256_set1_epi16(alpha);
    const __m256i cY = _mm256_set1_epi16(kY);
    // Per pair of words (Cb, Cr): the B and R coefficients, and the two G coefficients.
    const __m256i cBuRv = _mm256_set1_epi32(kRv << 16 | kBu);
    const __m256i cGuGv = _mm256_set1_epi32(kGv << 16 | kGu);
    // Byte shuffles within each 128-bit lane: the even or odd word of each pair to both words,
    // and eight bytes of one half interleaved with the eight of the other.
    const __m256i evenWords = _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5, 4,
                                               5, 8, 9, 8, 9, 12, 13, 12, 13);
    const __m256i oddWords = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3, 6, 7,
                                              6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
    const __m256i interleaveHalves = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9,
                                                      2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    int i = 0;
    for (; i + 16 <= pixels; i += 16)
    {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
        // One 16-bit word per pixel for luma; chroma words alternate Cb, Cr per pair.
        const __m256i luma = Order::luma == 0 ? _mm256_and_si256(in, lowBytes) : _mm256_srli_epi16(in, 8);
        const __m256i chroma = Order::luma == 0 ? _mm256_srli_epi16(in, 8) : _mm256_and_si256(in, lowBytes);

        const __m256i y = _mm256_add_epi16(
            _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(luma, lumaOffset), 7), cY), rounding);
        const __m256i uv = _mm256_slli_epi16(_mm256_sub_epi16(chroma, chromaOffset), 7);
        const __m256i blueRed = _mm256_mulhi_epi16(uv, cBuRv);
        const __m256i green = _mm256_srai_epi32(_mm256_madd_epi16(uv, cGuGv), 16);
        const __m256i b = _mm256_srai_epi16(_mm256_add_epi16(y, _mm256_shuffle_epi8(blueRed, evenWords)), 4);
        const __m256i g = _mm256_srai_epi16(_mm256_sub_epi16(y, _mm256_shuffle_epi8(green, evenWords)), 4);
        const __m256i r = _mm256_srai_epi16(_mm256_add_epi16(y, _mm256_shuffle_epi8(blueRed, oddWords)), 4);

        // Per 128-bit lane: B, G byte pairs and R, A byte pairs of eight pixels.
        const __m256i bgPairs = _mm256_shuffle_epi8(_mm256_packus_epi16(b, g), interleaveHalves);
        const __m256i raPairs = _mm256_shuffle_epi8(_mm256_packus_epi16(r, alphaWords), interleaveHalves);
        // Lane 0 holds pixels 0-3 (low) and 4-7 (high), lane 1 pixels 8-11 and 12-15.
        const __m256i low = _mm256_unpacklo_epi16(bgPairs, raPairs);
        const __m256i high = _mm256_unpackhi_epi16(bgPairs, raPairs);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i + 32), _mm256_permute2x128_si256(low, high, 0x31));
    }
    ConvertRowScalar<Order>(src + 2 * i, dst + 4 * i, pixels - i, alpha);
}

bool HasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

#endif

template <class Order>
IppStatus Convert(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize, Ipp8u alpha)
{
    const IppStatus status = ipp_detail::CheckImagePair(pSrc, srcStep, 2, pDst, dstStep, 4, roiSize);
    if (status != ippStsNoErr)
        return status;
    if (roiSize.width % 2 != 0)
        return ippStsSizeErr;
    auto convertRow = &ConvertRowScalar<Order>;
#if defined(__x86_64__)
    if (HasAvx2())
        convertRow = &ConvertRowAvx2<Order>;
#endif
    for (int row = 0; row < roiSize.height; ++row)
    {
        convertRow(pSrc + static_cast<std::ptrdiff_t>(row) * srcStep, pDst + static_cast<std::ptrdiff_t>(row) * dstStep,
                   roiSize.width, alpha);
    }
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiCbYCr422ToBGR_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                     Ipp8u aval)
{
    return Convert<CbYCrOrder>(pSrc, srcStep, pDst, dstStep, roiSize, aval);
}

IppStatus ippiYCbCr422ToBGR_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                     Ipp8u aval)
{
    return Convert<YCbCrOrder>(pSrc, srcStep, pDst, dstStep, roiSize, aval);
}
