#include "ScreenGrab.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdint>
#include <memory>

namespace
{

// One channel of an X pixel scaled to 8 bits by its mask (true-colour visuals, as Xvfb's).
uint8_t Channel(unsigned long pixel, unsigned long mask)
{
    return static_cast<uint8_t>((pixel & mask) >> __builtin_ctzl(mask));
}

// The X server's pixels turned into RGBA. A 4K screen is eight million pixels, so 32-bit pixels
// (every depth-24 screen) are read straight from the rows instead of through XGetPixel.
ScreenPicture Grab(Display* display, Drawable drawable, int x, int y, int width, int height)
{
    ScreenPicture picture;
    // Without an error handler of our own a bad rectangle would end the process.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XImage* image = XGetImage(display, drawable, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const bool wordPixels = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                            std::endian::native == std::endian::little;
    for (int row = 0; row < height; ++row)
    {
        const auto* words = reinterpret_cast<const uint32_t*>(image->data + static_cast<ptrdiff_t>(row) * image->bytes_per_line);
        uint8_t* out = picture.rgba.data() + static_cast<size_t>(row) * width * 4;
        for (int column = 0; column < width; ++column, out += 4)
        {
            const unsigned long pixel = wordPixels ? words[column] : XGetPixel(image, column, row);
            out[0] = Channel(pixel, image->red_mask);
            out[1] = Channel(pixel, image->green_mask);
            out[2] = Channel(pixel, image->blue_mask);
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    return picture;
}

}  // namespace

ScreenPicture GrabScreen(const std::string& display, int x, int y, int width, int height)
{
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display.c_str()), XCloseDisplay);
    if (!connection)
        return {};
    return Grab(connection.get(), DefaultRootWindow(connection.get()), x, y, width, height);
}

ScreenPicture GrabWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return Grab(info.info.x11.display, info.info.x11.window, 0, 0, width, height);
}
