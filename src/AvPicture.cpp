/*
 * Maps the program's pixel format codes to FFmpeg's and allocates, frees and sizes packed pictures
 * through libavutil's image functions with alignment 1; a code without an FFmpeg match makes
 * allocation and sizing return EINVAL.
 */
#include "AvPicture.h"

#include <cstring>

extern "C"
{
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

namespace multiviewer
{
namespace
{

// Codes without a case here, PixelFormatYuyv422 among them, give AV_PIX_FMT_NONE.
AVPixelFormat ToAvPixelFormat(int pixelFormat)
{
    switch (pixelFormat)
    {
    case PixelFormatYuv420p:
        return AV_PIX_FMT_YUV420P;
    case PixelFormatUyvy422:
        return AV_PIX_FMT_UYVY422;
    case PixelFormatNv12:
        return AV_PIX_FMT_NV12;
    case PixelFormatRgba:
        return AV_PIX_FMT_RGBA;
    default:
        return AV_PIX_FMT_NONE;
    }
}

}  // namespace

int avpicture_alloc(AVPicture* picture, int pixelFormat, int width, int height)
{
    // Zeroed first so that an unknown format returns with every pointer and line size zero.
    std::memset(picture, 0, sizeof(*picture));
    const AVPixelFormat format = ToAvPixelFormat(pixelFormat);
    if (format == AV_PIX_FMT_NONE)
    {
        return AVERROR(EINVAL);
    }
    const int result = av_image_alloc(picture->data, picture->linesize, width, height, format, 1);
    if (result < 0)
    {
        // Cleared again so that a failed allocation leaves the picture zeroed, like the early
        // return.
        std::memset(picture, 0, sizeof(*picture));
        return result;
    }
    return 0;
}

void avpicture_free(AVPicture* picture)
{
    // All planes share the buffer at data[0], so freeing it frees them all; the other plane
    // pointers keep their old values.
    av_freep(&picture->data[0]);
}

int avpicture_get_size(int pixelFormat, int width, int height)
{
    const AVPixelFormat format = ToAvPixelFormat(pixelFormat);
    if (format == AV_PIX_FMT_NONE)
    {
        return AVERROR(EINVAL);
    }
    return av_image_get_buffer_size(format, width, height, 1);
}

}  // namespace multiviewer
