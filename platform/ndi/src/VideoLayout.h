// Where the planes of a picture lie in its buffer, for every pixel layout the API knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ndi_layer
{

struct Plane
{
    size_t offset;    // from the start of the buffer
    size_t rowBytes;  // bytes of picture in one row
    size_t rows;
    size_t stride;  // bytes from one row to the next
};

// Largest picture side that crosses the wire.
constexpr int kMaxPictureSide = 8192;

// True for the layouts this library carries.
bool IsKnownVideoFourCC(uint32_t fourCC);

// The stride of the first plane with no padding; 0 for an unknown layout.
size_t TightStride(uint32_t fourCC, int xres);

// The planes of a picture whose first plane has the given stride (0: tight). Empty when the
// layout is unknown, the size is outside 1..kMaxPictureSide (4:2:2 and 4:2:0 layouts need even
// sizes) or the stride is shorter than a row.
std::vector<Plane> PlaneLayout(uint32_t fourCC, int xres, int yres, size_t stride);

// Bytes the planes span.
size_t BufferBytes(const std::vector<Plane>& planes);

// Copies every row of every plane between two buffers of the same layout but any strides.
void CopyPlanes(const std::vector<Plane>& from, const uint8_t* source, const std::vector<Plane>& to,
                uint8_t* destination);

}  // namespace ndi_layer
