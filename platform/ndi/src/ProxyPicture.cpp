/*
 * Builds a smaller copy of a packed picture by point sampling. It picks a power-of-two step, lays
 * out a tight output of the same FourCC through PlaneLayout, and copies every step-th row and
 * pixel from the source planes, plus the alpha plane when present.
 */
#include "ProxyPicture.h"

#include "NDIlib.h"

namespace ndi_layer
{

std::optional<ProxyPicture> MakeProxyPicture(uint32_t fourCC, int xres, int yres, const std::vector<Plane>& planes,
                                             const uint8_t* pixels)
{
    if (fourCC == NDIlib_FourCC_video_type_I420 || fourCC == NDIlib_FourCC_video_type_NV12)
        return std::nullopt;
    // For example 1920 wide: step 2 gives 960, still too wide, so step 4 gives 480, and 1080 rows
    // become 270.
    int step = 1;
    while (xres / step > kProxyMaxWidth)
        step *= 2;
    ProxyPicture proxy{xres / step, yres / step, {}};
    // For example 1282 wide: step 2 gives 641, trimmed to 640.
    proxy.xres &= ~1;  // packed 4:2:2 needs an even width
    // step 1 means the width was already at most kProxyMaxWidth.
    if (step == 1 || proxy.xres < 2 || proxy.yres < 1)
        return std::nullopt;
    const auto out = PlaneLayout(fourCC, proxy.xres, proxy.yres, 0);
    if (out.empty())
        return std::nullopt;
    proxy.pixels.resize(BufferBytes(out));
    const bool packed422 = fourCC == NDIlib_FourCC_video_type_UYVY || fourCC == NDIlib_FourCC_video_type_UYVA;
    const size_t w = size_t(proxy.xres), s = size_t(step);
    for (size_t y = 0; y < size_t(proxy.yres); ++y)
    {
        const uint8_t* in = pixels + planes[0].offset + y * s * planes[0].stride;
        uint8_t* row = proxy.pixels.data() + out[0].offset + y * out[0].stride;
        if (packed422)
        {
            for (size_t x = 0; x < w; x += 2)
            {
                // x is even and step a power of two, so x * step is even and its pair starts at
                // byte x * step * 2, with U at 0 and V at 2; pixel p's Y sits at byte p * 2 + 1.
                const uint8_t* pair = in + x * s * 2;  // the pair holding source pixel x * step
                row[x * 2 + 0] = pair[0];
                row[x * 2 + 1] = in[x * s * 2 + 1];
                row[x * 2 + 2] = pair[2];
                row[x * 2 + 3] = in[(x + 1) * s * 2 + 1];
            }
        }
        else
        {
            // Other layouts copy four bytes per sampled pixel.
            for (size_t x = 0; x < w; ++x)
                for (size_t b = 0; b < 4; ++b)
                    row[x * 4 + b] = in[x * s * 4 + b];
        }
        if (planes.size() > 1)
        {  // the alpha plane of UYVA
            // The alpha plane has one byte per pixel, sampled the same way.
            const uint8_t* alphaIn = pixels + planes[1].offset + y * s * planes[1].stride;
            uint8_t* alphaOut = proxy.pixels.data() + out[1].offset + y * out[1].stride;
            for (size_t x = 0; x < w; ++x)
                alphaOut[x] = alphaIn[x * s];
        }
    }
    return proxy;
}

}  // namespace ndi_layer
