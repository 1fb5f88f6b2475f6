#include "TestPattern.h"

#include <cmath>

namespace rmlview
{

void DrawTestPattern(int slot, double seconds, int width, int height, std::vector<uint8_t>& bgra)
{
    // Seven bars: white, yellow, cyan, green, magenta, red, blue (as R, G, B).
    static const uint8_t bars[7][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                       {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
    // Each slot's picture leans to one hue so that slots are told apart at a glance.
    static const uint8_t tints[6][3] = {{255, 80, 80}, {80, 255, 80}, {80, 80, 255},
                                        {255, 255, 80}, {255, 80, 255}, {80, 255, 255}};
    const uint8_t* tint = tints[((slot % 6) + 6) % 6];
    bgra.resize(static_cast<size_t>(width) * height * 4);
    const int sweep = static_cast<int>(std::fmod(seconds / 2.0, 1.0) * width);
    const int grating_top = height * 2 / 3;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = bgra.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x)
        {
            uint8_t r, g, b;
            if (y >= grating_top)
            {
                // One-pixel lines a pixel apart, running diagonally.
                const uint8_t level = (x + y) % 2 ? 235 : 16;
                r = g = b = level;
            }
            else
            {
                const uint8_t* bar = bars[x * 7 / width];
                r = static_cast<uint8_t>(bar[0] * tint[0] / 255);
                g = static_cast<uint8_t>(bar[1] * tint[1] / 255);
                b = static_cast<uint8_t>(bar[2] * tint[2] / 255);
            }
            if (std::abs(x - sweep) < width / 100 + 1)
                r = g = b = 255;
            row[4 * x + 0] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = 255;
        }
    }
}

}  // namespace rmlview
