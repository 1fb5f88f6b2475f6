/*
 * Draws the GUI with fixed-function OpenGL and makes its textures. Images are read from the
 * virtual file system: raster files are decoded with stb_image, SVG files are rendered through
 * CSvgImage, and a source naming a video slot becomes a texture that UploadVideoFrame later fills.
 * m_videoSlots maps each slot to its texture handle under m_slotLock, while m_videoTextures keeps
 * each video texture's size, shown size, mip level count and filter state, and m_textureMatrices
 * keeps per-texture crops. Every change to a texture or crop calls ContentChanged.
 * PrepareVideoTextureForDrawing adds mip levels when a picture is drawn smaller, and the next
 * upload drops them again.
 */
#include "RocketRenderInterface.h"

#include "SvgImage.h"
#include "TextureSource.h"
#include "VirtualFileSystem.h"

#include <Rml/Context.h>
#include <SDL.h>
#include <easylogging++.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace multiviewer
{

namespace
{

// How many smaller levels a picture of this size needs to be drawn at `shown` without skipping
// texels: none up to half again its size (linear filtering still reads every texel), then as
// many as halve it to the shown size, at most down to one texel.
int MinificationLevels(const Rml::Vector2i& size, const Rml::Vector2i& shown)
{
    // With no shown size there is nothing to divide by, so no levels are needed.
    if (shown.x < 1 || shown.y < 1)
        return 0;
    const float ratio = std::max(static_cast<float>(size.x) / static_cast<float>(shown.x),
                                 static_cast<float>(size.y) / static_cast<float>(shown.y));
    if (ratio <= 1.5f)
        return 0;
    const int full = static_cast<int>(std::floor(std::log2(static_cast<float>(std::max(size.x, size.y)))));
    // A 1920 x 1080 picture shown at 640 x 360 has ratio 3: ceil(log2 3) is 2 and floor(log2 1920)
    // is 10, so 2 levels. At 1280 x 720 the ratio is 1.5, which gives 0.
    return std::min(full, static_cast<int>(std::ceil(std::log2(ratio))));
}

bool EndsWithSvg(const std::string& path)
{
    static const std::string suffix = ".svg";
    // The suffix match is case-sensitive, so a path ending in ".SVG" is decoded as a raster image.
    return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

CRocketRenderInterface::CRocketRenderInterface(const Rml::Vector2i& viewport)
{
    // NoVideoTexture marks a slot that never had a texture; ReleaseTexture writes 0 instead, and
    // later checks treat either value as empty.
    m_videoSlots.fill(NoVideoTexture);
    SetDimensions(viewport);
}

CRocketRenderInterface::~CRocketRenderInterface()
{
    // GetVideoUploadMemory hands out shared pointers, so a pool may outlive this object; each pool
    // is closed here.
    for (auto& [slot, pool] : m_uploadPools)
        if (pool)
            pool->Close();
}

int32_t CRocketRenderInterface::ResolutionClass(const Rml::Vector2i& viewport)
{
    // Any other size, such as 2560 x 1440, gets class 0.
    if (viewport == Rml::Vector2i(1920, 1080))
        return 2;
    if (viewport == Rml::Vector2i(3840, 2160))
        return 3;
    return 0;
}

void CRocketRenderInterface::SetDimensions(const Rml::Vector2i& viewport)
{
    m_viewport = viewport;
    m_resolutionClass = ResolutionClass(viewport);
}

void CRocketRenderInterface::SetContext(Rml::Context* context)
{
    m_context = context;
}

Rml::Matrix4f CRocketRenderInterface::Projection() const
{
    const float width = static_cast<float>(m_viewport.x);
    const float height = static_cast<float>(m_viewport.y);
    // Maps GUI pixels, with the origin at the top left, to clip space: x' = 2x/width - 1 and y' =
    // 1 - 2y/height. With a width of 1920, x = 960 lands at 0, and y = 0 lands at the top edge.
    return Rml::Matrix4f::FromColumns(
        {2.0f / width, 0, 0, 0, 0, -2.0f / height, 0, 0, 0, 0, -1.0f, 0, -1.0f, 1.0f, 0, 1.0f});
}

void CRocketRenderInterface::RenderGeometry(Rml::Vertex* vertices, int vertexCount, int* indices, int indexCount,
                                            Rml::TextureHandle texture, const Rml::Vector2f& translation)
{
    // Unbinds any shader left by other drawing so the fixed-function matrices below take effect.
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(Projection().data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The GUI transform goes on first, so the per-call translation happens inside the transformed
    // space.
    if (m_transform)
        glMultMatrixf(m_transform->data());
    glTranslatef(translation.x, translation.y, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glMatrixMode(GL_TEXTURE);
    const Rml::Matrix4f* matrix = TextureMatrix(texture);
    // Loaded on every draw, so a crop set for one video texture never carries over to the next
    // texture drawn; textures without a crop get identity.
    glLoadMatrixf(matrix ? matrix->data() : Rml::Matrix4f::Identity().data());
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < indexCount; ++i)
    {
        const int index = indices[i];
        // An index outside the vertex array is skipped instead of being read.
        if (index < 0 || index >= vertexCount)
            continue;
        const Rml::Vertex& vertex = vertices[index];
        glColor4ub(vertex.colour.red, vertex.colour.green, vertex.colour.blue, vertex.colour.alpha);
        glTexCoord2f(vertex.tex_coord.x, vertex.tex_coord.y);
        glVertex2f(vertex.position.x, vertex.position.y);
    }
    glEnd();
    // Leaves modelview as the current mode so that later matrix calls do not change the texture
    // matrix.
    glMatrixMode(GL_MODELVIEW);
}

void CRocketRenderInterface::EnableScissorRegion(bool enable)
{
    if (enable)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

void CRocketRenderInterface::SetScissorRegion(int x, int y, int width, int height)
{
    // The GUI measures y down from the top, but glScissor takes the lower-left corner: with a
    // viewport height of 1080, y = 100 and height = 200, the box starts at 780.
    int lower = m_viewport.y - y - height;
    if (m_transform)
    {
        // Only the translation part of the transform (entries 12 and 13) moves the box; y is
        // subtracted because the axis is flipped.
        x = static_cast<int>(static_cast<float>(x) + m_transform->data()[12]);
        lower = static_cast<int>(static_cast<float>(lower) - m_transform->data()[13]);
    }
    glScissor(x, lower, width, height);
}

bool CRocketRenderInterface::LoadTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions,
                                         const Rml::String& source)
{
    int queryWidth = 0;
    int queryHeight = 0;
    std::string path;
    ParseTextureSource(source, queryWidth, queryHeight, path);
    // Video slot sources never touch the file system.
    if (const auto slot = VideoSlotOfSource(path))
        return LoadVideoTexture(*slot, handle, dimensions, source);

    auto file = CVirtualFileSystem::GetInstance()->Open(path);
    if (!file)
        return LoadMissingTexture(handle, dimensions, source);
    // One byte more than the file, zero, for parsers that want terminated text.
    std::vector<uint8_t> bytes(file->Size() + 1, 0);
    // Trims the buffer to the bytes actually read, plus the terminating zero, so a short read
    // leaves no stale zeros inside the data.
    bytes.resize(file->Read(bytes.data(), file->Size()) + 1);
    // The file is closed before any decoding starts.
    file.reset();

    if (EndsWithSvg(path))
        return LoadSvgTexture(bytes, queryWidth, queryHeight, handle, dimensions, source);

    int width = 0;
    int height = 0;
    int channels = 0;
    // Only the header is read here, so an oversized image is refused before stb_image allocates
    // its pixels. The product is taken in 64 bits, so 50000 x 50000 cannot overflow int.
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size() - 1), &width, &height, &channels) &&
        static_cast<int64_t>(width) * height > MaxImagePixels)
    {
        LOG(ERROR) << "image " << source << " is " << width << " x " << height << " pixels, more than the "
                   << MaxImagePixels << " an image may have";
        // Returns the checkerboard, which reports success, so the document still lays out.
        return GenerateMissingTexture(handle, dimensions);
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size() - 1), &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels)
        return LoadMissingTexture(handle, dimensions, source);
    dimensions = {width, height};
    return CreateTexture(handle, pixels.get(), dimensions, GL_RGBA, GL_LINEAR, GL_RGBA, true);
}

