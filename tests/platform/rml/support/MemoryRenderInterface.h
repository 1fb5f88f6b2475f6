#pragma once

#include <Rml/Core.h>

#include <map>
#include <string>
#include <vector>

namespace rmltest
{

// A render interface that rasterises into an RGBA image in memory, so drawing can be checked
// pixel by pixel without a window. Triangles are filled where pixel centres fall inside;
// colours and nearest-sampled textures multiply; blending is straight alpha over, with
// optional layers for group opacity. It also counts the calls a frame makes.
class MemoryRenderInterface : public Rml::RenderInterface
{
public:
    struct Image
    {
        int width = 0, height = 0;
        std::vector<Rml::byte> rgba;
    };
    struct Counts
    {
        int render_geometry = 0, compile = 0, render_compiled = 0, release_compiled = 0;
        int load_texture = 0, generate_texture = 0, release_texture = 0;
        int push_layer = 0;
    };

    MemoryRenderInterface(int width, int height);

    void Clear(Rml::Colourb colour = {0, 0, 0, 255});
    Rml::Colourb Pixel(int x, int y) const;
    // Sources LoadTexture can open (anything else fails).
    std::map<std::string, Image> sources;
    Counts counts;
    std::vector<std::string> loaded_sources;
    // Whether it draws layers for group opacity (off: like an interface without them).
    bool layers = false;
    int live_textures = 0;
    int live_geometry = 0;

    void RenderGeometry(Rml::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                        Rml::TextureHandle texture, const Rml::Vector2f& translation) override;
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                                Rml::TextureHandle texture) override;
    void RenderCompiledGeometry(Rml::CompiledGeometryHandle geometry, const Rml::Vector2f& translation) override;
    void ReleaseCompiledGeometry(Rml::CompiledGeometryHandle geometry) override;
    void EnableScissorRegion(bool enable) override { scissor_enabled_ = enable; }
    void SetScissorRegion(int x, int y, int width, int height) override { scissor_ = {x, y, width, height}; }
    bool LoadTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions, const Rml::String& source) override;
    bool GenerateTexture(Rml::TextureHandle& handle, const Rml::byte* source, const Rml::Vector2i& dimensions) override;
    void ReleaseTexture(Rml::TextureHandle texture) override;
    void SetTransform(const Rml::Matrix4f* transform) override;
    // A layer starts transparent and is blended onto the one below, its colours weighted by
    // their alpha, with the opacity.
    bool PushLayer() override;
    void PopLayer(float opacity) override;
    // Textures whose every pixel has full alpha.
    bool IsTextureOpaque(Rml::TextureHandle texture) override;

private:
    struct Geometry
    {
        std::vector<Rml::Vertex> vertices;
        std::vector<int> indices;
        Rml::TextureHandle texture;
    };
    struct Rect
    {
        int x, y, width, height;
    };

    void Draw(const Rml::Vertex* vertices, const int* indices, int num_indices, Rml::TextureHandle texture,
              Rml::Vector2f translation);
    void Triangle(const Rml::Vertex* v[3], const Rml::Vector2f p[3], const Image* texture);

    int width_, height_;
    std::vector<Rml::byte> pixels_;
    std::vector<std::vector<Rml::byte>> layers_below_;
    bool scissor_enabled_ = false;
    Rect scissor_{0, 0, 0, 0};
    bool has_transform_ = false;
    Rml::Matrix4f transform_;
    std::map<Rml::TextureHandle, Image> textures_;
    std::map<Rml::CompiledGeometryHandle, Geometry> geometry_;
    uintptr_t next_handle_ = 1;
};

}  // namespace rmltest
