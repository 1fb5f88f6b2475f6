/*
 * Swaps the two bytes of each pair, row by row. It works eight bytes at a time with a mask and
 * shifts, then pair by pair for the rest of the row.
 */
#include "PixelOrder.h"

#include <cstddef>
#include <cstring>

namespace multiviewer
{

void SwapBytePairs(const uint8_t* source, int32_t sourceStride, uint8_t* destination,
                   int32_t destinationStride, int32_t rowBytes, int32_t rows)
{
    constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
    for (int32_t row = 0; row < rows; ++row) {
        const uint8_t* in = source + static_cast<ptrdiff_t>(row) * sourceStride;
        uint8_t* out = destination + static_cast<ptrdiff_t>(row) * destinationStride;
        int32_t i = 0;
        // Eight bytes at a time; memcpy keeps the loads and stores free of alignment demands.
        for (; i + 8 <= rowBytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, in + i, sizeof word);
            // Even-offset bytes move up one place and odd-offset bytes move down one, in either
            // byte order. For example, 80 10 22 33 becomes 10 80 33 22.
            word = ((word & kLowBytes) << 8) | ((word >> 8) & kLowBytes);
            std::memcpy(out + i, &word, sizeof word);
        }
        for (; i + 2 <= rowBytes; i += 2) {
            out[i] = in[i + 1];
            out[i + 1] = in[i];
        }
    }
}

}  // namespace multiviewer
