#pragma once
// Small pictures for the drawing tests: packed 4:2:2 (Y0 Cb Y1 Cr) or 4 bytes per pixel, with
// rows longer than the pixels need so that helpers must honour the line size.

#include <cstdint>
#include <vector>

#include "AvPicture.h"
#include "DrawingHelpers.h"

namespace multiviewer::testing
{

class TestPicture
{
public:
    TestPicture(int width, int height, int bytesPerPixel)
        : m_width(width), m_height(height), m_lineSize(width * bytesPerPixel + 8),
          m_bytes(static_cast<std::size_t>(m_lineSize) * height, 0)
    {}

    // A picture record over this picture's bytes; valid while the picture lives unmoved.
    AVPicture Record()
    {
        AVPicture record{};
        record.data[0] = m_bytes.data();
        record.linesize[0] = m_lineSize;
        return record;
    }

    std::uint8_t& At(int x, int y, int byteOfPixel, int bytesPerPixel)
    {
        return m_bytes[static_cast<std::size_t>(y) * m_lineSize + x * bytesPerPixel + byteOfPixel];
    }

    // 4:2:2 access: the Y of a pixel and the chroma of its pair.
    Colour3 Get422(int x, int y)
    {
        const std::size_t row = static_cast<std::size_t>(y) * m_lineSize;
        return {m_bytes[row + 2 * x], m_bytes[row + 4 * (x / 2) + 1], m_bytes[row + 4 * (x / 2) + 3]};
    }
    void Set422(int x, int y, const Colour3& colour)
    {
        const std::size_t row = static_cast<std::size_t>(y) * m_lineSize;
        m_bytes[row + 2 * x] = colour[0];
        m_bytes[row + 4 * (x / 2) + 1] = colour[1];
        m_bytes[row + 4 * (x / 2) + 3] = colour[2];
    }
    void Fill422(const Colour3& colour)
    {
        for (int y = 0; y < m_height; ++y)
        {
            for (int x = 0; x < m_width; ++x)
            {
                Set422(x, y, colour);
            }
        }
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    int m_width;
    int m_height;
    int m_lineSize;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace multiviewer::testing
