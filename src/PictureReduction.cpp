/*
 * Shrinks a picture of 4-byte pixels in two passes for each output row. First, the input rows that
 * output row weighs are summed per byte into a float row buffer. Then each output pixel sums the
 * weighted columns of that buffer and scales the result by the product of the two axes' weight
 * totals. Each axis keeps its taps in an AxisTaps, so a series of pictures of one size reuses
 * them.
 */
#include "PictureReduction.h"

#include <algorithm>
#include <cstddef>

namespace multiviewer
{

namespace
{

constexpr int kChannels = 4;

}  // namespace

const ReductionTaps& CPictureReducer::AxisTaps::For(int newCount, int newInputCount)
{
    // Taps are recomputed only when either count changes. The counts start at 0, so the first real
    // size always computes them. The returned reference stays valid until the next For on the same
    // axis.
    if (newCount != count || newInputCount != inputCount)
    {
        taps = ReductionTapsFor(newCount, newInputCount);
        count = newCount;
        inputCount = newInputCount;
    }
    return taps;
}

void CPictureReducer::Reduce(const uint8_t* source, int sourceStep, int sourceWidth, int sourceHeight,
                             uint8_t* destination, int destinationStep, int width, int height)
{
    const ReductionTaps& columns = m_columns.For(width, sourceWidth);
    const ReductionTaps& rows = m_rows.For(height, sourceHeight);
    const int rowBytes = sourceWidth * kChannels;
    // One float per input byte of a row, for example 7680 for a 1920-pixel width. The buffer grows
    // once and is reused by later pictures.
    m_rowSums.resize(static_cast<size_t>(rowBytes));
    float* const sums = m_rowSums.data();
    // Dividing by the product of both axes' totals brings the doubly weighted sum back to the byte
    // range.
    const float reciprocal = 1.0f / static_cast<float>(rows.total * columns.total);
    for (int y = 0; y < height; ++y)
    {
        // The rows this output row weighs, summed per input byte...
        const int32_t* rowWeights = rows.weights.data() + static_cast<ptrdiff_t>(y) * rows.width;
        // rows.first[y] is the first input row of the window, which covers rows.width consecutive
        // rows, each sourceStep bytes apart.
        const uint8_t* in = source + static_cast<ptrdiff_t>(rows.first[static_cast<size_t>(y)]) * sourceStep;
        // The first row assigns rather than adds, so the buffer needs no clearing between output
        // rows.
        const auto firstWeight = static_cast<float>(rowWeights[0]);
        for (int i = 0; i < rowBytes; ++i)
            sums[i] = firstWeight * static_cast<float>(in[i]);
        for (int row = 1; row < rows.width; ++row)
        {
            in += sourceStep;
            const auto weight = static_cast<float>(rowWeights[row]);
            for (int i = 0; i < rowBytes; ++i)
                sums[i] += weight * static_cast<float>(in[i]);
        }
        // ...then the columns each output pixel weighs of those sums.
        uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destinationStep;
        for (int x = 0; x < width; ++x)
        {
            // Channels are interleaved, so column c of the window, channel k, sits at sum[c * 4 +
            // k].
            const float* sum = sums + static_cast<ptrdiff_t>(columns.first[static_cast<size_t>(x)]) * kChannels;
            const int32_t* columnWeights = columns.weights.data() + static_cast<ptrdiff_t>(x) * columns.width;
            // Adding 0.5 before the truncating cast rounds to nearest: 127.6 becomes 128.
            float totals[kChannels] = {};
            for (int column = 0; column < columns.width; ++column)
            {
                const auto weight = static_cast<float>(columnWeights[column]);
                for (int channel = 0; channel < kChannels; ++channel)
                    totals[channel] += weight * sum[column * kChannels + channel];
            }
            // A cubic's negative lobes can take a value past either end.
            for (int channel = 0; channel < kChannels; ++channel)
                out[x * kChannels + channel] =
                    static_cast<uint8_t>(std::clamp(totals[channel] * reciprocal + 0.5f, 0.0f, 255.0f));
        }
    }
}

}  // namespace multiviewer
