#include "CellResizer.h"

#include <easylogging++.h>
#include <ipp.h>

namespace multiviewer
{

CCellResizer::~CCellResizer()
{
    ippsFree(m_buffer);
}

int CCellResizer::Resize(int interpolation, const uint8_t* source, IppiSize sourceSize, int sourceStep,
                         uint8_t* destination, IppiSize destinationSize, int destinationStep)
{
    const IppiRect sourceRect{0, 0, sourceSize.width, sourceSize.height};
    int size = 0;
    const IppStatus query = ippiResizeYCbCr422GetBufSize(sourceRect, destinationSize, interpolation, &size);
    if (query < ippStsNoErr)
        return query;
    if (!m_buffer || m_size != size) {
        LOG(DEBUG) << "RECREATING BUFFER: " << size;
        ippsFree(m_buffer);
        m_buffer = ippsMalloc_8u(size);
        m_size = m_buffer ? size : 0;
        if (!m_buffer)
            return ippStsNoMemErr;
    }
    return ippiResizeYCbCr422_8u_C2R(source, sourceSize, sourceStep, sourceRect, destination, destinationStep,
                                     destinationSize, interpolation, m_buffer);
}

}  // namespace multiviewer
