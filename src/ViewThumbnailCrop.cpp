/*
 * Keeps a table of thumbnail crops, each a texture matrix built from a row of pixel margins and
 * keyed by window class, layout class and resolution band. A lookup folds a multiview's layout and
 * resolution preset into the same key and finds its crop or none.
 */
#include "ViewThumbnailCrop.h"

namespace multiviewer
{

namespace
{

// 1 for the 720p presets, 2 for 1080p, 3 for 2160p, 0 for anything else.
uint32_t ResolutionBand(int resolutionPreset)
{
    if (resolutionPreset >= 0 && resolutionPreset <= 23)
        return static_cast<uint32_t>(resolutionPreset / 8 + 1);
    return 0;
}

// The two-plus-eight layout is trimmed like the 4 x 4 grid it is drawn on.
uint32_t LayoutClass(int layout)
{
    if (layout == 1)
        return 4;
    if (layout >= 2 && layout <= 4)
        return static_cast<uint32_t>(layout);
    // Layouts outside 1 to 4 get class 0, which no row has.
    return 0;
}

struct CropRow
{
    int WindowClass;
    int Band;
    int LayoutClass;
    int Left, Top, Right, Bottom, Width, Height;
};

constexpr CropRow kCropRows[] = {
    {2, 3, 4, 4, 15, 10, 8, 3840, 2160}, {2, 3, 3, 0, 7, 0, 7, 3840, 2160}, {2, 3, 2, 6, 6, 0, 0, 3840, 2160},
    {2, 2, 4, 4, 3, 0, 0, 1920, 1080},   {2, 2, 3, 0, 5, 0, 5, 1920, 1080}, {2, 2, 2, 5, 3, 0, 0, 1920, 1080},
    {3, 3, 4, 4, 12, 2, 2, 3840, 2160},  {3, 3, 3, 0, 4, 0, 4, 3840, 2160}, {3, 3, 2, 2, 3, 0, 0, 3840, 2160},
    {2, 1, 4, 0, 1, 0, 0, 1280, 720},    {2, 1, 3, 0, 1, 0, 0, 1280, 720},  {2, 1, 2, 0, 1, 0, 0, 1280, 720},
};

uint32_t Key(uint32_t windowClass, uint32_t layoutClass, uint32_t band)
{
    // For example, window class 2, layout class 4 and band 2 give 2 + 1024 + 131072 = 132098.
    // Every part in the table stays below 256, so its rows' keys are distinct.
    return windowClass + 256u * layoutClass + 65536u * band;
}

std::unordered_map<uint32_t, Rml::Matrix4f> BuildTable()
{
    std::unordered_map<uint32_t, Rml::Matrix4f> table;
    for (const CropRow& row : kCropRows)
    {
        // If two rows ever shared a key, emplace would keep the first.
        table.emplace(Key(static_cast<uint32_t>(row.WindowClass), static_cast<uint32_t>(row.LayoutClass),
                          static_cast<uint32_t>(row.Band)),
                      MakeCropMatrix(row.Left, row.Top, row.Right, row.Bottom, row.Width, row.Height));
    }
    return table;
}

// Built before the program's entry point, so the GUI thread never builds it mid-turn.
const std::unordered_map<uint32_t, Rml::Matrix4f> kTable = BuildTable();

}  // namespace

Rml::Matrix4f MakeCropMatrix(int left, int top, int right, int bottom, int width, int height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // For example, width 100 with left 2 and right 3 gives sx = 95 / 100 = 0.95.
    const float sx = (w - static_cast<float>(left) - static_cast<float>(right)) / w;
    const float sy = (h - static_cast<float>(top) - static_cast<float>(bottom)) / h;
    return Rml::Matrix4f::FromScale(sx, sy, 1.0f) *
           Rml::Matrix4f::FromTranslation(static_cast<float>(left) / w, static_cast<float>(top) / h, 0.0f);
}

uint32_t ThumbnailCropKey(int windowClass, int layout, int resolutionPreset)
{
    return Key(static_cast<uint32_t>(windowClass), LayoutClass(layout), ResolutionBand(resolutionPreset));
}

const std::unordered_map<uint32_t, Rml::Matrix4f>& ThumbnailCropTable()
{
    return kTable;
}

std::optional<Rml::Matrix4f> FindThumbnailCrop(int windowClass, int layout, int resolutionPreset)
{
    const auto found = kTable.find(ThumbnailCropKey(windowClass, layout, resolutionPreset));
    if (found == kTable.end())
        return std::nullopt;
    return found->second;
}

}  // namespace multiviewer
