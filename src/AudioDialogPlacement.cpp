#include "AudioDialogPlacement.h"

#include <algorithm>
#include <vector>

namespace multiviewer
{
namespace
{

constexpr int kReferenceWidth = 1920;
constexpr int kReferenceHeight = 1080;
constexpr int kRightLimit = 1905;
constexpr int kAboveCellBottom = 45;
constexpr int kArrowLeft = 10;

AudioDialogPlacement Place(const Rectangle& cell, int width, int offset)
{
    const int excess = std::max(cell.x1 + offset + width - kRightLimit, 0);
    return {width, cell.x1 + offset - excess, cell.y2 - kAboveCellBottom, excess + kArrowLeft};
}

}  // namespace

Rectangle ReferenceCell(int layoutType, int cell)
{
    const VevizerorLayout layout(kReferenceWidth, kReferenceHeight, layoutType);
    const std::vector<Rectangle>& tiles = layout.GetTiles();
    return cell >= 0 && static_cast<size_t>(cell) < tiles.size() ? tiles[cell] : Rectangle{};
}

AudioDialogPlacement MixerPlacement(const Rectangle& cell, int channelCount)
{
    const int columns = std::clamp(channelCount, 8, kMaxMixerColumns);
    return Place(cell, columns * 22 + 63, 15);
}

AudioDialogPlacement AudioSwapPlacement(const Rectangle& cell)
{
    return Place(cell, 800, 39);
}

}  // namespace multiviewer
