#pragma once

#include <cstdint>
#include <vector>

namespace multiviewer
{

// Shrinks a picture of 4-byte pixels (B, G, R, A) to a smaller one with a box filter: each
// output byte is the rounded mean of that byte of the input pixels in a window centred on the
// output pixel, as wide and as high as the reduction rounded up to an even number of pixels, so
// fine detail averages out instead of aliasing. The output is no larger than the input either
// way. sums is working memory kept by the caller between calls.
void BoxReduceBgra(const uint8_t* source, int sourceStep, int sourceWidth, int sourceHeight, uint8_t* destination,
                   int destinationStep, int width, int height, std::vector<uint32_t>& sums);

}  // namespace multiviewer
