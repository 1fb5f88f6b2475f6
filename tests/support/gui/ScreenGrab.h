#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

// A picture of what an X server shows: RGBA rows, top row first, alpha 255.
struct ScreenPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool Empty() const { return rgba.empty(); }
    const uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
    // Whether the pixel is the colour 0xRRGGBB, each channel within the tolerance.
    bool IsNear(int x, int y, uint32_t rgb, int tolerance = 2) const
    {
        const uint8_t* pixel = At(x, y);
        for (int channel = 0; channel < 3; ++channel)
        {
            const int expected = static_cast<int>(rgb >> (16 - 8 * channel) & 255);
            if (pixel[channel] < expected - tolerance || pixel[channel] > expected + tolerance)
                return false;
        }
        return true;
    }
};

// What the display (":N") shows in a rectangle of its screen, whichever process drew it; an empty
// picture when the display cannot be opened or the rectangle is not on the screen.
ScreenPicture GrabScreen(const std::string& display, int x, int y, int width, int height);

// What the window shows, read through the window's own X connection, so that everything the
// window's thread drew before the call is in it.
ScreenPicture GrabWindow(SDL_Window* window);
