/*
 * Software rasteriser behind the memory render interface. Geometry, whether drawn at once or
 * compiled, goes through Draw, which offsets each index triple, applies any transform and hands it
 * to Triangle to fill pixels_. Textures and compiled geometry sit in maps keyed by handles from
 * one shared counter, so within one instance a texture handle never equals a geometry handle.
 * PushLayer stacks the current image and starts a fresh one, and PopLayer blends it back. Every
 * call is counted, and live totals track what is still held.
 */
#include "MemoryRenderInterface.h"

#include <algorithm>
#include <cmath>

namespace rmltest
{

// The buffer holds four bytes per pixel, row by row, and Clear fills it with its default of opaque
// black.
MemoryRenderInterface::MemoryRenderInterface(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4)
{
    Clear();
}

void MemoryRenderInterface::Clear(Rml::Colourb colour)
{
    for (size_t i = 0; i < pixels_.size(); i += 4)
    {
        pixels_[i] = colour.red;
        pixels_[i + 1] = colour.green;
        pixels_[i + 2] = colour.blue;
        pixels_[i + 3] = colour.alpha;
    }
}

Rml::Colourb MemoryRenderInterface::Pixel(int x, int y) const
{
    // Callers must keep x in [0, width) and y in [0, height); pixel (2, 1) of a 400-wide image
    // starts at byte (400 + 2) * 4 = 1608.
    const Rml::byte* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void MemoryRenderInterface::RenderGeometry(Rml::Vertex* vertices, int, int* indices, int num_indices,
                                           Rml::TextureHandle texture, const Rml::Vector2f& translation)
{
    ++counts.render_geometry;
    Draw(vertices, indices, num_indices, texture, translation);
}

// Vertices and indices are copied, so the caller's arrays may go away. The texture handle is only
// looked up when the geometry is drawn.
Rml::CompiledGeometryHandle MemoryRenderInterface::CompileGeometry(Rml::Vertex* vertices, int num_vertices,
                                                                   int* indices, int num_indices,
                                                                   Rml::TextureHandle texture)
{
    ++counts.compile;
    ++live_geometry;
    Rml::CompiledGeometryHandle handle = next_handle_++;
    geometry_[handle] = {std::vector<Rml::Vertex>(vertices, vertices + num_vertices),
                         std::vector<int>(indices, indices + num_indices), texture};
    return handle;
}

void MemoryRenderInterface::RenderCompiledGeometry(Rml::CompiledGeometryHandle handle, const Rml::Vector2f& translation)
{
    ++counts.render_compiled;
    // An unknown or released handle draws nothing but still counts as a render call.
    auto it = geometry_.find(handle);
    if (it != geometry_.end())
        Draw(it->second.vertices.data(), it->second.indices.data(), static_cast<int>(it->second.indices.size()),
             it->second.texture, translation);
}

void MemoryRenderInterface::ReleaseCompiledGeometry(Rml::CompiledGeometryHandle handle)
{
    ++counts.release_compiled;
    // live_geometry drops only when the handle was held, so releasing it twice does not push the
    // count below the real number.
    if (geometry_.erase(handle))
        --live_geometry;
}

// Unknown handles report not opaque. The check reads byte 3 of each pixel, the alpha, so a known
// texture with no pixels counts as opaque.
bool MemoryRenderInterface::IsTextureOpaque(Rml::TextureHandle texture)
{
    auto it = textures_.find(texture);
    if (it == textures_.end())
        return false;
    for (size_t i = 3; i < it->second.rgba.size(); i += 4)
        if (it->second.rgba[i] != 255)
            return false;
    return true;
}

bool MemoryRenderInterface::LoadTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions,
                                        const Rml::String& source)
{
    // Every request is recorded, including failing ones. The image is copied out of sources, so
    // later edits to sources leave a loaded texture unchanged.
    ++counts.load_texture;
    loaded_sources.push_back(source);
    auto it = sources.find(source);
    if (it == sources.end())
        return false;
    handle = next_handle_++;
    textures_[handle] = it->second;
    dimensions = {it->second.width, it->second.height};
    ++live_textures;
    return true;
}

bool MemoryRenderInterface::GenerateTexture(Rml::TextureHandle& handle, const Rml::byte* source,
                                            const Rml::Vector2i& dimensions)
{
    ++counts.generate_texture;
    handle = next_handle_++;
    // Copies width * height * 4 bytes from source; a 2 x 3 texture takes 24 bytes. This call never
    // fails.
    textures_[handle] = {dimensions.x, dimensions.y,
                         std::vector<Rml::byte>(source, source + static_cast<size_t>(dimensions.x) * dimensions.y * 4)};
    ++live_textures;
    return true;
}

void MemoryRenderInterface::ReleaseTexture(Rml::TextureHandle texture)
{
    ++counts.release_texture;
    if (textures_.erase(texture))
        --live_textures;
}

void MemoryRenderInterface::SetTransform(const Rml::Matrix4f* transform)
{
    // A null pointer switches transforming off; the last matrix stays stored but is not used.
    has_transform_ = transform != nullptr;
    if (transform)
        transform_ = *transform;
}

bool MemoryRenderInterface::PushLayer()
{
    // With layers off the push is refused and not counted, so the caller has to manage without
    // group opacity.
    if (!layers)
        return false;
    ++counts.push_layer;
    // The current image moves onto the stack, and drawing continues on a transparent black image
    // of the same size.
    layers_below_.push_back(std::move(pixels_));
    pixels_.assign(layers_below_.back().size(), 0);
    return true;
}

void MemoryRenderInterface::PopLayer(float opacity)
{
    // A pop with no matching push does nothing.
    if (layers_below_.empty())
        return;
    std::vector<Rml::byte> layer = std::move(pixels_);
    pixels_ = std::move(layers_below_.back());
    layers_below_.pop_back();
    for (size_t i = 0; i < pixels_.size(); i += 4)
    {
        // Layer colours already carry their coverage, so they are only scaled by opacity, while
        // the pixel below keeps a share of one minus the layer alpha times opacity. A layer pixel
        // (255, 0, 0, 255) at opacity 0.5 over opaque black gives alpha 0.5, red lround(127.5) =
        // 128 and alpha byte lround(127.5 + 127.5) = 255.
        const float alpha = layer[i + 3] / 255.0f * opacity;
        for (size_t k = 0; k < 3; ++k)
            pixels_[i + k] = static_cast<Rml::byte>(std::lround(layer[i + k] * opacity + pixels_[i + k] * (1.0f - alpha)));
        pixels_[i + 3] = static_cast<Rml::byte>(std::lround(alpha * 255.0f + pixels_[i + 3] * (1.0f - alpha)));
    }
}

void MemoryRenderInterface::Draw(const Rml::Vertex* vertices, const int* indices, int num_indices,
                                 Rml::TextureHandle texture, Rml::Vector2f translation)
{
    const Image* image = nullptr;
    // A non-zero handle that is not loaded skips the whole draw; handle 0 draws without a texture.
    if (texture)
    {
        auto it = textures_.find(texture);
        if (it == textures_.end())
            return;
        image = &it->second;
    }
    // Indices are taken three at a time, and one or two left over at the end are ignored.
    for (int i = 0; i + 2 < num_indices; i += 3)
    {
        const Rml::Vertex* v[3] = {&vertices[indices[i]], &vertices[indices[i + 1]], &vertices[indices[i + 2]]};
        Rml::Vector2f p[3];
        for (int k = 0; k < 3; ++k)
        {
            // The translation is added before the transform, so the matrix receives translated
            // positions.
            p[k] = v[k]->position + translation;
            if (has_transform_)
                transform_.TransformPoint(p[k].x, p[k].y);
        }
        Triangle(v, p, image);
    }
}

void MemoryRenderInterface::Triangle(const Rml::Vertex* v[3], const Rml::Vector2f p[3], const Image* texture)
{
    // Twice the signed area. Dividing the edge terms by it makes the weights positive inside the
    // triangle whichever way it winds. Triangles with almost no area are dropped.
    float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (std::fabs(area) < 1e-6f)
        return;
    // The bounding box is rounded outward and clamped to the image. With the scissor on it is also
    // cut to the scissor rectangle, so nothing outside it is touched; x from 10.2 to 20.7 scans
    // columns 10 to 20.
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    int x1 = std::min(width_, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    int y1 = std::min(height_, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    if (scissor_enabled_)
    {
        x0 = std::max(x0, scissor_.x);
        y0 = std::max(y0, scissor_.y);
        x1 = std::min(x1, scissor_.x + scissor_.width);
        y1 = std::min(y1, scissor_.y + scissor_.height);
    }
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            // Sampled a hair off the pixel centre, so that a centre on the edge shared by two
            // triangles of a quad is filled once, not blended twice.
            float px = x + 0.5f + 1e-4f, py = y + 0.5f + 2e-4f;
            // Barycentric weights of the sample point. Each one comes from the edge opposite its
            // vertex, and a negative weight means the point lies outside.
            float w0 = ((p[1].x - px) * (p[2].y - py) - (p[2].x - px) * (p[1].y - py)) / area;
            float w1 = ((p[2].x - px) * (p[0].y - py) - (p[0].x - px) * (p[2].y - py)) / area;
            float w2 = 1.0f - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            float c[4];
            // The colour is read as four consecutive bytes starting at red, in red, green, blue,
            // alpha order.
            const Rml::byte* channels[3] = {&v[0]->colour.red, &v[1]->colour.red, &v[2]->colour.red};
            for (int k = 0; k < 4; ++k)
                c[k] = (w0 * channels[0][k] + w1 * channels[1][k] + w2 * channels[2][k]) / 255.0f;
            if (texture && texture->width > 0)
            {
                float u = w0 * v[0]->tex_coord.x + w1 * v[1]->tex_coord.x + w2 * v[2]->tex_coord.x;
                float t = w0 * v[0]->tex_coord.y + w1 * v[1]->tex_coord.y + w2 * v[2]->tex_coord.y;
                // Coordinates from 0 to 1 map to texels by truncation and are clamped at the
                // edges; u = 0.99 on a 4-wide texture picks texel 3.
                int tx = std::clamp(static_cast<int>(u * texture->width), 0, texture->width - 1);
                int ty = std::clamp(static_cast<int>(t * texture->height), 0, texture->height - 1);
                const Rml::byte* texel = &texture->rgba[(static_cast<size_t>(ty) * texture->width + tx) * 4];
                for (int k = 0; k < 4; ++k)
                    c[k] *= texel[k] / 255.0f;
            }
            Rml::byte* d = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
            // Colour channels end up weighted by coverage (so a layer holds them premultiplied);
            // alpha is coverage over coverage.
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<Rml::byte>(std::lround(c[k] * 255.0f * c[3] + d[k] * (1.0f - c[3])));
            // Half-covered white (1, 1, 1, 0.5) over opaque black gives colour lround(127.5) = 128
            // and alpha lround(127.5 + 127.5) = 255.
            d[3] = static_cast<Rml::byte>(std::lround(c[3] * 255.0f + d[3] * (1.0f - c[3])));
        }
}

}  // namespace rmltest
