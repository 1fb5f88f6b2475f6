#include "PreviewConversion.h"

#include <ipp.h>

#include <algorithm>

namespace multiviewer
{

void CPreviewConverter::Convert(const AVPicture& picture, int width, int height, uint8_t* bgra)
{
    ippiYCbCr422ToBGR_8u_C2C4R(picture.data[0], picture.linesize[0], bgra, width * 4, IppiSize{width, height}, 255);
}

void CPreviewConverter::Convert(const AVPicture& picture, int width, int height, int toWidth, int toHeight,
                                uint8_t* bgra)
{
    if (toWidth >= width && toHeight >= height)
    {
        Convert(picture, width, height, bgra);
        return;
    }
    // Converted first, then shrunk: the preview is the mean of the colours shown at full size,
    // also where single pixels' colours lie outside what the display shows and are clipped.
    m_converted.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    Convert(picture, width, height, m_converted.data());
    m_reducer.Reduce(m_converted.data(), width * 4, width, height, bgra, toWidth * 4, toWidth, toHeight);
}

void CPreviewConverter::PreviewSize(int width, int height, int shownWidth, int shownHeight, int& toWidth,
                                    int& toHeight)
{
    toWidth = width;
    toHeight = height;
    if (shownWidth < 1 || shownHeight < 1)
        return;
    toWidth = std::min(width, std::max(2, (shownWidth + 1) & ~1));
    toHeight = std::min(height, shownHeight);
}

}  // namespace multiviewer
