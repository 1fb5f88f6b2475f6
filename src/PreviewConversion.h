#pragma once

#include <cstdint>
#include <vector>

#include "AvPicture.h"
#include "PictureReduction.h"

namespace multiviewer
{

// Turns composed pictures (packed 4:2:2, Y0 Cb Y1 Cr) into B, G, R, 255 images with ITU-R
// BT.601 video-range luma, in one pass over the picture; then shrunk (CPictureReducer) when they
// are shown smaller than they are, so the GUI uploads and draws no more than it shows.
class CPreviewConverter
{
public:
    // width must be even.
    void Convert(const AVPicture& picture, int width, int height, uint8_t* bgra);
    // The picture as a toWidth x toHeight image (PreviewSize), shrunk after its conversion when
    // that is smaller.
    void Convert(const AVPicture& picture, int width, int height, int toWidth, int toHeight, uint8_t* bgra);

    // The size of the preview of a width x height picture shown at shownWidth x shownHeight
    // pixels: the shown size with an even width, never larger than the picture in either
    // direction; the picture's own size while nothing is shown (0 x 0).
    static void PreviewSize(int width, int height, int shownWidth, int shownHeight, int& toWidth, int& toHeight);

private:
    std::vector<uint8_t> m_converted;
    CPictureReducer m_reducer;
};

}  // namespace multiviewer
