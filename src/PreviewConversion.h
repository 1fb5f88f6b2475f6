#pragma once

#include <cstdint>
#include <vector>

#include "AvPicture.h"

namespace multiviewer
{

// Turns composed pictures (packed 4:2:2, Y0 Cb Y1 Cr) into B, G, R, 255 images with ITU-R
// BT.601 video-range luma. Each row is reordered to Cb Y0 Cr Y1 in a row buffer that stays in
// the cache and converted from there, so the picture itself is never rewritten.
class CPreviewConverter
{
public:
    // width must be even.
    void Convert(const AVPicture& picture, int width, int height, uint8_t* bgra);

private:
    std::vector<uint8_t> m_row;
};

}  // namespace multiviewer