bool CRocketRenderInterface::LoadVideoTexture(int slot, Rml::TextureHandle& handle, Rml::Vector2i& dimensions,
                                              const Rml::String& source)
{
    // The slot table is fixed; a number outside it must not write past it.
    if (slot < 0 || slot >= VideoSlotCount)
    {
        LOG(ERROR) << "no such video slot: " << source;
        return GenerateMissingTexture(handle, dimensions);
    }
    // A 4 x 4 black placeholder; the first real frame has a different size, so UploadVideoFrame
    // re-specifies the texture.
    const std::array<uint8_t, 4 * 4 * 3> black{};
    dimensions = {4, 4};
    CreateTexture(handle, black.data(), dimensions, GL_RGB, GL_LINEAR, GL_RGB);
    // Levels are made when a picture is drawn smaller than it is; until then there are none.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The picture keeps no alpha: whatever the bytes uploaded hold there, it is drawn opaque.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // m_slotLock guards only the slot table, not m_videoTextures. If the slot already held a
    // handle, that handle is replaced but keeps its entry here until it is released.
    m_videoTextures[handle] = VideoTexture{dimensions, {}, 0};
    std::lock_guard lock(m_slotLock);
    m_videoSlots[static_cast<size_t>(slot)] = handle;
    return true;
}

