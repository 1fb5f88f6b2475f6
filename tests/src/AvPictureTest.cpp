/*
 * Checks the legacy picture calls for each accepted format code: the size query, allocation, the
 * first plane's line size, writes at both ends of the buffer, and free, which must null the data
 * pointer. Unknown codes and negative sizes must fail and leave the picture empty.
 */
#include <gtest/gtest.h>

#include "AvPicture.h"

namespace multiviewer
{
namespace
{

TEST(AvPicture, AllocatesPackedPicturesOfTheLegacyFormatCodes)
{
    struct Case
    {
        int format, width, height, lineSize, size;
    };
    // Line sizes are the first plane's bytes per row: 1920 × 2 = 3840 for UYVY and 11 × 4 = 44 for
    // RGBA. The two 12-bit formats use one byte per luma sample, so 16, and 16 × 8 × 3 / 2 = 192
    // bytes in all.
    const Case cases[] = {
        {PixelFormatUyvy422, 1920, 1080, 3840, 1920 * 1080 * 2},
        {PixelFormatRgba, 11, 7, 44, 11 * 7 * 4},
        {PixelFormatYuv420p, 16, 8, 16, 16 * 8 * 3 / 2},
        {PixelFormatNv12, 16, 8, 16, 16 * 8 * 3 / 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(avpicture_get_size(c.format, c.width, c.height), c.size) << c.format;
        AVPicture picture{};
        ASSERT_EQ(avpicture_alloc(&picture, c.format, c.width, c.height), 0) << c.format;
        ASSERT_NE(picture.data[0], nullptr);
        EXPECT_EQ(picture.linesize[0], c.lineSize) << c.format;
        // The whole picture is usable (AddressSanitizer checks the bounds).
        picture.data[0][0] = 1;
        // The last byte of the reported size must lie inside the allocation.
        picture.data[0][c.size - 1] = 2;
        avpicture_free(&picture);
        EXPECT_EQ(picture.data[0], nullptr);
    }
}

TEST(AvPicture, RefusesUnknownFormatsAndBadSizes)
{
    AVPicture picture{};
    // A stale line size, so the failed allocation below is seen to reset it to 0.
    picture.linesize[0] = 99;
    EXPECT_LT(avpicture_alloc(&picture, 15, 16, 8), 0);  // not a code pictures use
    EXPECT_EQ(picture.data[0], nullptr);
    EXPECT_EQ(picture.linesize[0], 0);
    EXPECT_LT(avpicture_alloc(&picture, PixelFormatRgba, -1, 8), 0);
    EXPECT_EQ(picture.data[0], nullptr);
    EXPECT_LT(avpicture_get_size(15, 16, 8), 0);
    // Free must also accept a picture whose allocations all failed.
    avpicture_free(&picture);
}

}  // namespace
}  // namespace multiviewer
