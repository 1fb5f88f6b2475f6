/*
 * Works out how the supported FourCC pictures lie in memory. TightStride gives the bytes in one
 * row of the first plane, or 0 for a format it does not know. PlaneLayout turns a size and stride
 * into planes with their offsets. BufferBytes gives the bytes a layout spans, and CopyPlanes
 * copies row by row between two layouts whose strides may differ.
 */
#include "VideoLayout.h"

#include <algorithm>
#include <cstring>

#include "NDIlib.h"

namespace ndi_layer
{

bool IsKnownVideoFourCC(uint32_t fourCC)
{
    // Width 2 is even and positive, so every known format gives a nonzero stride for it.
    return TightStride(fourCC, 2) != 0;
}

size_t TightStride(uint32_t fourCC, int xres)
{
    const size_t width = xres > 0 ? static_cast<size_t>(xres) : 0;
    switch (fourCC)
    {
    case NDIlib_FourCC_video_type_UYVY:
    case NDIlib_FourCC_video_type_UYVA:
        return width * 2;
    case NDIlib_FourCC_video_type_BGRA:
    case NDIlib_FourCC_video_type_BGRX:
    case NDIlib_FourCC_video_type_RGBA:
    case NDIlib_FourCC_video_type_RGBX:
        return width * 4;
    case NDIlib_FourCC_video_type_I420:
    case NDIlib_FourCC_video_type_NV12:
        return width;
    default:
        return 0;
    }
}

std::vector<Plane> PlaneLayout(uint32_t fourCC, int xres, int yres, size_t stride)
{
    if (xres < 1 || yres < 1 || xres > kMaxPictureSide || yres > kMaxPictureSide)
        return {};
    const size_t tight = TightStride(fourCC, xres);
    if (tight == 0)
        return {};
    // A stride of 0 means rows are packed tight.
    if (stride == 0)
        stride = tight;
    if (stride < tight)
        return {};
    const size_t width = static_cast<size_t>(xres), height = static_cast<size_t>(yres);
    const bool subsampled422 = fourCC == NDIlib_FourCC_video_type_UYVY || fourCC == NDIlib_FourCC_video_type_UYVA;
    const bool subsampled420 = fourCC == NDIlib_FourCC_video_type_I420 || fourCC == NDIlib_FourCC_video_type_NV12;
    // Chroma covers pixel pairs, so an odd width cannot be laid out.
    if ((subsampled422 || subsampled420) && width % 2 != 0)
        return {};
    // I420 halves the stride for its chroma planes, so the stride must be even.
    if (subsampled420 && (height % 2 != 0 || stride % 2 != 0))
        return {};

    // For I420 at 1920x1080 with stride 1920, afterFirst is 2073600. Each chroma plane is 960
    // bytes by 540 rows, and the second starts at 2073600 + 960*540 = 2592000.
    std::vector<Plane> planes{{0, tight, height, stride}};
    const size_t afterFirst = stride * height;
    switch (fourCC)
    {
    case NDIlib_FourCC_video_type_UYVA:
        // UYVA's alpha plane follows with one packed byte per pixel.
        planes.push_back({afterFirst, width, height, width});
        break;
    case NDIlib_FourCC_video_type_I420:
        planes.push_back({afterFirst, width / 2, height / 2, stride / 2});
        planes.push_back({afterFirst + stride / 2 * (height / 2), width / 2, height / 2, stride / 2});
        break;
    case NDIlib_FourCC_video_type_NV12:
        // NV12's single chroma plane has half the rows at the full stride.
        planes.push_back({afterFirst, width, height / 2, stride});
        break;
    default:
        break;
    }
    return planes;
}

size_t BufferBytes(const std::vector<Plane>& planes)
{
    if (planes.empty())
        return 0;
    const Plane& last = planes.back();
    // The last row counts only its rowBytes, not the padding after it. For UYVY 1920x1080 with
    // stride 4096: 4096*1079 + 3840 = 4423424.
    return last.offset + last.stride * (last.rows - 1) + last.rowBytes;
}

void CopyPlanes(const std::vector<Plane>& from, const uint8_t* source, const std::vector<Plane>& to,
                uint8_t* destination)
{
    for (size_t p = 0; p < from.size() && p < to.size(); ++p)
    {
        // Copies the narrower row and the fewer rows of the two, so neither layout is overrun.
        const size_t rowBytes = std::min(from[p].rowBytes, to[p].rowBytes);
        for (size_t row = 0; row < from[p].rows && row < to[p].rows; ++row)
            std::memcpy(destination + to[p].offset + row * to[p].stride, source + from[p].offset + row * from[p].stride,
                        rowBytes);
    }
}

}  // namespace ndi_layer
