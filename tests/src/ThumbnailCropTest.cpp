// The thumbnail crops: which window, output resolution and layout get one, and the texture
// matrix that trims the margins.
#include <gtest/gtest.h>

#include <cstdint>

#include "ViewThumbnailCrop.h"

namespace multiviewer
{
namespace
{

// Output resolution presets: the first of each band.
constexpr int k720p = 0;
constexpr int k1080p = 8;
constexpr int k2160p = 16;

TEST(ThumbnailCrop, EveryRowIsFoundByWindowLayoutAndResolution)
{
    struct Row
    {
        int windowClass;
        int resolution;
        int layout;
        uint32_t key;
    };
    // Layout 1 (two plus eight) is cropped as the 4 x 4 grid.
    const Row rows[] = {
        {2, k2160p, 4, 197634}, {2, k2160p, 3, 197378}, {2, k2160p, 2, 197122}, {2, k1080p, 1, 132098},
        {2, k1080p, 3, 131842}, {2, k1080p, 2, 131586}, {3, k2160p + 7, 4, 197635}, {3, k2160p, 3, 197379},
        {3, k2160p, 2, 197123}, {2, k720p, 4, 66562},   {2, k720p + 7, 3, 66306},   {2, k720p, 2, 66050},
    };
    EXPECT_EQ(ThumbnailCropTable().size(), std::size(rows));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(ThumbnailCropKey(row.windowClass, row.layout, row.resolution), row.key);
        EXPECT_TRUE(FindThumbnailCrop(row.windowClass, row.layout, row.resolution).has_value());
    }
}

TEST(ThumbnailCrop, OtherCombinationsShowThePictureWhole)
{
    struct Miss
    {
        const char* what;
        int windowClass;
        int layout;
        int resolution;
    };
    const Miss misses[] = {
        {"a window of another size", 0, 3, k1080p},
        {"a 4K window with 1080p output", 3, 3, k1080p},
        {"a single full tile", 2, 5, k1080p},
        {"an empty slot", 2, 0, k1080p},
        {"a resolution outside the presets", 2, 3, 24},
        {"a negative resolution", 2, 3, -1},
    };
    for (const Miss& miss : misses)
    {
        SCOPED_TRACE(miss.what);
        EXPECT_FALSE(FindThumbnailCrop(miss.windowClass, miss.layout, miss.resolution).has_value());
    }
}

TEST(ThumbnailCrop, MatrixScalesThenShiftsByTheMargins)
{
    const Rml::Matrix4f crop = MakeCropMatrix(0, 5, 0, 5, 1920, 1080);
    const float* m = crop.data();
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[5], 0.9907407f);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
    EXPECT_FLOAT_EQ(m[12], 0.0f);
    EXPECT_NEAR(m[13], 0.0045868f, 1e-7f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11, 14})
        EXPECT_EQ(m[i], 0.0f) << i;

    // Corners of the texture land inside the margins on both axes.
    Rml::Matrix4f sides = MakeCropMatrix(4, 15, 10, 8, 3840, 2160);
    float u = 0.0f;
    float v = 0.0f;
    sides.TransformPoint(u, v);
    EXPECT_NEAR(u, 4.0f / 3840.0f * (3826.0f / 3840.0f), 1e-7f);
    EXPECT_NEAR(v, 15.0f / 2160.0f * (2137.0f / 2160.0f), 1e-7f);
    u = 1.0f;
    v = 1.0f;
    sides.TransformPoint(u, v);
    EXPECT_NEAR(u, 3826.0f / 3840.0f * (1.0f + 4.0f / 3840.0f), 1e-6f);
    EXPECT_NEAR(v, 2137.0f / 2160.0f * (1.0f + 15.0f / 2160.0f), 1e-6f);

    // The 1080p 3 x 3 row is the same matrix.
    EXPECT_EQ(*FindThumbnailCrop(2, 3, k1080p), crop);
}

}  // namespace
}  // namespace multiviewer
