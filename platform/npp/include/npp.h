#pragma once

// The one resize of the image-processing library the GPU compositor calls, under its library
// names: 4-channel 8-bit pictures in device memory, nearest neighbour, run on a stream. Built on
// our CUDA layer, so it runs on a GPU with the real runtime and on the host with the emulation.

#include <cstdint>

#include <CudaRuntime.h>

typedef unsigned char Npp8u;

typedef enum
{
    NPP_INTERPOLATION_ERROR = -22,
    NPP_STEP_ERROR = -14,
    NPP_NULL_POINTER_ERROR = -8,
    NPP_SIZE_ERROR = -6,
    NPP_CUDA_KERNEL_EXECUTION_ERROR = -3,
    NPP_SUCCESS = 0,
    NPP_WRONG_INTERSECTION_ROI_WARNING = 29,
} NppStatus;

typedef enum
{
    NPPI_INTER_UNDEFINED = 0,
    NPPI_INTER_NN = 1,
    NPPI_INTER_LINEAR = 2,
    NPPI_INTER_CUBIC = 4,
    NPPI_INTER_SUPER = 8,
    NPPI_INTER_LANCZOS = 16,
} NppiInterpolationMode;

typedef struct
{
    int width;
    int height;
} NppiSize;

typedef struct
{
    int x;
    int y;
    int width;
    int height;
} NppiRect;

// The stream a call runs on, with the device facts the library would tune its launches by.
typedef struct
{
    cudaStream_t hStream;
    int nCudaDeviceId;
    int nMultiProcessorCount;
    int nMaxThreadsPerMultiProcessor;
    int nMaxThreadsPerBlock;
    size_t nSharedMemPerBlock;
    int nCudaDevAttrComputeCapabilityMajor;
    int nCudaDevAttrComputeCapabilityMinor;
    unsigned int nStreamFlags;
    int nReserved0;
} NppStreamContext;

// Resizes the source rectangle of a picture into the destination rectangle of another, 4 bytes a
// pixel, rows step bytes apart. Each destination pixel takes the source pixel whose centre is
// nearest to its own centre mapped onto the source rectangle: source column = source x +
// ((2 × (destination column − destination x) + 1) × source width) / (2 × destination width),
// rows alike, so a 1:1 resize copies exactly. The source rectangle is clipped to the source
// picture and sets the scale; destination pixels outside the destination picture are not written.
// Errors: NPP_NULL_POINTER_ERROR, NPP_SIZE_ERROR (a picture or rectangle without pixels),
// NPP_STEP_ERROR (a step shorter than its picture's row), NPP_INTERPOLATION_ERROR (any mode but
// nearest neighbour), NPP_CUDA_KERNEL_EXECUTION_ERROR (the launch failed). A destination
// rectangle wholly outside the picture writes nothing and gives NPP_WRONG_INTERSECTION_ROI_WARNING.
NppStatus nppiResize_8u_C4R_Ctx(const Npp8u* pSrc, int nSrcStep, NppiSize oSrcSize, NppiRect oSrcRectROI, Npp8u* pDst,
                                int nDstStep, NppiSize oDstSize, NppiRect oDstRectROI, int eInterpolation,
                                NppStreamContext nppStreamCtx);
