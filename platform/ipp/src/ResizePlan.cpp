// Sample positions map sample centres onto each other: source position = (d + 0.5) * source /
// destination - 0.5, in 1/256 of a sample; positions beyond the edges take the edge sample.
// Luma is resampled on the luma grid and chroma on the grid of pixel pairs.
#include "ResizePlan.h"

#include "ippi.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace ipp_detail
{

namespace
{

constexpr int kFractionBits = 8;
constexpr int kOne = 1 << kFractionBits;
constexpr std::int64_t kAlignment = 64;
constexpr int kSmallestWideBlock = 8;
constexpr int kWideBlockSizes[] = {32, 16, kSmallestWideBlock};
constexpr std::uint64_t kBuiltMark = 0x52534A5A504C414EULL;

std::int64_t Aligned(std::int64_t bytes)
{
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

// What the tables were built for.
struct PlanKey
{
    std::uint64_t mark;
    std::int32_t srcWidth, srcHeight, dstWidth, dstHeight, interpolation;
    SourceOrder order;
    std::int32_t wideAvailable;
    bool operator==(const PlanKey&) const = default;
};

// The start of a work buffer with tables; written last, so it stands only before complete tables.
struct PlanHeader
{
    PlanKey key;
    std::int32_t blockBytes;  // chosen for the wide kernel, 0 for none
};

// Byte offsets of the parts of the work buffer.
struct Layout
{
    std::int64_t first, second, weight, rows, blendedRow, windowOffset, pairIndex, weightPairs, total;
};

Layout LayoutFor(int srcWidth, int dstWidth, int dstHeight)
{
    const std::int64_t dstBytes = 2LL * dstWidth;
    const std::int64_t maxBlocks = (dstBytes + kSmallestWideBlock - 1) / kSmallestWideBlock;
    Layout layout{};
    layout.first = Aligned(sizeof(PlanHeader));
    layout.second = layout.first + Aligned(dstBytes * sizeof(std::int32_t));
    layout.weight = layout.second + Aligned(dstBytes * sizeof(std::int32_t));
    layout.rows = layout.weight + Aligned(dstBytes * sizeof(std::uint16_t));
    layout.blendedRow = layout.rows + Aligned(dstHeight * static_cast<std::int64_t>(sizeof(SamplePosition)));
    layout.windowOffset = layout.blendedRow + Aligned(2LL * srcWidth * sizeof(std::uint16_t));
    layout.pairIndex = layout.windowOffset + Aligned(maxBlocks * sizeof(std::int32_t));
    layout.weightPairs = layout.pairIndex + maxBlocks * kWideIndexBytes;
    layout.total = layout.weightPairs + maxBlocks * kWideIndexBytes;
    return layout;
}

// Position of destination sample d of dstCount on a grid of srcCount source samples.
SamplePosition Position(int d, int srcCount, int dstCount, int interpolation)
{
    const std::int64_t scaled = (2LL * d + 1) * srcCount * (kOne / 2) / dstCount - kOne / 2;
    if (interpolation == IPPI_INTER_NN)
    {
        const int nearest =
            static_cast<int>(std::clamp<std::int64_t>((scaled + kOne / 2) >> kFractionBits, 0, srcCount - 1));
        return {nearest, nearest, 0};
    }
    const std::int64_t clamped = std::clamp<std::int64_t>(scaled, 0, static_cast<std::int64_t>(srcCount - 1) * kOne);
    const int first = static_cast<int>(clamped >> kFractionBits);
    return {first, std::min(first + 1, srcCount - 1), static_cast<int>(clamped & (kOne - 1))};
}

// The per-byte tables: even destination bytes are luma on the pixel grid, odd bytes chroma on
// the pair grid (Cb at 4k + 1, Cr at 4k + 3 of a YCbCr row).
void BuildColumnTables(int srcWidth, int dstWidth, int interpolation, SourceOrder order, std::int32_t* first,
                       std::int32_t* second, std::uint16_t* weight)
{
    const int lumaByte = order == SourceOrder::YCbCr ? 0 : 1;
    const int cbByte = order == SourceOrder::YCbCr ? 1 : 0;
    for (int x = 0; x < dstWidth; ++x)
    {
        const SamplePosition luma = Position(x, srcWidth, dstWidth, interpolation);
        first[2 * x] = 2 * luma.first + lumaByte;
        second[2 * x] = 2 * luma.second + lumaByte;
        weight[2 * x] = static_cast<std::uint16_t>(luma.weight);
        const SamplePosition chroma = Position(x / 2, srcWidth / 2, dstWidth / 2, interpolation);
        const int component = cbByte + (x % 2 == 0 ? 0 : 2);
        first[2 * x + 1] = 4 * chroma.first + component;
        second[2 * x + 1] = 4 * chroma.second + component;
        weight[2 * x + 1] = static_cast<std::uint16_t>(chroma.weight);
    }
}

// The source window of each block of blockBytes destination bytes: it starts at the block's
// lowest first offset, moved left where it would run past the row's end. False when some block
// needs more than one window.
bool PlaceWindows(const std::int32_t* first, const std::int32_t* second, std::size_t dstBytes, int srcRowBytes,
                  int blockBytes, std::int32_t* windowOffset)
{
    const std::size_t blocks = (dstBytes + blockBytes - 1) / blockBytes;
    for (std::size_t b = 0; b < blocks; ++b)
    {
        const std::size_t start = b * blockBytes;
        const std::size_t end = std::min(dstBytes, start + blockBytes);
        const std::int32_t lowest = *std::min_element(first + start, first + end);
        const std::int32_t highest = *std::max_element(second + start, second + end);
        windowOffset[b] = std::min(lowest, srcRowBytes - kWideWindowBytes);
        if (highest - windowOffset[b] >= kWideWindowBytes)
            return false;
    }
    return true;
}

// The block size of the wide kernel's plan, with its windows placed; 0 when it cannot do it.
int PlaceWideBlocks(const std::int32_t* first, const std::int32_t* second, std::size_t dstBytes, int srcRowBytes,
                    std::int32_t* windowOffset)
{
    if (srcRowBytes < kWideWindowBytes)
        return 0;
    const int* found = std::find_if(std::begin(kWideBlockSizes), std::end(kWideBlockSizes), [&](int blockBytes) {
        return PlaceWindows(first, second, dstBytes, srcRowBytes, blockBytes, windowOffset);
    });
    return found == std::end(kWideBlockSizes) ? 0 : *found;
}

void FillWideTables(const std::int32_t* first, const std::int32_t* second, const std::uint16_t* weight,
                    std::size_t dstBytes, int blockBytes, const std::int32_t* windowOffset, Ipp8u* pairIndex,
                    Ipp8u* weightPairs)
{
    const std::size_t blocks = (dstBytes + blockBytes - 1) / blockBytes;
    std::memset(pairIndex, 0, blocks * kWideIndexBytes);
    std::memset(weightPairs, 0, blocks * kWideIndexBytes);
    for (std::size_t i = 0; i < dstBytes; ++i)
    {
        const std::size_t block = i / blockBytes;
        const std::size_t at = block * kWideIndexBytes + 2 * (i % blockBytes);
        // The whole weight on the first sample, 256, is 255 on it and 1 on it again.
        const bool firstOnly = weight[i] == 0;
        pairIndex[at] = static_cast<Ipp8u>(first[i] - windowOffset[block]);
        pairIndex[at + 1] = static_cast<Ipp8u>((firstOnly ? first[i] : second[i]) - windowOffset[block]);
        weightPairs[at] = static_cast<Ipp8u>(firstOnly ? kOne - 1 : kOne - weight[i]);
        weightPairs[at + 1] = static_cast<Ipp8u>(firstOnly ? 1 : weight[i]);
    }
}

bool Within(std::int64_t value, std::int64_t lowest, std::int64_t highest)
{
    return value >= lowest && value <= highest;
}

// Whether tables found in the buffer keep every access inside the source row, the source
// region and the arithmetic's range, whatever the caller did with the buffer meanwhile.
bool TablesAreSafe(const ResizePlan& plan, const PlanKey& key, int blockBytes)
{
    const std::int64_t srcRowBytes = 2LL * key.srcWidth;
    const std::size_t dstBytes = 2 * static_cast<std::size_t>(key.dstWidth);
    for (std::size_t i = 0; i < dstBytes; ++i)
        if (!Within(plan.first[i], 0, srcRowBytes - 1) || !Within(plan.second[i], 0, srcRowBytes - 1) ||
            plan.weight[i] >= kOne)
            return false;
    for (int y = 0; y < key.dstHeight; ++y)
        if (!Within(plan.rows[y].first, 0, key.srcHeight - 1) || !Within(plan.rows[y].second, 0, key.srcHeight - 1) ||
            !Within(plan.rows[y].weight, 0, kOne - 1))
            return false;
    if (blockBytes == 0)
        return true;
    if (std::find(std::begin(kWideBlockSizes), std::end(kWideBlockSizes), blockBytes) == std::end(kWideBlockSizes))
        return false;
    const std::size_t blocks = (dstBytes + blockBytes - 1) / blockBytes;
    return std::all_of(plan.wide.windowOffset, plan.wide.windowOffset + blocks,
                       [&](std::int32_t offset) { return Within(offset, 0, srcRowBytes - kWideWindowBytes); });
}

}  // namespace

std::int64_t ResizeBufferSize(int srcWidth, int dstWidth, int dstHeight)
{
    const std::int64_t total = LayoutFor(srcWidth, dstWidth, dstHeight).total;
    return total > INT_MAX ? -1 : total;
}

ResizePlan PrepareResizePlan(IppiSize srcRoiSize, IppiSize dstRoiSize, int interpolation, SourceOrder order,
                             Ipp8u* buffer)
{
    const Layout layout = LayoutFor(srcRoiSize.width, dstRoiSize.width, dstRoiSize.height);
    auto* first = reinterpret_cast<std::int32_t*>(buffer + layout.first);
    auto* second = reinterpret_cast<std::int32_t*>(buffer + layout.second);
    auto* weight = reinterpret_cast<std::uint16_t*>(buffer + layout.weight);
    auto* rows = reinterpret_cast<SamplePosition*>(buffer + layout.rows);
    auto* windowOffset = reinterpret_cast<std::int32_t*>(buffer + layout.windowOffset);
    auto* pairIndex = buffer + layout.pairIndex;
    auto* weightPairs = buffer + layout.weightPairs;

    const bool linear = interpolation == IPPI_INTER_LINEAR;
    const PlanKey wanted{kBuiltMark,
                         srcRoiSize.width,
                         srcRoiSize.height,
                         dstRoiSize.width,
                         dstRoiSize.height,
                         interpolation,
                         order,
                         linear && WideResizeAvailable()};
    const auto planWith = [&](int blockBytes) {
        ResizePlan plan{first, second, weight, rows, reinterpret_cast<std::uint16_t*>(buffer + layout.blendedRow), {}};
        if (blockBytes != 0)
            plan.wide = {blockBytes, windowOffset, pairIndex, weightPairs};
        return plan;
    };
    PlanHeader header;
    std::memcpy(&header, buffer, sizeof header);
    if (header.key == wanted && TablesAreSafe(planWith(header.blockBytes), wanted, header.blockBytes))
        return planWith(header.blockBytes);

    std::memset(buffer, 0, sizeof header);
    const std::size_t dstBytes = 2 * static_cast<std::size_t>(dstRoiSize.width);
    const int srcRowBytes = 2 * srcRoiSize.width;
    BuildColumnTables(srcRoiSize.width, dstRoiSize.width, interpolation, order, first, second, weight);
    for (int y = 0; y < dstRoiSize.height; ++y)
        rows[y] = Position(y, srcRoiSize.height, dstRoiSize.height, interpolation);
    header.key = wanted;
    header.blockBytes = wanted.wideAvailable ? PlaceWideBlocks(first, second, dstBytes, srcRowBytes, windowOffset) : 0;
    if (header.blockBytes != 0)
        FillWideTables(first, second, weight, dstBytes, header.blockBytes, windowOffset, pairIndex, weightPairs);
    std::memcpy(buffer, &header, sizeof header);
    return planWith(header.blockBytes);
}

}  // namespace ipp_detail
