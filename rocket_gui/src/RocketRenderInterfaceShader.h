#pragma once

#include "RocketRenderInterface.h"
#include "ShaderManager.h"
#include "VideoTextureOverrides.h"

#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace multiviewer
{

// The render interface the GUI uses: geometry compiled into static GL buffers and drawn with
// the GUI program ("shaders/gui.vs.glsl" and "shaders/gui.fs.glsl"); a slot's texture can be
// replaced by a GL texture of the GPU compositor.
class CRocketRenderInterfaceShader : public CRocketRenderInterface, public IVideoTextureOverrides
{
public:
    explicit CRocketRenderInterfaceShader(const Rml::Vector2i& viewport);
    ~CRocketRenderInterfaceShader() override;

    void RenderGeometry(Rml::Vertex* vertices, int vertexCount, int* indices, int indexCount,
                        Rml::TextureHandle texture, const Rml::Vector2f& translation) override;
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex* vertices, int vertexCount, int* indices, int indexCount,
                                                Rml::TextureHandle texture) override;
    void RenderCompiledGeometry(Rml::CompiledGeometryHandle geometry, const Rml::Vector2f& translation) override;
    void ReleaseCompiledGeometry(Rml::CompiledGeometryHandle geometry) override;
    void ReleaseTexture(Rml::TextureHandle handle) override;
    // Layers for group opacity: each a window-sized texture drawn through a framebuffer
    // object, holding its colours weighted by their alpha, blended onto the one below. Only the
    // box that the layer's geometry reached is blended, and cleared again for its next use: a
    // layer costs what it holds, not the whole window.
    bool PushLayer() override;
    void PopLayer(float opacity) override;
    // A slot's texture is, unless the GPU compositor's texture is drawn in its place.
    bool IsTextureOpaque(Rml::TextureHandle texture) override;
    // The window is cleared by the first drawing of the frame: when that is an opaque rectangle
    // over the whole window, its colour is the clear colour (or, textured, it covers the clear),
    // so no pixel is filled twice; otherwise the window is cleared before it is drawn.
    void Clear() override;
    void SwapBuffers(SDL_Window* window) override;

    // From any thread: draw the GL texture in place of the slot's current texture (0 draws it
    // untextured). Ignored for a slot outside the table.
    void SetVideoTextureOverride(int slot, int32_t glTexture) override;
    void RemoveVideoTextureOverride(int32_t glTexture) override;
    // Held by the writer of a slot's override texture while it writes it; drawing the override
    // waits for it, then brings CUDA's writes into GL, so the GUI never shows a half-written
    // picture. Empty for a slot outside the table. Taking it counts as a change of what the
    // slot shows.
    std::unique_lock<std::mutex> LockVideoTextureOverride(int slot) override;

private:
    struct Override
    {
        GLuint texture;
        int slot;
    };
    // What a slot's override is drawn from: a copy with smaller levels, so that a picture shown
    // smaller than it is stays smooth. The writer's texture has one level and its storage is
    // shared with CUDA, so it is copied rather than given levels of its own.
    struct OverrideCopy
    {
        GLuint texture = 0;
        GLuint source = 0;  // the override texture it was last copied from
        Rml::Vector2i size;
        bool stale = true;  // the writer wrote since the copy was made
    };
    struct UniformLocations
    {
        GLint projection, transformation, translation, textureMatrix, textureMap, useTexture;
    };

    // A box of window pixels, y downwards; empty when low is not above and left of high.
    struct PixelBox
    {
        Rml::Vector2i low, high;
        bool IsEmpty() const { return low.x >= high.x || low.y >= high.y; }
        void Add(const PixelBox& other);
    };
    struct Layer
    {
        GLuint framebuffer = 0;
        GLuint texture = 0;
        Rml::Vector2i size;
        PixelBox drawn;  // what geometry drew into since the layer was last cleared
    };
    void ReleaseLayer(Layer& layer);
    // The window pixels that geometry with this box of positions can cover, drawn with the
    // translation, the current transform and the scissor region.
    PixelBox CoveredPixels(Rml::Vector2f origin, Rml::Vector2f size, const Rml::Vector2f& translation) const;
    // Clears the window now when Clear asked for it and nothing has been drawn since.
    void ClearIfPending();
    // The texture to draw for the slot's override `texture`: its copy, made again after the
    // writer wrote, or the texture itself when it cannot be read. Called under the slot's
    // write lock, on the GL thread.
    GLuint MipmappedOverride(int slot, GLuint texture);

    std::unique_ptr<CShader> m_shader;
    std::vector<Layer> m_layers;  // kept between frames; the first m_layerDepth are in use
    size_t m_layerDepth = 0;
    GLint m_outerFramebuffer = 0;
    UniformLocations m_uniforms{};
    std::unordered_map<Rml::TextureHandle, Override> m_overrides;
    std::array<std::mutex, VideoSlotCount> m_overrideWriteLocks;
    std::array<OverrideCopy, VideoSlotCount> m_overrideCopies;  // each under its slot's write lock
    GLuint m_copyFramebuffer = 0;
    bool m_clearPending = false;
};

}  // namespace multiviewer
