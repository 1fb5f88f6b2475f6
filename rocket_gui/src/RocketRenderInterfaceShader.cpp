/*
 * Draws the GUI through one shader program. RenderGeometry compiles the vertices into a vertex
 * array with its own buffers, draws it once and frees it, while compiled geometry kept by the
 * caller is drawn the same way. The window clear asked for by Clear waits until the first drawing,
 * so an opaque rectangle over the whole window can stand in for it. Group opacity uses a stack of
 * window-sized framebuffer textures, kept between frames; each records the pixel box its geometry
 * reached, so only that box is cleared and blended back. Other threads can swap a slot's texture
 * for a GL texture under m_slotLock; drawing it waits on that slot's write lock and draws from a
 * mipmapped copy, which is made again after each write.
 */
#include "RocketRenderInterfaceShader.h"

#include <CudaGlInterop.h>
#include <Rml/RectangleGeometry.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace multiviewer
{

namespace
{

// The compiled-geometry handle given to Rml is the address of one of these; it lives until
// ReleaseCompiledGeometry deletes it.
struct CompiledGeometry
{
    // The vertex array records the attribute layout and the index buffer, so drawing needs only
    // this one binding.
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    Rml::TextureHandle texture = 0;
    GLsizei indexCount = 0;
    Rml::Vector2f origin, size;  // the box around its positions
    Rml::Vector2f texCoordSpan;  // the extent of its texture coordinates
    bool opaqueColours = false;  // every vertex colour has full alpha
    // One rectangle filling its box in one colour (Rml's quads: four corners, two triangles).
    bool uniformRectangle = false;
    Rml::Colourb colour;  // of its first vertex
};

// The width and height of the box around the points p.*member.
template <class Member>
void Extent(const Rml::Vertex* vertices, int count, Member member, Rml::Vector2f& low, Rml::Vector2f& size)
{
    // With no vertices, low and size are left as the caller had them.
    if (count <= 0)
        return;
    low = vertices[0].*member;
    Rml::Vector2f high = low;
    for (int i = 1; i < count; ++i)
    {
        const Rml::Vector2f& p = vertices[i].*member;
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    // Example: points (10, 5), (30, 20) and (15, 40) give low (10, 5), high (30, 40) and size (20,
    // 35).
    size = high - low;
}

}  // namespace

CRocketRenderInterfaceShader::CRocketRenderInterfaceShader(const Rml::Vector2i& viewport)
    : CRocketRenderInterface(viewport),
      m_shader(CShaderManager::Instance()->Load(
          {"shaders/gui.vs.glsl", "shaders/gui.fs.glsl"},
          {"textureMap", "textureMatrix", "transformation", "translation", "useTexture", "projection"}))
{
    // A uniform the program lacks gets location -1, which glUniform calls ignore; the list must
    // keep the field order of UniformLocations.
    const auto& uniforms = m_shader->GetData()->uniforms;
    const auto location = [&](const char* name) {
        auto found = uniforms.find(name);
        return found == uniforms.end() ? -1 : found->second;
    };
    m_uniforms = {location("projection"),    location("transformation"), location("translation"),
                  location("textureMatrix"), location("textureMap"),     location("useTexture")};
}

// Runs GL calls, so the GL context must still be current when this object is destroyed.
CRocketRenderInterfaceShader::~CRocketRenderInterfaceShader()
{
    for (Layer& layer : m_layers)
        ReleaseLayer(layer);
    for (OverrideCopy& copy : m_overrideCopies)
        if (copy.texture)
            glDeleteTextures(1, &copy.texture);
    if (m_copyFramebuffer)
        glDeleteFramebuffers(1, &m_copyFramebuffer);
}

// Resetting to the defaults leaves framebuffer 0 and an empty drawn box, which makes PushLayer
// allocate the layer again.
void CRocketRenderInterfaceShader::ReleaseLayer(Layer& layer)
{
    if (layer.framebuffer)
        glDeleteFramebuffers(1, &layer.framebuffer);
    if (layer.texture)
        glDeleteTextures(1, &layer.texture);
    layer = {};
}

bool CRocketRenderInterfaceShader::IsTextureOpaque(Rml::TextureHandle texture)
{
    {
        // Overrides are set from other threads, so the lookup is made under the slot lock; a
        // handle with an override is treated as not opaque, so its geometry is blended.
        std::lock_guard lock(m_slotLock);
        if (m_overrides.contains(texture))
            return false;
    }
    return CRocketRenderInterface::IsTextureOpaque(texture);
}

void CRocketRenderInterfaceShader::Clear()
{
    // Only marks the clear; ClearIfPending or the first RenderCompiledGeometry of the frame
    // performs it.
    m_clearPending = true;
}

void CRocketRenderInterfaceShader::ClearIfPending()
{
    if (!m_clearPending)
        return;
    m_clearPending = false;
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // glClear honours the scissor test, so it is switched off for the clear to reach the whole
    // window, then restored.
    glDisable(GL_SCISSOR_TEST);
    CRocketRenderInterface::Clear();
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void CRocketRenderInterfaceShader::SwapBuffers(SDL_Window* window)
{
    // A frame in which nothing was drawn is still cleared before it is shown.
    ClearIfPending();
    CRocketRenderInterface::SwapBuffers(window);
}

bool CRocketRenderInterfaceShader::PushLayer()
{
    // A pending window clear must happen before the layer's framebuffer is bound; otherwise the
    // first drawing inside the layer would perform it on the layer instead.
    ClearIfPending();
    const Rml::Vector2i size = Viewport();
    // The framebuffer bound outside all layers is noted, so that popping the last layer can bind
    // it again.
    if (m_layerDepth == 0)
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_outerFramebuffer);
    // The stack grows by at most one entry per push, and entries are kept to be reused.
    if (m_layers.size() <= m_layerDepth)
        m_layers.emplace_back();
    Layer& layer = m_layers[m_layerDepth];
    // A layer is allocated again when it has none yet or the viewport size changed.
    if (layer.framebuffer == 0 || layer.size != size)
    {
        ReleaseLayer(layer);
        glGenTextures(1, &layer.texture);
        glBindTexture(GL_TEXTURE_2D, layer.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &layer.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, layer.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layer.texture, 0);
        layer.size = size;
        // A new texture holds anything: cleared whole once.
        layer.drawn = {{0, 0}, size};
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            // On an incomplete framebuffer the layer is freed, the framebuffer below is bound
            // again and the depth is left unchanged.
            ReleaseLayer(layer);
            glBindFramebuffer(GL_FRAMEBUFFER,
                              static_cast<GLuint>(m_layerDepth == 0
                                                      ? m_outerFramebuffer
                                                      : static_cast<GLint>(m_layers[m_layerDepth - 1].framebuffer)));
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, layer.framebuffer);
    // What the layer's last use drew is cleared, whatever clipping is on; the rest of it is
    // clear already.
    if (!layer.drawn.IsEmpty())
    {
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        GLint scissorBox[4];
        GLfloat clearColour[4];
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        glEnable(GL_SCISSOR_TEST);
        // glScissor counts y from the bottom: with size.y 1080, a drawn box spanning y 100 to 300
        // gives scissor y 780 and height 200.
        glScissor(layer.drawn.low.x, size.y - layer.drawn.high.y, layer.drawn.high.x - layer.drawn.low.x,
                  layer.drawn.high.y - layer.drawn.low.y);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        if (!scissor)
            glDisable(GL_SCISSOR_TEST);
        layer.drawn = {};
    }
    // Inside a layer colours are weighted by coverage and alpha adds up as coverage does.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ++m_layerDepth;
    return true;
}

void CRocketRenderInterfaceShader::PopLayer(float opacity)
{
    // A pop with no layer pushed is ignored.
    if (m_layerDepth == 0)
        return;
    // After the decrement, m_layerDepth indexes the layer being popped, and the framebuffer bound
    // next is the one below it, or the outer one.
    const Layer& layer = m_layers[--m_layerDepth];
    glBindFramebuffer(GL_FRAMEBUFFER,
                      static_cast<GLuint>(m_layerDepth == 0
                                              ? m_outerFramebuffer
                                              : static_cast<GLint>(m_layers[m_layerDepth - 1].framebuffer)));
    // The part of the layer that was drawn into, its weighted colours scaled by the opacity;
    // what it holds was clipped when it was drawn, and elsewhere it is clear, which blends to
    // nothing.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The quad is given in window pixels and covers only the box already clipped when it was
    // drawn, so scissor and transform are both set aside for it.
    glDisable(GL_SCISSOR_TEST);
    const Rml::Matrix4f* transform = Transform();
    SetTransform(nullptr);
    // The layer's colours are already weighted by their alpha, so the source is added unweighted.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!layer.drawn.IsEmpty())
    {
        // Example: opacity 0.5 gives lround(127.5) = 128; values outside 0..1 are clamped first,
        // so 1.5 gives 255.
        const auto level = static_cast<Rml::byte>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
        const Rml::Colourb colour{level, level, level, level};
        const auto x0 = static_cast<float>(layer.drawn.low.x), y0 = static_cast<float>(layer.drawn.low.y);
        const auto x1 = static_cast<float>(layer.drawn.high.x), y1 = static_cast<float>(layer.drawn.high.y);
        const auto width = static_cast<float>(layer.size.x), height = static_cast<float>(layer.size.y);
        // The texture's rows run bottom to top.
        Rml::Vertex vertices[4] = {{{x0, y0}, colour, {x0 / width, 1 - y0 / height}},
                                   {{x1, y0}, colour, {x1 / width, 1 - y0 / height}},
                                   {{x1, y1}, colour, {x1 / width, 1 - y1 / height}},
                                   {{x0, y1}, colour, {x0 / width, 1 - y1 / height}}};
        int indices[6] = {0, 1, 2, 0, 2, 3};
        // Since m_layerDepth was already decremented, this quad counts toward the drawn box of the
        // layer below, when there is one.
        RenderGeometry(vertices, 4, indices, 6, layer.texture, {0, 0});
    }
    SetTransform(transform);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    // Restores the blending mode of the level now current: the layered one inside a layer, plain
    // alpha blending on the window.
    if (m_layerDepth > 0)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void CRocketRenderInterfaceShader::PixelBox::Add(const PixelBox& other)
{
    // Empty boxes are skipped, so a union is never stretched toward a meaningless corner.
    if (other.IsEmpty())
        return;
    if (IsEmpty())
    {
        *this = other;
        return;
    }
    low = {std::min(low.x, other.low.x), std::min(low.y, other.low.y)};
    high = {std::max(high.x, other.high.x), std::max(high.y, other.high.y)};
}

CRocketRenderInterfaceShader::PixelBox CRocketRenderInterfaceShader::CoveredPixels(
    Rml::Vector2f origin, Rml::Vector2f size, const Rml::Vector2f& translation) const
{
    const Rml::Vector2i viewport = Viewport();
    const PixelBox window{{0, 0}, viewport};
    Rml::Vector2f low = origin + translation, high = low + size;
    if (const Rml::Matrix4f* transform = Transform())
    {
        // The box's corners through the transform (and its perspective divide); behind the
        // eye the box may cover anything.
        const float* m = transform->data();
        Rml::Vector2f transformedLow{INFINITY, INFINITY}, transformedHigh{-INFINITY, -INFINITY};
        for (const Rml::Vector2f corner : {low, Rml::Vector2f{high.x, low.y}, high, Rml::Vector2f{low.x, high.y}})
        {
            // w is the fourth row of the column-major matrix applied to (x, y, 0, 1); z is 0, so
            // the third column is not needed.
            const float w = m[3] * corner.x + m[7] * corner.y + m[15];
            // Written as a negation so that a NaN w also returns the whole window.
            if (!(w > 0.0f))
                return window;
            const Rml::Vector2f moved{(m[0] * corner.x + m[4] * corner.y + m[12]) / w,
                                      (m[1] * corner.x + m[5] * corner.y + m[13]) / w};
            transformedLow = {std::min(transformedLow.x, moved.x), std::min(transformedLow.y, moved.y)};
            transformedHigh = {std::max(transformedHigh.x, moved.x), std::max(transformedHigh.y, moved.y)};
        }
        low = transformedLow;
        high = transformedHigh;
    }
    // A pixel past the rounded box on each side, whatever the rasteriser's rules.
    const auto clamped = [](float value, int limit) {
        // Clamping before the cast keeps huge or infinite floats in int range. Example: low.x 10.3
        // becomes 9 and high.x 50.2 becomes 52.
        return static_cast<int>(std::clamp(value, -1.0f, static_cast<float>(limit) + 1.0f));
    };
    PixelBox covered{{clamped(std::floor(low.x) - 1, viewport.x), clamped(std::floor(low.y) - 1, viewport.y)},
                     {clamped(std::ceil(high.x) + 1, viewport.x), clamped(std::ceil(high.y) + 1, viewport.y)}};
    PixelBox visible = window;
    if (glIsEnabled(GL_SCISSOR_TEST))
    {
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        // GL's scissor box counts from the bottom: x 0, y 80, width 100, height 200 in a 1080-high
        // viewport become rows 800 to 1000.
        visible = {{box[0], viewport.y - box[1] - box[3]}, {box[0] + box[2], viewport.y - box[1]}};
    }
    const auto intersect = [](const PixelBox& a, const PixelBox& b) {
        return PixelBox{{std::max(a.low.x, b.low.x), std::max(a.low.y, b.low.y)},
                        {std::min(a.high.x, b.high.x), std::min(a.high.y, b.high.y)}};
    };
    // Intersecting with the window drops the one-pixel margins outside it; a box that is entirely
    // off screen comes out empty.
    return intersect(intersect(covered, visible), window);
}

void CRocketRenderInterfaceShader::RenderGeometry(Rml::Vertex* vertices, int vertexCount, int* indices, int indexCount,
                                                  Rml::TextureHandle texture, const Rml::Vector2f& translation)
{
    // One-shot drawing: the buffers are created, drawn from and deleted within this call.
    const Rml::CompiledGeometryHandle geometry = CompileGeometry(vertices, vertexCount, indices, indexCount, texture);
    RenderCompiledGeometry(geometry, translation);
    ReleaseCompiledGeometry(geometry);
}

Rml::CompiledGeometryHandle CRocketRenderInterfaceShader::CompileGeometry(Rml::Vertex* vertices, int vertexCount,
                                                                          int* indices, int indexCount,
                                                                          Rml::TextureHandle texture)
{
    auto* geometry = new CompiledGeometry;
    glGenVertexArrays(1, &geometry->vertexArray);
    glGenBuffers(1, &geometry->vertexBuffer);
    glGenBuffers(1, &geometry->indexBuffer);
    glBindVertexArray(geometry->vertexArray);

    glBindBuffer(GL_ARRAY_BUFFER, geometry->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * sizeof(Rml::Vertex), vertices, GL_STATIC_DRAW);
    const GLsizei stride = sizeof(Rml::Vertex);
    // Attribute 0 takes positions, 1 texture coordinates and 2 colours, normalised from bytes to
    // 0..1.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Rml::Vertex, position)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Rml::Vertex, colour)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Rml::Vertex, tex_coord)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry->indexBuffer);
    // The int indices are drawn as GL_UNSIGNED_INT, which needs them to be the same size and not
    // negative.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * sizeof(int), indices, GL_STATIC_DRAW);
    // The vertex array is unbound before the array buffer. The element buffer binding is part of
    // the vertex array's state and stays recorded in it; the array buffer binding is not.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    geometry->texture = texture;
    geometry->indexCount = indexCount;
    Extent(vertices, vertexCount, &Rml::Vertex::position, geometry->origin, geometry->size);
    Rml::Vector2f texCoordOrigin;
    Extent(vertices, vertexCount, &Rml::Vertex::tex_coord, texCoordOrigin, geometry->texCoordSpan);
    // max guards against a negative vertex count.
    geometry->opaqueColours = std::all_of(vertices, vertices + std::max(vertexCount, 0),
                                          [](const Rml::Vertex& v) { return v.colour.alpha == 255; });
    if (vertexCount > 0)
        geometry->colour = vertices[0].colour;
    // Set only when the vertices form one two-triangle rectangle and every vertex has the first
    // vertex's colour.
    geometry->uniformRectangle =
        Rml::IsRectangleOfTwoTriangles(vertices, vertexCount, indices, indexCount) &&
        std::all_of(vertices, vertices + vertexCount, [&](const Rml::Vertex& v) { return v.colour == vertices[0].colour; });
    return reinterpret_cast<Rml::CompiledGeometryHandle>(geometry);
}

void CRocketRenderInterfaceShader::RenderCompiledGeometry(Rml::CompiledGeometryHandle handle,
                                                          const Rml::Vector2f& translation)
{
    const auto* geometry = reinterpret_cast<const CompiledGeometry*>(handle);
    // Opaque only when every vertex alpha is 255 and the geometry is untextured or its texture
    // reports itself opaque.
    const bool opaque = geometry->opaqueColours && (geometry->texture == 0 || IsTextureOpaque(geometry->texture));
    if (m_clearPending)
    {
        m_clearPending = false;
        const Rml::Vector2f origin = geometry->origin + translation, end = origin + geometry->size;
        // Only geometry drawn with no transform and no scissor, whose box reaches every window
        // edge, can stand in for the clear.
        const bool coversWindow = opaque && !Transform() && !glIsEnabled(GL_SCISSOR_TEST) && origin.x <= 0 &&
                                  origin.y <= 0 && end.x >= static_cast<float>(Viewport().x) &&
                                  end.y >= static_cast<float>(Viewport().y);
        // The draw is skipped entirely: the clear paints the window in the rectangle's colour,
        // with alpha forced to 1.
        if (coversWindow && geometry->uniformRectangle && geometry->texture == 0)
        {
            // The window in the rectangle's colour, filled the cheapest way there is.
            GLfloat previous[4];
            glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
            const Rml::Colourb c = geometry->colour;
            glClearColor(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(previous[0], previous[1], previous[2], previous[3]);
            return;
        }
        // An opaque, uniform, textured rectangle over the whole window overwrites every pixel, so
        // the clear is dropped; anything else restores the flag and clears before drawing.
        if (!(coversWindow && geometry->uniformRectangle))
        {
            m_clearPending = true;
            ClearIfPending();
        }
    }
    if (m_layerDepth > 0)
        m_layers[m_layerDepth - 1].drawn.Add(CoveredPixels(geometry->origin, geometry->size, translation));
    // Opaque geometry replaces what is under it: no blending, so nothing of it is read.
    if (opaque)
        glDisable(GL_BLEND);
    glUseProgram(m_shader->GetData()->program);
    glBindVertexArray(geometry->vertexArray);

    GLuint boundTexture = 0;
    // An override texture is drawn only while its writer is not writing it, with what CUDA
    // wrote into it brought into GL first.
    std::unique_lock<std::mutex> writeLock;
    if (geometry->texture != 0)
    {
        Rml::Vector2f drawnSize = geometry->size;
        if (const Rml::Matrix4f* transform = Transform())
        {
            const float* m = transform->data();
            // The transform's scale is taken from the lengths of its first two columns. Example:
            // m[0] = m[5] = 2 turns a 100 x 50 box into 200 x 100.
            drawnSize = {drawnSize.x * std::hypot(m[0], m[1]), drawnSize.y * std::hypot(m[4], m[5])};
        }
        // Notes the shown size and builds the smaller levels for live video textures; other
        // textures are left alone.
        PrepareVideoTextureForDrawing(geometry->texture, drawnSize, geometry->texCoordSpan);
        const Rml::Matrix4f* matrix = TextureMatrix(geometry->texture);
        glUniformMatrix4fv(m_uniforms.textureMatrix, 1, GL_FALSE,
                           matrix ? matrix->data() : Rml::Matrix4f::Identity().data());
        boundTexture = static_cast<GLuint>(geometry->texture);
        std::optional<int> overrideSlot;
        {
            // The lock is held only for the lookup, and GL binding happens after it is released.
            std::lock_guard lock(m_slotLock);
            if (auto found = m_overrides.find(geometry->texture); found != m_overrides.end())
            {
                boundTexture = found->second.texture;
                overrideSlot = found->second.slot;
            }
        }
        glActiveTexture(GL_TEXTURE0);
        if (overrideSlot)
        {
            // Held until this function returns, so the writer cannot write the texture while it is
            // copied and drawn.
            writeLock = std::unique_lock(m_overrideWriteLocks[static_cast<size_t>(*overrideSlot)]);
            mvcuda::SyncGraphicsResourcesForGl();
            // An override set to texture 0 comes back as 0, so the geometry is drawn untextured.
            boundTexture = MipmappedOverride(*overrideSlot, boundTexture);
        }
        glBindTexture(GL_TEXTURE_2D, boundTexture);
        glUniform1i(m_uniforms.textureMap, 0);
    }
    glUniform2f(m_uniforms.translation, translation.x, translation.y);
    glUniform1i(m_uniforms.useTexture, boundTexture != 0 ? 1 : 0);
    glUniformMatrix4fv(m_uniforms.projection, 1, GL_FALSE, Projection().data());
    glUniformMatrix4fv(m_uniforms.transformation, 1, GL_FALSE,
                       Transform() ? Transform()->data() : Rml::Matrix4f::Identity().data());
    // With GL_ALWAYS, an enabled depth test never discards GUI geometry.
    glDepthFunc(GL_ALWAYS);
    glDrawElements(GL_TRIANGLES, geometry->indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    if (opaque)
        glEnable(GL_BLEND);
}

GLuint CRocketRenderInterfaceShader::MipmappedOverride(int slot, GLuint texture)
{
    OverrideCopy& copy = m_overrideCopies[static_cast<size_t>(slot)];
    // A zero texture leaves the copy as it is.
    if (texture == 0)
        return 0;
    // The copy is reused until the writer takes the lock again or the override points at another
    // texture.
    if (!copy.stale && copy.source == texture)
        return copy.texture;
    GLint width = 0, height = 0, magnification = GL_LINEAR;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnification);
    // The override is read through a framebuffer of its own.
    GLint drawingTo = 0, readingFrom = 0;
    // Both framebuffer bindings are saved here and restored at the end, so the caller's drawing
    // target does not change.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawingTo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readingFrom);
    if (!m_copyFramebuffer)
        glGenFramebuffers(1, &m_copyFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_copyFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool readable =
        width > 0 && height > 0 && glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (readable)
    {
        if (!copy.texture)
            glGenTextures(1, &copy.texture);
        glBindTexture(GL_TEXTURE_2D, copy.texture);
        // Storage is allocated again only when the size changes; otherwise level 0 and the smaller
        // levels are overwritten in place.
        if (copy.size != Rml::Vector2i(width, height))
        {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            copy.size = {width, height};
        }
        // Shown larger, the picture looks as its writer chose.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnification);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        glGenerateMipmap(GL_TEXTURE_2D);
        copy.source = texture;
        copy.stale = false;
    }
    // Detached so that the copy framebuffer does not keep the writer's texture attached.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readingFrom));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawingTo));
    // When the texture cannot be read, the copy stays stale, so the next draw tries again and
    // draws the texture itself meanwhile.
    return readable ? copy.texture : texture;
}

void CRocketRenderInterfaceShader::ReleaseCompiledGeometry(Rml::CompiledGeometryHandle handle)
{
    // After this the handle must not be drawn or released again.
    auto* geometry = reinterpret_cast<CompiledGeometry*>(handle);
    glDeleteVertexArrays(1, &geometry->vertexArray);
    glDeleteBuffers(1, &geometry->vertexBuffer);
    glDeleteBuffers(1, &geometry->indexBuffer);
    delete geometry;
}

void CRocketRenderInterfaceShader::ReleaseTexture(Rml::TextureHandle handle)
{
    {
        std::lock_guard lock(m_slotLock);
        // Handles are GL texture ids that can be handed out again, so an entry left behind could
        // redirect a later texture.
        m_overrides.erase(handle);
    }
    CRocketRenderInterface::ReleaseTexture(handle);
}

void CRocketRenderInterfaceShader::SetVideoTextureOverride(int slot, int32_t glTexture)
{
    if (slot < 0 || slot >= VideoSlotCount)
        return;
    std::lock_guard lock(m_slotLock);
    // Keyed by the handle the slot holds now, so RenderCompiledGeometry finds it from the texture
    // it draws; a later call while the slot keeps that handle replaces the entry.
    m_overrides[VideoTextureUnlocked(slot)] = {static_cast<GLuint>(glTexture), slot};
}

void CRocketRenderInterfaceShader::RemoveVideoTextureOverride(int32_t glTexture)
{
    std::lock_guard lock(m_slotLock);
    // Removes every entry drawing this GL texture, whatever its slot.
    std::erase_if(m_overrides,
                  [&](const auto& entry) { return entry.second.texture == static_cast<GLuint>(glTexture); });
}

std::unique_lock<std::mutex> CRocketRenderInterfaceShader::LockVideoTextureOverride(int slot)
{
    if (slot < 0 || slot >= VideoSlotCount)
        return {};
    // The version is raised before waiting, so a frame drawn after this call is treated as
    // possibly different.
    ContentChanged();
    std::unique_lock lock(m_overrideWriteLocks[static_cast<size_t>(slot)]);
    // Marked under the write lock, so the next draw copies the texture again once the writer
    // releases it.
    m_overrideCopies[static_cast<size_t>(slot)].stale = true;
    return lock;
}

}  // namespace multiviewer
