#include "PreviewConversion.h"

#include <cstddef>

#include <ipp.h>

namespace multiviewer
{

void CPreviewConverter::Convert(const AVPicture& picture, int width, int height, uint8_t* bgra)
{
    const int rowBytes = width * 2;
    m_row.resize(static_cast<std::size_t>(rowBytes));
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* source = picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0];
        ippiCbYCr422ToYCbCr422_8u_C2R(source, rowBytes, m_row.data(), rowBytes, IppiSize{width, 1});
        ippiCbYCr422ToBGR_8u_C2C4R(m_row.data(), rowBytes, bgra + static_cast<std::ptrdiff_t>(y) * width * 4, width * 4,
                                   IppiSize{width, 1}, 255);
    }
}

}  // namespace multiviewer
