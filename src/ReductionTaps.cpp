#include "ReductionTaps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace multiviewer
{

namespace
{

// The cubic's weights add up to this; with 8-bit pixels a sum over a row's taps of a column's
// sums stays far inside 64 bits, and each weight is exact to a part in 16384.
constexpr int32_t kCubicTotal = 1 << 14;

ReductionTaps BoxTaps(int count, int inputCount)
{
    const int evenWidth = 2 * static_cast<int>(std::ceil(static_cast<double>(inputCount) / count / 2.0));
    const int width = std::min(std::max(evenWidth, 2), inputCount);
    ReductionTaps taps{width, width, std::vector<int>(static_cast<size_t>(count)),
                       std::vector<int32_t>(static_cast<size_t>(count) * static_cast<size_t>(width), 1)};
    for (int i = 0; i < count; ++i)
    {
        const double centre = (i + 0.5) * inputCount / count;
        taps.first[static_cast<size_t>(i)] =
            std::clamp(static_cast<int>(std::lround(centre - width / 2.0)), 0, inputCount - width);
    }
    return taps;
}

// Keys' cubic convolution kernel with a = -0.5 (Catmull-Rom): 1 at 0, 0 at the other whole
// numbers, nothing past 2.
double CatmullRom(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return (1.5 * x - 2.5) * x * x + 1.0;
    if (x < 2.0)
        return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
    return 0.0;
}

// One output pixel's integer weights over input pixels from `first` on.
struct PixelTaps
{
    int first = 0;
    std::vector<int32_t> weights;
};

PixelTaps CubicPixelTaps(int i, int count, int inputCount)
{
    const double scale = std::max(static_cast<double>(inputCount) / count, 1.0);
    const double centre = (i + 0.5) * inputCount / count;
    // Input pixels whose centres lie within the stretched kernel; those past an edge count as
    // the edge pixel.
    const int low = static_cast<int>(std::ceil(centre - 2.0 * scale - 0.5));
    const int high = static_cast<int>(std::floor(centre + 2.0 * scale - 0.5));
    const int first = std::clamp(low, 0, inputCount - 1), last = std::clamp(high, 0, inputCount - 1);
    std::vector<double> weights(static_cast<size_t>(last - first + 1), 0.0);
    double sum = 0.0;
    for (int k = low; k <= high; ++k)
    {
        const double weight = CatmullRom((k + 0.5 - centre) / scale);
        weights[static_cast<size_t>(std::clamp(k, first, last) - first)] += weight;
        sum += weight;
    }
    // Rounded to integers that add up exactly, so that one colour stays that colour.
    PixelTaps taps{first, std::vector<int32_t>(weights.size())};
    int32_t rounded = 0;
    for (size_t k = 0; k < weights.size(); ++k)
        rounded += taps.weights[k] = static_cast<int32_t>(std::lround(weights[k] / sum * kCubicTotal));
    *std::max_element(taps.weights.begin(), taps.weights.end()) += kCubicTotal - rounded;
    // Taps that weigh nothing cost as much as the others: left out at both ends.
    while (taps.weights.back() == 0)
        taps.weights.pop_back();
    const auto leading = std::find_if(taps.weights.begin(), taps.weights.end(), [](int32_t w) { return w != 0; });
    taps.first += static_cast<int>(leading - taps.weights.begin());
    taps.weights.erase(taps.weights.begin(), leading);
    return taps;
}

ReductionTaps CubicTaps(int count, int inputCount)
{
    std::vector<PixelTaps> pixels;
    pixels.reserve(static_cast<size_t>(count));
    int width = 1;
    for (int i = 0; i < count; ++i)
    {
        pixels.push_back(CubicPixelTaps(i, count, inputCount));
        width = std::max(width, static_cast<int>(pixels.back().weights.size()));
    }
    // The same number of taps for every pixel, each pixel's own weights in place among them.
    ReductionTaps taps{width, kCubicTotal, std::vector<int>(static_cast<size_t>(count)),
                       std::vector<int32_t>(static_cast<size_t>(count) * static_cast<size_t>(width), 0)};
    for (int i = 0; i < count; ++i)
    {
        const PixelTaps& pixel = pixels[static_cast<size_t>(i)];
        const int first = std::min(pixel.first, inputCount - width);
        taps.first[static_cast<size_t>(i)] = first;
        std::copy(pixel.weights.begin(), pixel.weights.end(),
                  taps.weights.begin() + static_cast<ptrdiff_t>(i) * width + (pixel.first - first));
    }
    return taps;
}

}  // namespace

ReductionTaps ReductionTapsFor(int count, int inputCount)
{
    return inputCount >= 2 * count ? BoxTaps(count, inputCount) : CubicTaps(count, inputCount);
}

}  // namespace multiviewer
