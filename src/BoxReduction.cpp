#include "BoxReduction.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace multiviewer
{

namespace
{

constexpr int kChannels = 4;

// The window of input pixels that output pixel i of `count` averages: centred where the pixel
// lies in the input, an even number of pixels wide (the smallest even number not below the
// reduction), so that detail at the finest an input can hold, pixels alternating, cancels out
// whatever the ratio instead of leaving a beat pattern.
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

}  // namespace

void BoxReduceBgra(const uint8_t* source, int sourceStep, int sourceWidth, int sourceHeight, uint8_t* destination,
                   int destinationStep, int width, int height, std::vector<uint32_t>& sums)
{
    const int rowBytes = sourceWidth * kChannels;
    const Window rows = WindowFor(height, sourceHeight), columns = WindowFor(width, sourceWidth);
    // The window rows' sums per input byte, then the first input column of each output pixel.
    sums.resize(static_cast<size_t>(rowBytes) + static_cast<size_t>(width));
    uint32_t* const columnSums = sums.data();
    uint32_t* const firstColumns = sums.data() + rowBytes;
    for (int x = 0; x < width; ++x)
        firstColumns[x] = static_cast<uint32_t>(columns.Start(x, width, sourceWidth));
    const float reciprocal = 1.0f / static_cast<float>(rows.width * columns.width);
    for (int y = 0; y < height; ++y)
    {
        const int firstRow = rows.Start(y, height, sourceHeight);
        std::fill(columnSums, columnSums + rowBytes, 0u);
        for (int row = firstRow; row < firstRow + rows.width; ++row)
        {
            const uint8_t* in = source + static_cast<ptrdiff_t>(row) * sourceStep;
            for (int i = 0; i < rowBytes; ++i)
                columnSums[i] += in[i];
        }
        uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destinationStep;
        for (int x = 0; x < width; ++x)
        {
            const uint32_t* sum = columnSums + static_cast<size_t>(firstColumns[x]) * kChannels;
            for (int channel = 0; channel < kChannels; ++channel)
            {
                uint32_t total = 0;
                for (int i = 0; i < columns.width; ++i)
                    total += sum[i * kChannels + channel];
                out[x * kChannels + channel] =
                    static_cast<uint8_t>(std::min(255.0f, static_cast<float>(total) * reciprocal + 0.5f));
            }
        }
    }
}

}  // namespace multiviewer
