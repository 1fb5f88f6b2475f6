#pragma once

#include <cstdint>
#include <vector>

namespace multiviewer
{

// What makes each output pixel along one axis (the columns or the rows) of a picture shrunk from
// inputCount pixels to count: output pixel i is the sum over j below width of
// weights[i * width + j] times input pixel first[i] + j, divided by total.
struct ReductionTaps
{
    int width = 0;
    int32_t total = 0;
    std::vector<int> first;
    std::vector<int32_t> weights;
};

// The taps of a reduction from inputCount pixels to count (1 <= count <= inputCount):
// - by 2 or more: a box centred on the output pixel, as wide as the reduction rounded up to an
//   even number of pixels, all weights 1. Detail at the finest an input can hold (pixels
//   alternating) cancels out whatever the ratio instead of leaving a beat pattern, and at 2:1
//   and 4:1 a pixel is the mean of the block it covers.
// - by less: a Catmull-Rom cubic stretched by the ratio. The output holds nearly all the input's
//   detail there, and a box at least two pixels wide would halve every one-pixel line; the cubic
//   keeps lines and strokes at least as sharp as linear sampling would, still damps what the
//   output cannot hold, and leaves an axis that keeps its size as it is.
ReductionTaps ReductionTapsFor(int count, int inputCount);

}  // namespace multiviewer
