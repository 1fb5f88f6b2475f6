/*
 * Wraps a GuardedBuffer of step × (height − 1) + width × 2 bytes, so the last row ends at the
 * buffer's end. Pixel x's luma is byte 2x of its row, and the two pixels of a pair share the Cb at
 * byte 4·(x/2) + 1 and the Cr at byte 4·(x/2) + 3. Fill writes luma for every pixel but chroma
 * only from even pixels.
 */
#pragma once
// A packed 4:2:2 test picture (Y0 Cb Y1 Cr) in guarded memory, with per-pixel accessors.
#include "GuardedBuffer.h"

#include <cstdint>
#include <functional>

struct Sample422
{
    int y, cb, cr;
};

class Picture422
{
public:
    Picture422(int width, int height, int step, GuardedBuffer::Guard guard)
        : width_(width), height_(height), step_(step),
          buffer_(static_cast<std::size_t>(step) * (height - 1) + width * 2, guard)
    {}

    int width() const { return width_; }
    int height() const { return height_; }
    int step() const { return step_; }
    std::uint8_t* data() { return buffer_.data(); }
    const std::uint8_t* data() const { return buffer_.data(); }

    std::uint8_t& Y(int x, int y) { return Row(y)[2 * x]; }
    // For example, x = 5 lies in pair 2, so its Cb is row byte 9 and its Cr is row byte 11.
    std::uint8_t& Cb(int x, int y) { return Row(y)[4 * (x / 2) + 1]; }
    std::uint8_t& Cr(int x, int y) { return Row(y)[4 * (x / 2) + 3]; }

    // Fills every pixel; the chroma of a pair comes from its even pixel.
    void Fill(const std::function<Sample422(int x, int y)>& sample)
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
            {
                const Sample422 s = sample(x, y);
                Y(x, y) = static_cast<std::uint8_t>(s.y);
                if (x % 2 == 0)
                {
                    Cb(x, y) = static_cast<std::uint8_t>(s.cb);
                    Cr(x, y) = static_cast<std::uint8_t>(s.cr);
                }
            }
    }

private:
    std::uint8_t* Row(int y) { return buffer_.data() + static_cast<std::size_t>(y) * step_; }

    int width_, height_, step_;
    GuardedBuffer buffer_;
};
