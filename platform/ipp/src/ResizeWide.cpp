// The wide row kernel of the linear 4:2:2 resize, for processors with 64-byte vectors and byte
// shuffles across two of them. Per block of destination bytes it loads the 128-byte source
// window of the block from each of the two rows, shuffles the first and second source byte of
// every destination byte next to each other, blends each pair with its column weights in one
// multiply-add of bytes and then the two rows with the row weights. No source byte outside the
// windows is read and no destination byte outside the row is written.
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

// The (first, second) source bytes of every destination byte of a block, side by side, moved
// to the signed range (value - 128).
WIDE_TARGET inline __m512i PickPairs(const Ipp8u* window, __m512i index)
{
    const __m512i pairs = _mm512_permutex2var_epi8(_mm512_loadu_si512(window), index, _mm512_loadu_si512(window + 64));
    return _mm512_xor_si512(pairs, _mm512_set1_epi8(static_cast<char>(0x80)));
}

// first * w1 + second * w2 - 32768 for 32 destination bytes, as signed 16-bit lanes: the
// weights sum to 256, so the offset of the samples takes exactly 32768 off, and the result
// always fits.
WIDE_TARGET inline __m512i BlendColumns(__m512i pairs, __m512i weightPairs)
{
    return _mm512_maddubs_epi16(weightPairs, pairs);
}

// The final bytes from the offset column blends of the two rows: a pair of them multiplies
// with the row weights in one step, and the offset comes back with the rounding term.
WIDE_TARGET inline __m256i BlendRows(__m512i top, __m512i bottom, __m512i rowWeightPairs)
{
    const __m512i restore = _mm512_set1_epi32(32768 * 256 + 32768);
    const __m512i low =
        _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(top, bottom), rowWeightPairs), restore);
    const __m512i high =
        _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(top, bottom), rowWeightPairs), restore);
    // Unpacking and packing both work on 128-bit lanes, so the bytes come out in order.
    const __m512i words = _mm512_packus_epi32(_mm512_srli_epi32(low, 16), _mm512_srli_epi32(high, 16));
    return _mm512_cvtepi16_epi8(words);
}

// The same with the whole weight on the top row: (256 * blend + 32768) >> 16.
WIDE_TARGET inline __m256i RoundTopRow(__m512i top)
{
    const __m512i blend = _mm512_xor_si512(top, _mm512_set1_epi16(static_cast<short>(0x8000)));
    return _mm512_cvtepi16_epi8(_mm512_srli_epi16(_mm512_add_epi16(blend, _mm512_set1_epi16(128)), 8));
}

template <int BlockBytes, bool TwoRows>
WIDE_TARGET void InterpolateBlocks(const SourceRows& rows, int bottomWeight, const WideColumnPlan& plan, Ipp8u* dst,
                                   std::size_t dstBytes)
{
    const __m512i rowWeightPairs = _mm512_set1_epi32((256 - bottomWeight) | (bottomWeight << 16));
    const std::size_t blocks = (dstBytes + BlockBytes - 1) / BlockBytes;
    for (std::size_t b = 0; b < blocks; ++b)
    {
        const std::size_t start = b * BlockBytes;
        const std::int32_t offset = plan.windowOffset[b];
        const __m512i index = _mm512_loadu_si512(plan.pairIndex + b * kWideIndexBytes);
        const __m512i weights = _mm512_loadu_si512(plan.weightPairs + b * kWideIndexBytes);
        // The windows of the next destination row, which would otherwise wait for memory there.
        for (const Ipp8u* next : {rows.nextTop + offset, rows.nextBottom + offset})
        {
            _mm_prefetch(reinterpret_cast<const char*>(next), _MM_HINT_T1);
            _mm_prefetch(reinterpret_cast<const char*>(next + 64), _MM_HINT_T1);
        }
        const __m512i topBlend = BlendColumns(PickPairs(rows.top + offset, index), weights);
        __m256i bytes;
        if constexpr (TwoRows)
            bytes = BlendRows(topBlend, BlendColumns(PickPairs(rows.bottom + offset, index), weights), rowWeightPairs);
        else
            bytes = RoundTopRow(topBlend);
        const std::size_t count = std::min<std::size_t>(BlockBytes, dstBytes - start);
        const __mmask32 mask = count == 32 ? ~__mmask32{0} : static_cast<__mmask32>((1U << count) - 1);
        _mm256_mask_storeu_epi8(dst + start, mask, bytes);
    }
}

template <bool TwoRows>
void InterpolateRow(const SourceRows& rows, int bottomWeight, const WideColumnPlan& plan, Ipp8u* dst,
                    std::size_t dstBytes)
{
    switch (plan.blockBytes)
    {
    case 32:
        InterpolateBlocks<32, TwoRows>(rows, bottomWeight, plan, dst, dstBytes);
        break;
    case 16:
        InterpolateBlocks<16, TwoRows>(rows, bottomWeight, plan, dst, dstBytes);
        break;
    default:
        InterpolateBlocks<8, TwoRows>(rows, bottomWeight, plan, dst, dstBytes);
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

void InterpolateRowWide(const SourceRows& rows, int bottomWeight, const WideColumnPlan& plan, Ipp8u* dst,
                        std::size_t dstBytes)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (bottomWeight == 0)
        InterpolateRow<false>(rows, 0, plan, dst, dstBytes);
    else
        InterpolateRow<true>(rows, bottomWeight, plan, dst, dstBytes);
#endif
}

}  // namespace ipp_detail
