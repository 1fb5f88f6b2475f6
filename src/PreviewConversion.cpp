#include "PreviewConversion.h"

#include <ipp.h>

#include <algorithm>

#include "BoxReduction422.h"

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
    m_shrunk.resize(static_cast<size_t>(toWidth) * static_cast<size_t>(toHeight) * 2);
    BoxReduceYCbCr422(picture.data[0], picture.linesize[0], width, height, m_shrunk.data(), toWidth * 2, toWidth,
                      toHeight, m_sums);
    ippiYCbCr422ToBGR_8u_C2C4R(m_shrunk.data(), toWidth * 2, bgra, toWidth * 4, IppiSize{toWidth, toHeight}, 255);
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
