#include "BoxReduction422.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace multiviewer
{

namespace
{

// The window of input samples that output sample i of `count` averages: centred where the
// sample lies in the input, an even number of samples wide (the smallest even number not below
// the reduction), so that detail at the finest an input can hold, samples alternating, cancels
// out whatever the ratio instead of leaving a beat pattern.
struct Window
{
    int width;
    int Start(int i, int count, int inputCount) const
    {
        const double centre = (i + 0.5) * inputCount / count;
        return std::clamp(static_cast<int>(std::lround(centre - width / 2.0)), 0, inputCount - width);
    }
};

Window WindowFor(int count, int inputCount)
{
    const int width = 2 * static_cast<int>(std::ceil(static_cast<double>(inputCount) / count / 2.0));
    return {std::min(std::max(width, 2), inputCount)};
}

uint8_t Mean(uint32_t sum, float reciprocal)
{
    return static_cast<uint8_t>(std::min(255.0f, static_cast<float>(sum) * reciprocal + 0.5f));
}

}  // namespace

void BoxReduceYCbCr422(const uint8_t* source, int sourceStep, int sourceWidth, int sourceHeight, uint8_t* destination,
                       int destinationStep, int width, int height, std::vector<uint32_t>& sums)
{
    const int rowBytes = sourceWidth * 2;
    sums.resize(static_cast<size_t>(rowBytes));
    const int pairs = width / 2, sourcePairs = sourceWidth / 2;
    const Window rows = WindowFor(height, sourceHeight), columns = WindowFor(width, sourceWidth),
                 chromaColumns = WindowFor(pairs, sourcePairs);
    const float lumaReciprocal = 1.0f / static_cast<float>(rows.width * columns.width);
    const float chromaReciprocal = 1.0f / static_cast<float>(rows.width * chromaColumns.width);
    for (int y = 0; y < height; ++y)
    {
        // The rows of the window, added byte by byte: luma and chroma keep their places.
        const int firstRow = rows.Start(y, height, sourceHeight);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int row = firstRow; row < firstRow + rows.width; ++row)
        {
            const uint8_t* in = source + static_cast<ptrdiff_t>(row) * sourceStep;
            uint32_t* sum = sums.data();
            for (int i = 0; i < rowBytes; ++i)
                sum[i] += in[i];
        }
        uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destinationStep;
        for (int x = 0; x < width; ++x)
        {
            const int first = columns.Start(x, width, sourceWidth);
            uint32_t luma = 0;
            for (int i = first; i < first + columns.width; ++i)
                luma += sums[static_cast<size_t>(i) * 2];
            out[x * 2] = Mean(luma, lumaReciprocal);
        }
        for (int pair = 0; pair < pairs; ++pair)
        {
            const int first = chromaColumns.Start(pair, pairs, sourcePairs);
            uint32_t cb = 0, cr = 0;
            for (int i = first; i < first + chromaColumns.width; ++i)
            {
                cb += sums[static_cast<size_t>(i) * 4 + 1];
                cr += sums[static_cast<size_t>(i) * 4 + 3];
            }
            out[pair * 4 + 1] = Mean(cb, chromaReciprocal);
            out[pair * 4 + 3] = Mean(cr, chromaReciprocal);
        }
    }
}

}  // namespace multiviewer