bool CRocketRenderInterface::LoadSvgTexture(const std::vector<uint8_t>& bytes, int queryWidth, int queryHeight,
                                            Rml::TextureHandle& handle, Rml::Vector2i& dimensions,
                                            const Rml::String& source)
{
    // The terminating zero added by LoadTexture is left out of the size passed to the parser.
    const auto image = CSvgImage::Parse(bytes.data(), bytes.size() - 1);
    const auto natural = image ? image->NaturalSize() : std::nullopt;
    // Before SetContext is called, SVGs are sized at a ratio of 1.
    const float ratio = m_context ? m_context->GetDensityIndependentPixelRatio() : 1.0f;
    const auto size =
        natural ? ComputeSvgTextureSize(natural->first, natural->second, queryWidth, queryHeight, ratio) : std::nullopt;
    // A failed parse, a missing natural size or no computed size all end with the missing-texture
    // checkerboard.
    if (!size)
        return LoadMissingTexture(handle, dimensions, source);
    const std::vector<uint8_t> rgba = image->Render(size->pixelWidth, size->pixelHeight, size->scale);
    // The library lays the image out at the reported size, while the texture holds pixelWidth x
    // pixelHeight texels.
    dimensions = {size->reportedWidth, size->reportedHeight};
    return CreateTexture(handle, rgba.data(), {size->pixelWidth, size->pixelHeight}, GL_RGBA, GL_LINEAR, GL_RGBA, true);
}

bool CRocketRenderInterface::LoadMissingTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions,
                                                const Rml::String& source)
{
    LOG(ERROR) << "error loading file: " << source;
    return GenerateMissingTexture(handle, dimensions);
}

bool CRocketRenderInterface::GenerateTexture(Rml::TextureHandle& handle, const Rml::byte* rgba,
                                             const Rml::Vector2i& dimensions)
{
    // Textures made this way get no mip levels.
    return CreateTexture(handle, rgba, dimensions, GL_RGBA, GL_LINEAR, GL_RGBA);
}

bool CRocketRenderInterface::CreateTexture(Rml::TextureHandle& handle, const void* pixels,
                                           const Rml::Vector2i& dimensions, GLenum format, GLint filter,
                                           GLint internalFormat, bool mipmaps)
{
    // Any new texture forces the next frame to be drawn.
    ContentChanged();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, dimensions.x, dimensions.y, 0, format, GL_UNSIGNED_BYTE, pixels);
    if (mipmaps)
        glGenerateMipmap(GL_TEXTURE_2D);
    // With mip levels, minification is trilinear; otherwise both filters use the given filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // The GL texture name serves directly as the handle. glGenTextures never returns 0, so 0 can
    // mark an empty slot.
    handle = texture;
    return true;
}

