#pragma once

#include <cstdint>

#include <ippdefs.h>

#include "Frames.h"

namespace multiviewer
{

// The 4:2:2 resize of one cell with a work buffer that lives across ticks and is made anew only
// when the size it needs changes (when the cell's source changes size).
class CCellResizer
{
public:
    CCellResizer() = default;
    ~CCellResizer();
    CCellResizer(const CCellResizer&) = delete;
    CCellResizer& operator=(const CCellResizer&) = delete;

    // Resizes the whole source (rows sourceStep bytes apart, in the given byte order) into the
    // destination area, which is Y0 Cb Y1 Cr. Returns the status of the image library: negative on failure, in which
    // case the destination is left as it was; ippStsNoMemErr when no work buffer could be had.
    int Resize(int interpolation, const uint8_t* source, PixelOrder order, IppiSize sourceSize, int sourceStep,
               uint8_t* destination, IppiSize destinationSize, int destinationStep);

private:
    uint8_t* m_buffer = nullptr;
    int32_t m_size = 0;
};

}  // namespace multiviewer
