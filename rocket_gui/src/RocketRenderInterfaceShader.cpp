#include "RocketRenderInterfaceShader.h"

#include <CudaGlInterop.h>

#include <cstddef>
#include <optional>

namespace multiviewer
{

namespace
{

struct CompiledGeometry
{
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    Rml::TextureHandle texture = 0;
    GLsizei indexCount = 0;
};

}  // namespace

CRocketRenderInterfaceShader::CRocketRenderInterfaceShader(const Rml::Vector2i& viewport)
    : CRocketRenderInterface(viewport),
      m_shader(CShaderManager::Instance()->Load(
          {"shaders/gui.vs.glsl", "shaders/gui.fs.glsl"},
          {"textureMap", "textureMatrix", "transformation", "translation", "useTexture", "projection"}))
{
    const auto& uniforms = m_shader->GetData()->uniforms;
    const auto location = [&](const char* name) {
        auto found = uniforms.find(name);
        return found == uniforms.end() ? -1 : found->second;
    };
    m_uniforms = {location("projection"),    location("transformation"), location("translation"),
                  location("textureMatrix"), location("textureMap"),     location("useTexture")};
}

CRocketRenderInterfaceShader::~CRocketRenderInterfaceShader() = default;

void CRocketRenderInterfaceShader::RenderGeometry(Rml::Vertex* vertices, int vertexCount, int* indices, int indexCount,
                                                  Rml::TextureHandle texture, const Rml::Vector2f& translation)
{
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
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Rml::Vertex, position)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Rml::Vertex, colour)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Rml::Vertex, tex_coord)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry->indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * sizeof(int), indices, GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    geometry->texture = texture;
    geometry->indexCount = indexCount;
    return reinterpret_cast<Rml::CompiledGeometryHandle>(geometry);
}

void CRocketRenderInterfaceShader::RenderCompiledGeometry(Rml::CompiledGeometryHandle handle,
                                                          const Rml::Vector2f& translation)
{
    const auto* geometry = reinterpret_cast<const CompiledGeometry*>(handle);
    glUseProgram(m_shader->GetData()->program);
    glBindVertexArray(geometry->vertexArray);

    GLuint boundTexture = 0;
    std::optional<int> overrideSlot;
    if (geometry->texture != 0)
    {
        const Rml::Matrix4f* matrix = TextureMatrix(geometry->texture);
        glUniformMatrix4fv(m_uniforms.textureMatrix, 1, GL_FALSE,
                           matrix ? matrix->data() : Rml::Matrix4f::Identity().data());
        boundTexture = static_cast<GLuint>(geometry->texture);
        {
            std::lock_guard lock(m_slotLock);
            if (auto found = m_overrides.find(geometry->texture); found != m_overrides.end())
            {
                boundTexture = found->second.texture;
                overrideSlot = found->second.slot;
            }
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, boundTexture);
        glUniform1i(m_uniforms.textureMap, 0);
    }
    glUniform2f(m_uniforms.translation, translation.x, translation.y);
    glUniform1i(m_uniforms.useTexture, boundTexture != 0 ? 1 : 0);
    glUniformMatrix4fv(m_uniforms.projection, 1, GL_FALSE, Projection().data());
    glUniformMatrix4fv(m_uniforms.transformation, 1, GL_FALSE,
                       Transform() ? Transform()->data() : Rml::Matrix4f::Identity().data());
    glDepthFunc(GL_ALWAYS);
    {
        // An override texture is drawn only while its writer is not writing it, with what CUDA
        // wrote into it brought into GL first.
        std::unique_lock<std::mutex> writeLock;
        if (overrideSlot)
        {
            writeLock = LockVideoTextureOverride(*overrideSlot);
            mvcuda::SyncGraphicsResourcesForGl();
        }
        glDrawElements(GL_TRIANGLES, geometry->indexCount, GL_UNSIGNED_INT, nullptr);
    }
    glBindVertexArray(0);
}

void CRocketRenderInterfaceShader::ReleaseCompiledGeometry(Rml::CompiledGeometryHandle handle)
{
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
        m_overrides.erase(handle);
    }
    CRocketRenderInterface::ReleaseTexture(handle);
}

void CRocketRenderInterfaceShader::SetVideoTextureOverride(int slot, int32_t glTexture)
{
    if (slot < 0 || slot >= VideoSlotCount)
        return;
    std::lock_guard lock(m_slotLock);
    m_overrides[VideoTextureUnlocked(slot)] = {static_cast<GLuint>(glTexture), slot};
}

void CRocketRenderInterfaceShader::RemoveVideoTextureOverride(int32_t glTexture)
{
    std::lock_guard lock(m_slotLock);
    std::erase_if(m_overrides,
                  [&](const auto& entry) { return entry.second.texture == static_cast<GLuint>(glTexture); });
}

std::unique_lock<std::mutex> CRocketRenderInterfaceShader::LockVideoTextureOverride(int slot)
{
    if (slot < 0 || slot >= VideoSlotCount)
        return {};
    return std::unique_lock(m_overrideWriteLocks[static_cast<size_t>(slot)]);
}

}  // namespace multiviewer
