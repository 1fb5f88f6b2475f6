/*
 * Manages one RGBA buffer from the avpicture functions. Reset allocates or reuses the buffer, Free
 * releases it, and moves hand it over and leave the source empty. Because of this, each buffer is
 * freed by exactly one object.
 */
#include "RgbaImage.h"

#include <cstring>
#include <utility>

namespace multiviewer
{

CRgbaImage::~CRgbaImage()
{
    Free();
}

CRgbaImage::CRgbaImage(CRgbaImage&& other) noexcept
    : m_picture(std::exchange(other.m_picture, AVPicture{})), m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0))
{}

CRgbaImage& CRgbaImage::operator=(CRgbaImage&& other) noexcept
{
    if (this != &other)
    {
        // The current buffer goes first, or it would leak when the other's is taken over.
        Free();
        m_picture = std::exchange(other.m_picture, AVPicture{});
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
    }
    return *this;
}

bool CRgbaImage::Reset(int width, int height)
{
    if (IsEmpty() || width != m_width || height != m_height)
    {
        Free();
        if (width <= 0 || height <= 0 || avpicture_alloc(&m_picture, PixelFormatRgba, width, height) != 0)
        {
            return false;
        }
        m_width = width;
        m_height = height;
    }
    // Reused memory is cleared as well, so no earlier pixels survive a Reset.
    std::memset(m_picture.data[0], 0, ByteSize());
    return true;
}

void CRgbaImage::Free()
{
    if (!IsEmpty())
    {
        avpicture_free(&m_picture);
    }
    m_picture = AVPicture{};
    m_width = 0;
    m_height = 0;
}

void CRgbaImage::Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t pixel[4] = {r, g, b, a};
    // Example: a 2 x 2 image has 16 bytes, so the loop copies the pixel four times.
    for (size_t offset = 0; offset < ByteSize(); offset += 4)
    {
        std::memcpy(m_picture.data[0] + offset, pixel, 4);
    }
}

}  // namespace multiviewer
