#include "PreviewConversion.h"

#include <ipp.h>

namespace multiviewer
{

void CPreviewConverter::Convert(const AVPicture& picture, int width, int height, uint8_t* bgra)
{
    ippiYCbCr422ToBGR_8u_C2C4R(picture.data[0], picture.linesize[0], bgra, width * 4, IppiSize{width, height}, 255);
}

}  // namespace multiviewer
