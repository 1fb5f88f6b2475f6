#pragma once

#include <cstdint>
#include <vector>

namespace multiviewer
{

// Shrinks a packed 4:2:2 picture (Y0 Cb Y1 Cr) to a smaller one with a box filter: each output
// sample is the rounded mean of the input samples in a window centred on it, as wide as the
// reduction rounded up to an even number of samples (luma per pixel, chroma per pixel pair), so
// fine detail averages out instead of aliasing. Widths are even; the output is no larger than
// the input either way. sums is working memory kept by the caller between calls.
void BoxReduceYCbCr422(const uint8_t* source, int sourceStep, int sourceWidth, int sourceHeight, uint8_t* destination,
                       int destinationStep, int width, int height, std::vector<uint32_t>& sums);

}  // namespace multiviewer
