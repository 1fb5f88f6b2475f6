/*
 * Wraps a librsvg handle behind an opaque Handle so the header needs no librsvg types. Parse
 * builds the only CSvgImage instances from raw bytes. NaturalSize reads the document's own size.
 * Render draws the document through a cairo ARGB32 surface and rewrites each pixel as
 * straight-alpha RGBA bytes. The image owns one reference to the RsvgHandle, and the Handle
 * destructor drops it.
 */
#include "SvgImage.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>

namespace multiviewer
{

struct CSvgImage::Handle
{
    RsvgHandle* rsvg = nullptr;
    ~Handle()
    {
        // Parse can leave rsvg null when librsvg refuses the data, so the destructor checks before
        // unreferencing.
        if (rsvg)
            g_object_unref(rsvg);
    }
};

CSvgImage::CSvgImage(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}

CSvgImage::~CSvgImage() = default;

std::unique_ptr<CSvgImage> CSvgImage::Parse(const uint8_t* data, size_t size)
{
    GError* error = nullptr;
    auto handle = std::make_unique<Handle>();
    handle->rsvg = rsvg_handle_new_from_data(data, size, &error);
    // Only the handle's null-ness decides success, so the error detail is freed unread.
    if (error)
        g_error_free(error);
    if (!handle->rsvg)
        return nullptr;
    // At 96 dpi, absolute units such as mm or pt convert to the pixels that NaturalSize reports.
    rsvg_handle_set_dpi(handle->rsvg, 96.0);
    return std::unique_ptr<CSvgImage>(new CSvgImage(std::move(handle)));
}

std::optional<std::pair<float, float>> CSvgImage::NaturalSize() const
{
    double width = 0;
    double height = 0;
    // When the width and height cannot be given in pixels, the viewBox is used instead.
    if (rsvg_handle_get_intrinsic_size_in_pixels(m_handle->rsvg, &width, &height))
        return std::pair{static_cast<float>(width), static_cast<float>(height)};
    gboolean hasWidth = FALSE;
    gboolean hasHeight = FALSE;
    gboolean hasViewBox = FALSE;
    RsvgLength widthLength;
    RsvgLength heightLength;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(m_handle->rsvg, &hasWidth, &widthLength, &hasHeight, &heightLength,
                                         &hasViewBox, &viewBox);
    if (!hasViewBox)
        return std::nullopt;
    return std::pair{static_cast<float>(viewBox.width), static_cast<float>(viewBox.height)};
}

std::vector<uint8_t> CSvgImage::Render(int width, int height, float scale) const
{
    // The zero-filled buffer is fully transparent. It is what callers get when the document has no
    // natural size.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    const auto natural = NaturalSize();
    if (!natural || width <= 0 || height <= 0)
        return rgba;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    // The viewport is the natural size times scale, drawn from the origin. For example, a 24x24
    // document at scale 2 fills the top-left 48x48, and the surface clips anything larger.
    const RsvgRectangle viewport{0.0, 0.0, natural->first * scale, natural->second * scale};
    GError* error = nullptr;
    rsvg_handle_render_document(m_handle->rsvg, cairo, &viewport, &error);
    if (error)
        g_error_free(error);
    cairo_destroy(cairo);
    // Pending drawing must reach the surface's memory before its bytes are read.
    cairo_surface_flush(surface);

    // Cairo keeps premultiplied alpha in native-endian 32-bit words (A in the top byte);
    // textures take straight-alpha RGBA bytes.
    const uint8_t* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
    {
        // Rows are addressed by cairo's stride, which can exceed width * 4.
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
        uint8_t* out = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x)
        {
            const uint32_t argb = row[x];
            const uint32_t alpha = argb >> 24;
            // Fully transparent pixels keep the zeros already in the buffer, which also avoids
            // dividing by zero.
            if (alpha == 0)
                continue;
            const auto straight = [alpha](uint32_t premultiplied) {
                // This undoes the premultiplication with rounding. For example, 64 at alpha 128
                // gives (64*255+64)/128 = 128. The clamp keeps a channel above its alpha at 255.
                return static_cast<uint8_t>(std::min<uint32_t>(255, (premultiplied * 255 + alpha / 2) / alpha));
            };
            out[4 * x + 0] = straight((argb >> 16) & 0xFF);
            out[4 * x + 1] = straight((argb >> 8) & 0xFF);
            out[4 * x + 2] = straight(argb & 0xFF);
            out[4 * x + 3] = static_cast<uint8_t>(alpha);
        }
    }
    cairo_surface_destroy(surface);
    return rgba;
}

}  // namespace multiviewer