bool CRocketRenderInterface::GenerateMissingTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions)
{
    std::array<uint8_t, 4 * 4 * 4> checkerboard{};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            uint8_t* texel = checkerboard.data() + 4 * (row * 4 + column);
            texel[0] = texel[1] = texel[2] = 128;
            // Grey texels that alternate between opaque and half transparent; nearest filtering
            // keeps the squares sharp when enlarged.
            texel[3] = (row + column) % 2 == 0 ? 255 : 128;
        }
    }
    dimensions = {4, 4};
    return CreateTexture(handle, checkerboard.data(), dimensions, GL_RGBA, GL_NEAREST, GL_RGBA);
}

void CRocketRenderInterface::ReleaseTexture(Rml::TextureHandle handle)
{
    {
        std::lock_guard lock(m_slotLock);
        // Clears the first slot holding this handle, setting it to 0.
        auto slot = std::find(m_videoSlots.begin(), m_videoSlots.end(), handle);
        if (slot != m_videoSlots.end())
            *slot = 0;
    }
    ContentChanged();
    // GL hands released names out again: a later texture must not inherit this one's crop.
    m_textureMatrices.erase(handle);
    m_videoTextures.erase(handle);
    const GLuint texture = static_cast<GLuint>(handle);
    glDeleteTextures(1, &texture);
}

void CRocketRenderInterface::SetTransform(const Rml::Matrix4f* transform)
{
    m_transform = transform;
}

bool CRocketRenderInterface::IsTextureOpaque(Rml::TextureHandle texture)
{
    // Video textures count as opaque because their alpha is forced to one when they are created.
    return m_videoTextures.contains(texture);
}

void CRocketRenderInterface::Clear()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CRocketRenderInterface::SwapBuffers(SDL_Window* window)
{
    SDL_GL_SwapWindow(window);
}

const Rml::TextureHandle* CRocketRenderInterface::GetVideoTexture(int slot) const
{
    if (slot < 0 || slot >= VideoSlotCount)
        return nullptr;
    // Returns a pointer into the slot table and reads it without taking m_slotLock.
    return &m_videoSlots[static_cast<size_t>(slot)];
}

Rml::TextureHandle CRocketRenderInterface::VideoTextureUnlocked(int slot) const
{
    const Rml::TextureHandle* handle = GetVideoTexture(slot);
    return handle ? *handle : NoVideoTexture;
}

void CRocketRenderInterface::SetVideoTextureMatrix(int slot, const Rml::Matrix4f& matrix)
{
    const Rml::TextureHandle handle = VideoTextureUnlocked(slot);
    // Does nothing for a slot that never had a texture or whose texture was released.
    if (handle == NoVideoTexture || handle == 0)
        return;
    // Views set their crops every turn; only a new crop needs the picture drawn again.
    auto [stored, added] = m_textureMatrices.try_emplace(handle, matrix);
    if (!added && stored->second == matrix)
        return;
    stored->second = matrix;
    ContentChanged();
}

void CRocketRenderInterface::ResetVideoTextureMatrix(int slot)
{
    const Rml::TextureHandle* handle = GetVideoTexture(slot);
    // The frame counts as changed only if a crop was actually removed.
    if (handle && m_textureMatrices.erase(*handle) > 0)
        ContentChanged();
}

const Rml::Matrix4f* CRocketRenderInterface::GetVideoTextureMatrix(int slot) const
{
    const Rml::TextureHandle* handle = GetVideoTexture(slot);
    return handle ? TextureMatrix(*handle) : nullptr;
}

const Rml::Matrix4f* CRocketRenderInterface::TextureMatrix(Rml::TextureHandle handle) const
{
    auto found = m_textureMatrices.find(handle);
    return found == m_textureMatrices.end() ? nullptr : &found->second;
}

