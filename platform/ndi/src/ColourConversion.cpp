/*
 * Converts a received picture into the layout that a receiver's colour format asks for.
 * DeliveredFourCC picks the target from that format and the sent FourCC. ConvertPicture then
 * builds it in one of three ways: a plain plane copy when the layouts match, expansion of packed
 * UYVY or UYVA into four-byte RGB through a BT.709 fixed-point formula, or a red/blue byte swap
 * between BGR and RGB orders. Any other pairing is refused with false.
 */
#include "ColourConversion.h"

#include <algorithm>

namespace ndi_layer
{

namespace
{

bool HasAlpha(NDIlib_FourCC_video_type_e fourCC)
{
    return fourCC == NDIlib_FourCC_video_type_UYVA || fourCC == NDIlib_FourCC_video_type_BGRA ||
           fourCC == NDIlib_FourCC_video_type_RGBA;
}

bool IsRgbOrder(NDIlib_FourCC_video_type_e fourCC)
{
    return fourCC == NDIlib_FourCC_video_type_RGBA || fourCC == NDIlib_FourCC_video_type_RGBX;
}

bool IsFourByte(NDIlib_FourCC_video_type_e fourCC)
{
    return fourCC == NDIlib_FourCC_video_type_BGRA || fourCC == NDIlib_FourCC_video_type_BGRX ||
           fourCC == NDIlib_FourCC_video_type_RGBA || fourCC == NDIlib_FourCC_video_type_RGBX;
}

NDIlib_FourCC_video_type_e FourByte(bool rgbOrder, bool alpha)
{
    if (rgbOrder)
        return alpha ? NDIlib_FourCC_video_type_RGBA : NDIlib_FourCC_video_type_RGBX;
    return alpha ? NDIlib_FourCC_video_type_BGRA : NDIlib_FourCC_video_type_BGRX;
}

uint8_t Clamp(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// BT.709 video range to full-range RGB, in 16.16 fixed point.
void YuvToRgb(int y, int cb, int cr, uint8_t rgb[3])
{
    // Scales video-range luma 16..235 to 0..255 and centres chroma on 128, and adding 32768 rounds
    // before the shift. For Y=235 and Cb=Cr=128, c is 219*76309 and red comes out as 255; for Y=16
    // it is 0.
    const int c = (y - 16) * 76309, d = cb - 128, e = cr - 128;
    rgb[0] = Clamp((c + 117489 * e + 32768) >> 16);
    rgb[1] = Clamp((c - 13975 * d - 34925 * e + 32768) >> 16);
    rgb[2] = Clamp((c + 138438 * d + 32768) >> 16);
}

void PackedToFourByte(const std::vector<Plane>& fromPlanes, const uint8_t* from, bool withAlpha, const Plane& toPlane,
                      uint8_t* to, bool rgbOrder)
{
    const Plane& luma = fromPlanes[0];
    // UYVY spends two bytes per pixel, so a 3840-byte luma row holds 1920 pixels.
    const size_t width = luma.rowBytes / 2;
    for (size_t row = 0; row < luma.rows; ++row)
    {
        const uint8_t* in = from + luma.offset + row * luma.stride;
        // UYVA carries alpha in a second plane, one byte per pixel.
        const uint8_t* alpha = withAlpha ? from + fromPlanes[1].offset + row * fromPlanes[1].stride : nullptr;
        uint8_t* out = to + toPlane.offset + row * toPlane.stride;
        for (size_t x = 0; x < width; ++x)
        {
            // Each pair of pixels shares one U Y V Y group. For x=5 the group starts at byte 8,
            // giving U at 8, V at 10 and this pixel's Y at 11.
            const uint8_t* pair = in + (x & ~size_t{1}) * 2;
            uint8_t rgb[3];
            YuvToRgb(in[x * 2 + 1], pair[0], pair[2], rgb);
            out[x * 4 + 0] = rgbOrder ? rgb[0] : rgb[2];
            out[x * 4 + 1] = rgb[1];
            out[x * 4 + 2] = rgbOrder ? rgb[2] : rgb[0];
            // Without an alpha plane the result is opaque.
            out[x * 4 + 3] = alpha ? alpha[x] : 255;
        }
    }
}

// Keeps green and the fourth byte in place and exchanges bytes 0 and 2, turning BGR order into RGB
// and back.
void SwapRedBlue(const Plane& fromPlane, const uint8_t* from, const Plane& toPlane, uint8_t* to)
{
    for (size_t row = 0; row < fromPlane.rows; ++row)
    {
        const uint8_t* in = from + fromPlane.offset + row * fromPlane.stride;
        uint8_t* out = to + toPlane.offset + row * toPlane.stride;
        for (size_t x = 0; x < fromPlane.rowBytes; x += 4)
        {
            out[x] = in[x + 2];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x];
            out[x + 3] = in[x + 3];
        }
    }
}

}  // namespace

// For example, UYVA sent to a UYVY_RGBA receiver is not kept, because only plain UYVY is. It comes
// out as RGBA because the sent picture had alpha.
NDIlib_FourCC_video_type_e DeliveredFourCC(NDIlib_recv_color_format_e format, NDIlib_FourCC_video_type_e sent)
{
    if (format == NDIlib_recv_color_format_fastest || format == NDIlib_recv_color_format_best ||
        sent == NDIlib_FourCC_video_type_I420 || sent == NDIlib_FourCC_video_type_NV12)
        return sent;
    const bool alpha = HasAlpha(sent);
    const bool rgbOrder = format == NDIlib_recv_color_format_RGBX_RGBA || format == NDIlib_recv_color_format_UYVY_RGBA;
    const bool keepsUyvy = format == NDIlib_recv_color_format_UYVY_BGRA || format == NDIlib_recv_color_format_UYVY_RGBA;
    if (sent == NDIlib_FourCC_video_type_UYVY && keepsUyvy)
        return sent;
    return FourByte(rgbOrder, alpha);
}

bool ConvertPicture(NDIlib_FourCC_video_type_e fromFourCC, const std::vector<Plane>& fromPlanes, const uint8_t* from,
                    NDIlib_FourCC_video_type_e toFourCC, const std::vector<Plane>& toPlanes, uint8_t* to)
{
    if (fromFourCC == toFourCC)
    {
        CopyPlanes(fromPlanes, from, toPlanes, to);
        return true;
    }
    // Only four-byte layouts are produced, and empty plane lists are refused before element 0 is
    // read.
    if (!IsFourByte(toFourCC) || toPlanes.empty() || fromPlanes.empty())
        return false;
    if (fromFourCC == NDIlib_FourCC_video_type_UYVY || fromFourCC == NDIlib_FourCC_video_type_UYVA)
    {
        PackedToFourByte(fromPlanes, from, fromFourCC == NDIlib_FourCC_video_type_UYVA, toPlanes[0], to,
                         IsRgbOrder(toFourCC));
        return true;
    }
    // Four-byte pictures are converted only across channel order; two layouts with the same order
    // fall through to false.
    if (IsFourByte(fromFourCC) && IsRgbOrder(fromFourCC) != IsRgbOrder(toFourCC))
    {
        SwapRedBlue(fromPlanes[0], from, toPlanes[0], to);
        return true;
    }
    return false;
}

}  // namespace ndi_layer
