#pragma once

#include <cstdint>

namespace multiviewer
{

// Swaps the two bytes of every 16-bit pair over `rowBytes` bytes of each row: turns packed
// 4:2:2 UYVY (Cb Y0 Cr Y1) into Y0 Cb Y1 Cr and back.
void SwapBytePairs(const uint8_t* source, int32_t sourceStride, uint8_t* destination,
                   int32_t destinationStride, int32_t rowBytes, int32_t rows);

}  // namespace multiviewer
