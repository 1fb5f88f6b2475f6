#pragma once
// Image functions. Packed 4:2:2 pictures come in two byte orders: YCbCr (Y0 Cb Y1 Cr, also
// known as YUY2) and CbYCr (Cb Y0 Cr Y1, UYVY). Steps are the byte distance between rows and
// must be at least the bytes of one row of the region; nothing outside the regions is read
// or written.
#include "ippdefs.h"

// Row copies of 1, 2 or 4 bytes per pixel.
IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);
IppStatus ippiCopy_8u_C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);
IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);

// Reorders CbYCr into YCbCr: the two bytes of every 16-bit word are swapped.
IppStatus ippiCbYCr422ToYCbCr422_8u_C2R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);

// CbYCr 4:2:2 to B, G, R, aval bytes per pixel, ITU-R BT.601 with video-range luma (16 to 235).
// The width must be even.
IppStatus ippiCbYCr422ToBGR_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                     Ipp8u aval);
// The same from YCbCr 4:2:2.
IppStatus ippiYCbCr422ToBGR_8u_C2C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                     Ipp8u aval);

// Work-buffer size in bytes of ippiResizeYCbCr422_8u_C2R for the given source region,
// destination size and interpolation.
IppStatus ippiResizeYCbCr422GetBufSize(IppiRect srcRoi, IppiSize dstRoiSize, int interpolation, int* pBufferSize);

// Resizes the source region of a YCbCr 4:2:2 picture into the whole destination region
// (nearest neighbour or linear; samples beyond the edges repeat the edge). The region's x and
// width and the destination width must be even; pBuffer holds at least the size that
// ippiResizeYCbCr422GetBufSize gives for the same arguments. The buffer keeps the sampling
// tables between calls: a call with the geometry of the previous call on the same buffer
// checks them instead of building them again.
IppStatus ippiResizeYCbCr422_8u_C2R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst,
                                    int dstStep, IppiSize dstRoiSize, int interpolation, Ipp8u* pBuffer);

// This layer's own addition: the same resize from a CbYCr source, written as YCbCr, so that a
// received picture needs no reordering copy before it is resized. Same checks, same work
// buffer (ippiResizeYCbCr422GetBufSize) and, byte order aside, the same result.
IppStatus ippiResizeCbYCr422ToYCbCr422_8u_C2R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                                              Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, int interpolation,
                                              Ipp8u* pBuffer);
