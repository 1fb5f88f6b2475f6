#pragma once

#include <cstdint>

#include "AvPicture.h"

namespace multiviewer
{

// Turns composed pictures (packed 4:2:2, Y0 Cb Y1 Cr) into B, G, R, 255 images with ITU-R
// BT.601 video-range luma, in one pass over the picture.
class CPreviewConverter
{
public:
    // width must be even.
    void Convert(const AVPicture& picture, int width, int height, uint8_t* bgra);
};

}  // namespace multiviewer
