#pragma once

#include <cstddef>
#include <cstdint>

#include "AvPicture.h"

namespace multiviewer
{

// An owned RGBA picture of the avpicture functions whose rows are exactly width x 4 bytes apart,
// so that the GPU kernels address it by its width. Empty (no pixels, size 0 x 0) when none was
// made or its allocation failed.
class CRgbaImage
{
public:
    CRgbaImage() = default;
    ~CRgbaImage();
    CRgbaImage(CRgbaImage&& other) noexcept;
    CRgbaImage& operator=(CRgbaImage&& other) noexcept;
    CRgbaImage(const CRgbaImage&) = delete;
    CRgbaImage& operator=(const CRgbaImage&) = delete;

    // Makes the image width x height with every byte 0, keeping its memory when the size is
    // unchanged. False, with the image empty, when the size is not positive or memory runs out.
    bool Reset(int width, int height);
    void Free();
    // Every pixel becomes (r, g, b, a).
    void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    bool IsEmpty() const { return m_picture.data[0] == nullptr; }
    const AVPicture& Picture() const { return m_picture; }
    const uint8_t* Data() const { return m_picture.data[0]; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Bytes of the pixels: line size x height.
    size_t ByteSize() const { return static_cast<size_t>(m_picture.linesize[0]) * static_cast<size_t>(m_height); }

private:
    AVPicture m_picture{};
    int m_width = 0;
    int m_height = 0;
};

}  // namespace multiviewer
