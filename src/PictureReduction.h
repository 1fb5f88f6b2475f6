#pragma once

#include <cstdint>
#include <vector>

#include "ReductionTaps.h"

namespace multiviewer
{

// Shrinks pictures of 4-byte pixels (B, G, R, A) to a smaller size, each byte on its own, columns
// and rows each with the taps ReductionTapsFor gives for their ratio: a box that averages out
// fine detail when a picture is shown at half its size or less, a sharp cubic when it is shown
// larger than that. Keeps the taps and its working memory from one picture to the next.
class CPictureReducer
{
public:
    // width x height must be no larger than the source in either direction.
    void Reduce(const uint8_t* source, int sourceStep, int sourceWidth, int sourceHeight, uint8_t* destination,
                int destinationStep, int width, int height);

private:
    struct AxisTaps
    {
        int count = 0, inputCount = 0;
        ReductionTaps taps;
        const ReductionTaps& For(int newCount, int newInputCount);
    };

    AxisTaps m_columns, m_rows;
    // One output row's weighted sums of input rows, per input byte. The weights are whole
    // numbers, so a box's sums are exact; so are its totals below 2^24 (windows up to 256 x 256).
    std::vector<float> m_rowSums;
};

}  // namespace multiviewer
