// The wide row kernel of the linear 4:2:2 resize, for processors with 64-byte vectors and byte
// shuffles across two of them. Per block of destination bytes it loads the 128-byte source
// window of the block from each of the two rows, shuffles the first and second source byte of
// every destination byte next to each other, blends each pair with its column weights into a
// 32-bit sum and then the two rows with the row weights. No source byte outside the windows is
// read and no destination byte outside the row is written.
#include "ResizeRows.h"

// The vector intrinsics of GCC 12 start some results from a deliberately undefined vector,
// which its flow analysis reports as maybe uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include <algorithm>
#include <atomic>

namespace ipp_detail
{

namespace
{

#if defined(__x86_64__) && defined(__GNUC__)

#define WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

bool ProcessorRunsWideKernel()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}

// The (first, second) source bytes of every destination byte of a block, side by side.
WIDE_TARGET inline __m512i PickPairs(const Ipp8u* window, __m512i index)
{
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(window), index, _mm512_loadu_si512(window + 64));
}

// first * (256 - w) + second * w of 16 destination bytes, one 32-bit lane each.
WIDE_TARGET inline __m512i BlendColumns(__m256i pairs, const std::int32_t* weightPairs)
{
    return _mm512_madd_epi16(_mm512_cvtepu8_epi16(pairs), _mm512_loadu_si512(weightPairs));
}

// The final bytes of 16 destination bytes from the column blends of the two rows. Each blend
// fits 16 bits; moved to the signed range, a pair of them multiplies with the row weights in
// one step, and the offset taken off comes back with the rounding term.
WIDE_TARGET inline __m128i BlendRows(__m512i top, __m512i bottom, __m512i rowWeightPairs)
{
    const __m512i pairs =
        _mm512_xor_si512(_mm512_or_si512(top, _mm512_slli_epi32(bottom, 16)), _mm512_set1_epi32(0x80008000));
    const __m512i sum =
        _mm512_add_epi32(_mm512_madd_epi16(pairs, rowWeightPairs), _mm512_set1_epi32(32768 * 256 + 32768));
    return _mm512_cvtepi32_epi8(_mm512_srli_epi32(sum, 16));
}

// The same with the whole weight on the top row: (256 * top + 32768) >> 16.
WIDE_TARGET inline __m128i RoundTopRow(__m512i top)
{
    return _mm512_cvtepi32_epi8(_mm512_srli_epi32(_mm512_add_epi32(top, _mm512_set1_epi32(128)), 8));
}

template <bool TwoRows>
WIDE_TARGET inline __m128i SixteenBytes(__m256i topPairs, __m256i bottomPairs, const std::int32_t* weightPairs,
                                        __m512i rowWeightPairs)
{
    const __m512i top = BlendColumns(topPairs, weightPairs);
    if constexpr (TwoRows)
        return BlendRows(top, BlendColumns(bottomPairs, weightPairs), rowWeightPairs);
    else
        return RoundTopRow(top);
}

template <int BlockBytes, bool TwoRows>
WIDE_TARGET void InterpolateBlocks(const Ipp8u* top, const Ipp8u* bottom, int bottomWeight,
                                   const WideColumnPlan& plan, Ipp8u* dst, std::size_t dstBytes)
{
    const __m512i rowWeightPairs = _mm512_set1_epi32((256 - bottomWeight) | (bottomWeight << 16));
    const std::size_t blocks = (dstBytes + BlockBytes - 1) / BlockBytes;
    for (std::size_t b = 0; b < blocks; ++b)
    {
        const std::size_t start = b * BlockBytes;
        const std::int32_t offset = plan.windowOffset[b];
        const __m512i index = _mm512_loadu_si512(plan.pairIndex + b * kWideIndexBytes);
        const __m512i topPairs = PickPairs(top + offset, index);
        const __m512i bottomPairs = TwoRows ? PickPairs(bottom + offset, index) : topPairs;
        const std::int32_t* weights = plan.weightPairs + start;
        const __m128i low = SixteenBytes<TwoRows>(_mm512_castsi512_si256(topPairs),
                                                  _mm512_castsi512_si256(bottomPairs), weights, rowWeightPairs);
        const std::size_t count = std::min<std::size_t>(BlockBytes, dstBytes - start);
        if constexpr (BlockBytes == 32)
        {
            const __m128i high =
                SixteenBytes<TwoRows>(_mm512_extracti64x4_epi64(topPairs, 1), _mm512_extracti64x4_epi64(bottomPairs, 1),
                                      weights + 16, rowWeightPairs);
            const __mmask32 mask = count == 32 ? ~__mmask32{0} : static_cast<__mmask32>((1U << count) - 1);
            _mm256_mask_storeu_epi8(dst + start, mask, _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1));
        }
        else
        {
            _mm_mask_storeu_epi8(dst + start, static_cast<__mmask16>((1U << count) - 1), low);
        }
    }
}

template <bool TwoRows>
void InterpolateRow(const Ipp8u* top, const Ipp8u* bottom, int bottomWeight, const WideColumnPlan& plan, Ipp8u* dst,
                    std::size_t dstBytes)
{
    switch (plan.blockBytes)
    {
    case 32:
        InterpolateBlocks<32, TwoRows>(top, bottom, bottomWeight, plan, dst, dstBytes);
        break;
    case 16:
        InterpolateBlocks<16, TwoRows>(top, bottom, bottomWeight, plan, dst, dstBytes);
        break;
    default:
        InterpolateBlocks<8, TwoRows>(top, bottom, bottomWeight, plan, dst, dstBytes);
        break;
    }
}

#else

bool ProcessorRunsWideKernel()
{
    return false;
}

#endif

std::atomic<bool> g_wideEnabled{true};

}  // namespace

bool WideResizeAvailable()
{
    static const bool processorRunsIt = ProcessorRunsWideKernel();
    return processorRunsIt && g_wideEnabled.load(std::memory_order_relaxed);
}

void SetWideResizeEnabled(bool enabled)
{
    g_wideEnabled = enabled;
}

void InterpolateRowWide(const Ipp8u* top, const Ipp8u* bottom, int bottomWeight, const WideColumnPlan& plan,
                        Ipp8u* dst, std::size_t dstBytes)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (bottomWeight == 0)
        InterpolateRow<false>(top, top, 0, plan, dst, dstBytes);
    else
        InterpolateRow<true>(top, bottom, bottomWeight, plan, dst, dstBytes);
#endif
}

}  // namespace ipp_detail
