#include "ScreenGrab.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace
{

// The X server's pixels turned into RGBA (true-colour visuals, as Xvfb's).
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
    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            const unsigned long pixel = XGetPixel(image, column, row);
            uint8_t* out = picture.rgba.data() + (static_cast<size_t>(row) * width + column) * 4;
            out[0] = static_cast<uint8_t>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = static_cast<uint8_t>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = static_cast<uint8_t>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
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
