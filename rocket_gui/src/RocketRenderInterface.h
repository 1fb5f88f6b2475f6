#pragma once

#include <GL/glew.h>
#include <Rml/RenderInterface.h>

#include "PixelUnpackPool.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include <unordered_map>

struct SDL_Window;

namespace Rml
{
class Context;
}

namespace multiviewer
{

// Draws the GUI documents with OpenGL: textures from files (SVG, raster images), live video
// slots ("video://N"), a checkerboard for what cannot be loaded, scissor clipping and
// transforms. Keeps per-slot crop matrices that views set for live video. The shader subclass
// is the one the GUI creates; this base draws with the fixed-function pipeline.
class CRocketRenderInterface : public Rml::RenderInterface
{
public:
    static constexpr int VideoSlotCount = 1000;
    // A slot that never had a texture.
    static constexpr Rml::TextureHandle NoVideoTexture = ~Rml::TextureHandle{0};

    explicit CRocketRenderInterface(const Rml::Vector2i& viewport);
    ~CRocketRenderInterface() override;

    void RenderGeometry(Rml::Vertex* vertices, int vertexCount, int* indices, int indexCount,
                        Rml::TextureHandle texture, const Rml::Vector2f& translation) override;
    void EnableScissorRegion(bool enable) override;
    // Window pixels, y downwards; with a transform only its translation is honoured.
    void SetScissorRegion(int x, int y, int width, int height) override;
    bool LoadTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions, const Rml::String& source) override;
    bool GenerateTexture(Rml::TextureHandle& handle, const Rml::byte* rgba, const Rml::Vector2i& dimensions) override;
    void ReleaseTexture(Rml::TextureHandle handle) override;
    void SetTransform(const Rml::Matrix4f* transform) override;
    // Live video textures are: their pictures carry no alpha.
    bool IsTextureOpaque(Rml::TextureHandle texture) override;

    // Largest picture, in pixels, that an image file may decode to; bigger ones are refused
    // before they are decoded (a small file can hold a picture of gigabytes).
    static constexpr int64_t MaxImagePixels = 32 * 1024 * 1024;

    // A texture from pixel bytes of the given format, clamped at the edges; the handle is the GL
    // texture id. With mipmaps it is minified smoothly (images and live video shown smaller
    // than they are); without, it is sampled as it is (the glyph atlas, drawn 1:1).
    virtual bool CreateTexture(Rml::TextureHandle& handle, const void* pixels, const Rml::Vector2i& dimensions,
                               GLenum format, GLint filter, GLint internalFormat, bool mipmaps = false);
    // The 4 x 4 grey checkerboard shown for images that cannot be loaded.
    virtual bool GenerateMissingTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions);
    virtual void Clear();
    virtual void SwapBuffers(SDL_Window* window);

    void SetDimensions(const Rml::Vector2i& viewport);
    // The context whose pixel ratio scales SVG images.
    void SetContext(Rml::Context* context);
    // 2 for a 1920 x 1080 viewport, 3 for 3840 x 2160, else 0.
    int32_t GetResolutionClass() const { return m_resolutionClass; }
    static int32_t ResolutionClass(const Rml::Vector2i& viewport);

    // Where the slot's current texture handle is kept (NoVideoTexture before its "video://"
    // image was loaded, 0 after it was released); null for a slot outside the table.
    const Rml::TextureHandle* GetVideoTexture(int slot) const;
    // Crop of the slot's current texture, kept until it is reset or the texture released;
    // ignored while the slot has no live texture.
    void SetVideoTextureMatrix(int slot, const Rml::Matrix4f& matrix);
    void ResetVideoTextureMatrix(int slot);
    // The crop of the slot's current texture; null when it has none.
    const Rml::Matrix4f* GetVideoTextureMatrix(int slot) const;
    // Uploads a width x height BGRA picture into the slot's texture, reallocating it only when
    // the size changes. False, doing nothing, when the slot has no live texture. Smaller levels
    // are made when the picture is drawn smaller than it is, and only those that size needs.
    bool UploadVideoFrame(int slot, const uint8_t* bgra, int width, int height);
    // The picture size at which the slot's texture was last drawn texel for pixel (its drawn
    // size through its crop); 0 x 0 before it was drawn. A picture of this size needs no
    // smaller levels.
    Rml::Vector2i GetVideoShownSize(int slot) const;
    // Memory to make the slot's pictures in: pixel-unpack buffers that UploadVideoFrame uploads
    // from without copying them first. Null where the driver has no such buffers or for a slot
    // outside the table; pictures in any other memory upload as well.
    std::shared_ptr<IPictureMemory> GetVideoUploadMemory(int slot);

    // Grows whenever what a texture shows may have changed (made, released, a video frame
    // uploaded or written by another thread): a frame drawn after it can look different.
    uint64_t ContentVersion() const { return m_contentVersion.load(std::memory_order_acquire); }

protected:
    // Null when the texture has no crop matrix.
    const Rml::Matrix4f* TextureMatrix(Rml::TextureHandle handle) const;
    // Window pixels to clip space, (0, 0) at the top-left corner.
    Rml::Matrix4f Projection() const;
    const Rml::Matrix4f* Transform() const { return m_transform; }
    const Rml::Vector2i& Viewport() const { return m_viewport; }
    Rml::TextureHandle VideoTextureUnlocked(int slot) const;
    // Before a live video texture is drawn over quadSize window pixels with texture coordinates
    // spanning texCoordSpan (before its crop): notes the size it is shown at and makes the
    // smaller levels that size needs when its picture lacks them. Other textures are left alone.
    void PrepareVideoTextureForDrawing(Rml::TextureHandle handle, const Rml::Vector2f& quadSize,
                                       const Rml::Vector2f& texCoordSpan);

    void ContentChanged() { m_contentVersion.fetch_add(1, std::memory_order_acq_rel); }

    // Guards the video slots against the GPU compositor's thread (and, in the shader subclass,
    // the texture overrides); held only around table accesses, never during GL calls.
    mutable std::mutex m_slotLock;

private:
    bool LoadVideoTexture(int slot, Rml::TextureHandle& handle, Rml::Vector2i& dimensions, const Rml::String& source);
    bool LoadSvgTexture(const std::vector<uint8_t>& bytes, int queryWidth, int queryHeight, Rml::TextureHandle& handle,
                        Rml::Vector2i& dimensions, const Rml::String& source);
    bool LoadMissingTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions, const Rml::String& source);

    Rml::Context* m_context = nullptr;
    int32_t m_resolutionClass = 0;
    Rml::Vector2i m_viewport;
    const Rml::Matrix4f* m_transform = nullptr;
    std::array<Rml::TextureHandle, VideoSlotCount> m_videoSlots;
    std::unordered_map<Rml::TextureHandle, Rml::Matrix4f> m_textureMatrices;
    struct VideoTexture
    {
        Rml::Vector2i size;   // of its picture, so uploads of the same size only replace pixels
        Rml::Vector2i shown;  // texels drawn 1:1 at its last drawing; 0 x 0 before
        int levels = 0;       // smaller levels made from the current picture
        bool nearest = false; // sampled texel for pixel, drawn at its own size
    };
    std::unordered_map<Rml::TextureHandle, VideoTexture> m_videoTextures;
    // Per slot, made when first asked for; null where the driver has none.
    std::unordered_map<int, std::shared_ptr<CPixelUnpackPool>> m_uploadPools;
    std::atomic<uint64_t> m_contentVersion{0};
};

}  // namespace multiviewer
