/*
 * Resizes one cell's packed 4:2:2 image with the image library and keeps its work buffer across
 * calls. Each call asks how many bytes a resize of the whole source needs and reallocates only
 * when that number changes. It then runs the routine that matches the source byte order.
 */
#include "CellResizer.h"

#include <easylogging++.h>
#include <ipp.h>

namespace multiviewer
{

CCellResizer::~CCellResizer()
{
    ippsFree(m_buffer);
}

int CCellResizer::Resize(int interpolation, const uint8_t* source, PixelOrder order, IppiSize sourceSize,
                         int sourceStep, uint8_t* destination, IppiSize destinationSize, int destinationStep)
{
    const IppiRect sourceRect{0, 0, sourceSize.width, sourceSize.height};
    int size = 0;
    const IppStatus query = ippiResizeYCbCr422GetBufSize(sourceRect, destinationSize, interpolation, &size);
    // Only negative statuses stop the resize here; zero and positive warning statuses let it go
    // on.
    if (query < ippStsNoErr)
        return query;
    if (!m_buffer || m_size != size)
    {
        LOG(DEBUG) << "RECREATING BUFFER: " << size;
        ippsFree(m_buffer);
        m_buffer = ippsMalloc_8u(size);
        m_size = m_buffer ? size : 0;
        if (!m_buffer)
            return ippStsNoMemErr;
    }
    const auto resize = order == PixelOrder::CbYCr ? ippiResizeCbYCr422ToYCbCr422_8u_C2R : ippiResizeYCbCr422_8u_C2R;
    return resize(source, sourceSize, sourceStep, sourceRect, destination, destinationStep, destinationSize,
                  interpolation, m_buffer);
}

}  // namespace multiviewer
