#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace multiviewer
{

// An SVG document parsed with librsvg, rasterised with cairo.
class CSvgImage
{
public:
    // Null when the bytes are not an SVG document librsvg can read.
    static std::unique_ptr<CSvgImage> Parse(const uint8_t* data, size_t size);
    ~CSvgImage();
    CSvgImage(const CSvgImage&) = delete;
    CSvgImage& operator=(const CSvgImage&) = delete;

    // The document's own size in pixels at 96 dpi: its width and height, or its viewBox when it
    // has no absolute size. Empty when it has neither.
    std::optional<std::pair<float, float>> NaturalSize() const;

    // width x height RGBA pixels with straight alpha, rows top to bottom: the document drawn
    // from the top-left corner at scale times its natural size, transparent elsewhere.
    std::vector<uint8_t> Render(int width, int height, float scale) const;

private:
    struct Handle;
    explicit CSvgImage(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};

}  // namespace multiviewer
