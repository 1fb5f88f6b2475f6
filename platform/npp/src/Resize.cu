#include "npp.h"

#include <algorithm>

namespace
{

struct Area
{
    int x0, y0, x1, y1;  // x1 and y1 exclusive
};

Area Clip(const NppiRect& rect, const NppiSize& size)
{
    return {std::max(rect.x, 0), std::max(rect.y, 0), std::min(rect.x + rect.width, size.width),
            std::min(rect.y + rect.height, size.height)};
}

bool IsEmpty(const Area& area)
{
    return area.x1 <= area.x0 || area.y1 <= area.y0;
}

// The mapping of one destination rectangle onto its source rectangle.
struct Mapping
{
    int sourceX, sourceY, sourceWidth, sourceHeight;
    int roiX, roiY, roiWidth, roiHeight;          // the destination rectangle as given
    int writeX, writeY, writeWidth, writeHeight;  // its part inside the destination picture
};

__global__ void ResizeNearestKernel(const uchar4* source, int sourcePitch, uchar4* destination, int destinationPitch,
                                    Mapping m)
{
    const int column = blockIdx.x * blockDim.x + threadIdx.x;
    const int row = blockIdx.y * blockDim.y + threadIdx.y;
    if (column >= m.writeWidth || row >= m.writeHeight)
        return;
    const long long dx = m.writeX + column - m.roiX;
    const long long dy = m.writeY + row - m.roiY;
    const int sx = m.sourceX + static_cast<int>((2 * dx + 1) * m.sourceWidth / (2LL * m.roiWidth));
    const int sy = m.sourceY + static_cast<int>((2 * dy + 1) * m.sourceHeight / (2LL * m.roiHeight));
    destination[(m.writeY + row) * destinationPitch + m.writeX + column] = source[sy * sourcePitch + sx];
}

}  // namespace

NppStatus nppiResize_8u_C4R_Ctx(const Npp8u* pSrc, int nSrcStep, NppiSize oSrcSize, NppiRect oSrcRectROI, Npp8u* pDst,
                                int nDstStep, NppiSize oDstSize, NppiRect oDstRectROI, int eInterpolation,
                                NppStreamContext nppStreamCtx)
{
    if (pSrc == nullptr || pDst == nullptr)
        return NPP_NULL_POINTER_ERROR;
    if (oSrcSize.width <= 0 || oSrcSize.height <= 0 || oDstSize.width <= 0 || oDstSize.height <= 0 ||
        oSrcRectROI.width <= 0 || oSrcRectROI.height <= 0 || oDstRectROI.width <= 0 || oDstRectROI.height <= 0)
        return NPP_SIZE_ERROR;
    if (nSrcStep < oSrcSize.width * 4 || nDstStep < oDstSize.width * 4 || nSrcStep % 4 != 0 || nDstStep % 4 != 0)
        return NPP_STEP_ERROR;
    if (eInterpolation != NPPI_INTER_NN)
        return NPP_INTERPOLATION_ERROR;
    const Area source = Clip(oSrcRectROI, oSrcSize);
    if (IsEmpty(source))
        return NPP_SIZE_ERROR;
    const Area write = Clip(oDstRectROI, oDstSize);
    if (IsEmpty(write))
        return NPP_WRONG_INTERSECTION_ROI_WARNING;

    const Mapping mapping{source.x0,     source.y0,     source.x1 - source.x0, source.y1 - source.y0,
                          oDstRectROI.x, oDstRectROI.y, oDstRectROI.width,     oDstRectROI.height,
                          write.x0,      write.y0,      write.x1 - write.x0,   write.y1 - write.y0};
    cudaGetLastError();  // so that the result below is this launch's
    const dim3 block(32, 8);
    const dim3 grid((mapping.writeWidth + block.x - 1) / block.x, (mapping.writeHeight + block.y - 1) / block.y);
    MV_LAUNCH(ResizeNearestKernel, grid, block, 0, nppStreamCtx.hStream)
    (reinterpret_cast<const uchar4*>(pSrc), nSrcStep / 4, reinterpret_cast<uchar4*>(pDst), nDstStep / 4, mapping);
    return cudaGetLastError() == cudaSuccess ? NPP_SUCCESS : NPP_CUDA_KERNEL_EXECUTION_ERROR;
}
