#pragma once

#include "Rml/Types.h"

namespace Rml
{

// What the program draws with. Coordinates are window pixels, y downwards; colours are
// straight alpha; indices are triangles.
class RenderInterface
{
public:
    virtual ~RenderInterface();

    virtual void RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                TextureHandle texture, const Vector2f& translation) = 0;
    // The default returns 0: no compiled geometry, so the library draws with RenderGeometry.
    virtual CompiledGeometryHandle CompileGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                                   TextureHandle texture);
    virtual void RenderCompiledGeometry(CompiledGeometryHandle geometry, const Vector2f& translation);
    virtual void ReleaseCompiledGeometry(CompiledGeometryHandle geometry);

    virtual void EnableScissorRegion(bool enable) = 0;
    virtual void SetScissorRegion(int x, int y, int width, int height) = 0;

    virtual bool LoadTexture(TextureHandle& texture_handle, Vector2i& texture_dimensions, const String& source);
    // source holds width * height RGBA pixels, rows top to bottom.
    virtual bool GenerateTexture(TextureHandle& texture_handle, const byte* source, const Vector2i& source_dimensions);
    virtual void ReleaseTexture(TextureHandle texture);
    // null means no transform.
    virtual void SetTransform(const Matrix4f* transform);

    // Optional: group opacity. PushLayer starts a transparent layer that what follows is drawn
    // into, until PopLayer blends it onto the layer below with the opacity. The default
    // PushLayer returns false and makes no layer: the library then multiplies the opacity into
    // each vertex, so overlapping children of a translucent element show through each other.
    virtual bool PushLayer();
    virtual void PopLayer(float opacity);

    // Optional: whether every texel of the texture is drawn fully opaque (its alpha is one
    // wherever it is sampled). The default says no. The library draws nothing that opaque
    // geometry drawn later in the frame covers whole.
    virtual bool IsTextureOpaque(TextureHandle texture);
};

}  // namespace Rml
