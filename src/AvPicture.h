#pragma once

#include <cstdint>

namespace multiviewer
{

// Pixel formats of packed pictures, numbered as the codes that pictures and senders pass
// around (the numbering of FFmpeg's pixel format list before its reordering; today's
// AVPixelFormat values differ).
enum PixelFormatCode : int
{
    PixelFormatYuv420p = 0,
    PixelFormatYuyv422 = 1,  // packed 4:2:2 in Y0 Cb Y1 Cr order, as the CPU compositor draws
    PixelFormatUyvy422 = 17,
    PixelFormatNv12 = 25,
    PixelFormatRgba = 28,
};

// A picture whose planes live in one buffer: data[0] is the first plane and linesize[0] its
// row length in bytes. Rows are packed without padding (alignment 1), so an RGBA picture's
// line size is exactly width x 4.
struct AVPicture
{
    std::uint8_t* data[4];
    int linesize[4];
};

// Allocates the planes of a picture of the given format and size. Returns 0, or a negative
// error code with every pointer and line size zero (unknown format, bad size, no memory).
int avpicture_alloc(AVPicture* picture, int pixelFormat, int width, int height);

// Frees the planes of a picture from avpicture_alloc and sets its first pointer to null.
void avpicture_free(AVPicture* picture);

// Bytes of a picture of the given format and size, or a negative error code.
int avpicture_get_size(int pixelFormat, int width, int height);

}  // namespace multiviewer