bool CRocketRenderInterface::UploadVideoFrame(int slot, const uint8_t* bgra, int width, int height)
{
    const Rml::TextureHandle handle = VideoTextureUnlocked(slot);
    auto video = m_videoTextures.find(handle);
    // Fails when the slot is empty, when its texture is not a known video texture, or when the
    // size is not positive.
    if (handle == NoVideoTexture || handle == 0 || video == m_videoTextures.end() || width <= 0 || height <= 0)
        return false;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(handle));
    // A picture made in one of the slot's pixel-unpack buffers is read from there.
    auto found = m_uploadPools.find(slot);
    CPixelUnpackPool* pool = found == m_uploadPools.end() ? nullptr : found->second.get();
    // Bind succeeds when bgra lies in one of the pool's buffers; the null pointer below then means
    // offset 0 in the bound unpack buffer.
    const bool fromBuffer = pool && pool->Bind(bgra);
    const uint8_t* pixels = fromBuffer ? nullptr : bgra;
    // An unsized RGBA texture specified from BGRA bytes lets the driver store the bytes as they
    // come, so an upload is a plain copy (a sized or RGB texture makes it swizzle every texel).
    if (video->second.size == Rml::Vector2i(width, height))
    {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
    else
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        video->second.size = {width, height};
    }
    if (fromBuffer)
        pool->Uploaded(bgra);
    // Service runs on every upload to a slot that has a pool, whether or not this frame came from
    // it.
    if (pool)
        pool->Service();
    // The smaller levels showed the previous picture: none are sampled until they are made again.
    if (video->second.levels > 0)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Restores the minification filter that matches the current nearest setting, because
        // trilinear filtering would need the levels that were just dropped.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, video->second.nearest ? GL_NEAREST : GL_LINEAR);
        video->second.levels = 0;
    }
    ContentChanged();
    return true;
}

std::shared_ptr<IPictureMemory> CRocketRenderInterface::GetVideoUploadMemory(int slot)
{
    if (slot < 0 || slot >= VideoSlotCount)
        return nullptr;
    // A slot's pool is made only on the first request; later calls return the same shared pointer.
    auto [pool, made] = m_uploadPools.try_emplace(slot);
    if (made)
        pool->second = CPixelUnpackPool::Create();
    return pool->second;
}

Rml::Vector2i CRocketRenderInterface::GetVideoShownSize(int slot) const
{
    auto video = m_videoTextures.find(VideoTextureUnlocked(slot));
    // Stays at zero until PrepareVideoTextureForDrawing has measured the texture.
    return video == m_videoTextures.end() ? Rml::Vector2i() : video->second.shown;
}

void CRocketRenderInterface::PrepareVideoTextureForDrawing(Rml::TextureHandle handle, const Rml::Vector2f& quadSize,
                                                           const Rml::Vector2f& texCoordSpan)
{
    auto video = m_videoTextures.find(handle);
    if (video == m_videoTextures.end())
        return;
    VideoTexture& texture = video->second;
    const Rml::Matrix4f* crop = TextureMatrix(handle);
    // The crop's diagonal scale narrows the span of the picture that is actually shown.
    const float spanX = texCoordSpan.x * (crop ? std::fabs(crop->data()[0]) : 1.0f);
    const float spanY = texCoordSpan.y * (crop ? std::fabs(crop->data()[5]) : 1.0f);
    if (spanX <= 0.0f || spanY <= 0.0f || quadSize.x < 1.0f || quadSize.y < 1.0f)
        return;
    // The shown size is the size at which the whole picture would be drawn. For a quad 960 wide
    // with span 1 and crop scale 0.5, spanX is 0.5, so it comes to 1920. The 0.01 keeps a float
    // result of 1920.004 from rounding up to 1921.
    texture.shown = {static_cast<int>(std::ceil(quadSize.x / spanX - 0.01f)),
                     static_cast<int>(std::ceil(quadSize.y / spanY - 0.01f))};
    // Drawn at its own size, each pixel shows one texel whole: nearest sampling gives the same
    // picture as filtering, for less work per pixel.
    const bool nearest = texture.shown == texture.size;
    if (nearest != texture.nearest)
    {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(handle));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
        // With levels present, minification stays trilinear and only magnification switches.
        if (texture.levels == 0)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
        texture.nearest = nearest;
    }
    const int needed = MinificationLevels(texture.size, texture.shown);
    // Levels only grow here: drawing the picture larger keeps the existing levels until the next
    // upload resets them to 0.
    if (needed <= texture.levels)
        return;
    // Only the levels this size samples: a picture shown at a third of its size needs two.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(handle));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, needed);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // glGenerateMipmap stops at GL_TEXTURE_MAX_LEVEL, so only the needed levels are built.
    glGenerateMipmap(GL_TEXTURE_2D);
    texture.levels = needed;
}

}  // namespace multiviewer
