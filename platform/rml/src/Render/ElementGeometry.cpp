/*
 * Builds and owns an element's triangle batches. Batch groups added shapes by texture, and the Add
 * methods append vertices and mark the cached outline stale. Shape measures the bounds and opacity
 * lazily. ReleaseCompiled and Clear hand compiled handles back to the render interface before
 * batches are dropped.
 */
#include "ElementGeometry.h"

#include <algorithm>

#include "Rml/RectangleGeometry.h"

namespace Rml
{

Colourb Faded(Colourb colour, float opacity)
{
    // Rounds rather than truncates: alpha 255 at opacity 0.5 gives 128 (127.5 + 0.5). Opacity is
    // clamped to 0..1 first, so alpha never grows.
    colour.alpha = static_cast<byte>(colour.alpha * std::clamp(opacity, 0.0f, 1.0f) + 0.5f);
    return colour;
}

void GeometryBatch::AddQuad(Vector2f a, Vector2f b, Colourb colour, Vector2f uv_a, Vector2f uv_b)
{
    // Empty or inverted rectangles add nothing and leave the outline cache valid.
    if (b.x <= a.x || b.y <= a.y)
        return;
    outline_.measured = false;
    int base = static_cast<int>(vertices.size());
    vertices.push_back({a, colour, uv_a});
    vertices.push_back({{b.x, a.y}, colour, {uv_b.x, uv_a.y}});
    vertices.push_back({b, colour, uv_b});
    vertices.push_back({{a.x, b.y}, colour, {uv_a.x, uv_b.y}});
    // Two triangles, top-left/top-right/bottom-right and top-left/bottom-right/bottom-left,
    // indexed from the first new vertex.
    for (int i : {0, 1, 2, 0, 2, 3})
        indices.push_back(base + i);
}

void GeometryBatch::AddTriangle(Vector2f a, Vector2f b, Vector2f c, Colourb colour)
{
    outline_.measured = false;
    int base = static_cast<int>(vertices.size());
    for (Vector2f p : {a, b, c})
        vertices.push_back({p, colour, {}});
    for (int i : {0, 1, 2})
        indices.push_back(base + i);
}

const GeometryBatch::Outline& GeometryBatch::Shape() const
{
    if (outline_.measured)
        return outline_;
    // The cache is mutable so that a const batch can measure itself. An empty batch comes out
    // measured, with solid_rectangle false.
    Outline& shape = outline_;
    shape = Outline{true, {}, {}, false};
    if (vertices.empty())
        return shape;
    shape.min = shape.max = vertices[0].position;
    bool opaque = true;
    for (const Vertex& vertex : vertices)
    {
        shape.min = {std::min(shape.min.x, vertex.position.x), std::min(shape.min.y, vertex.position.y)};
        shape.max = {std::max(shape.max.x, vertex.position.x), std::max(shape.max.y, vertex.position.y)};
        opaque = opaque && vertex.colour.alpha == 255;
    }
    shape.solid_rectangle = opaque && IsRectangleOfTwoTriangles(vertices.data(), static_cast<int>(vertices.size()),
                                                                 indices.data(), static_cast<int>(indices.size()));
    return shape;
}

void ElementGeometry::ReleaseCompiled()
{
    for (auto* list : {&under, &over})
        for (GeometryBatch& batch : *list)
        {
            if (batch.compiled && render_interface)
                render_interface->ReleaseCompiledGeometry(batch.compiled);
            batch.compiled = 0;
            batch.compile_tried = false;
        }
}

void ElementGeometry::Clear()
{
    ReleaseCompiled();
    under.clear();
    over.clear();
}

GeometryBatch& ElementGeometry::Batch(std::vector<GeometryBatch>& list, TextureHandle texture)
{
    // Shapes join the last batch only when it has the same texture, so alternating textures start
    // new batches and draw order is kept.
    if (list.empty() || list.back().texture != texture)
    {
        GeometryBatch batch;
        batch.texture = texture;
        list.push_back(std::move(batch));
    }
    return list.back();
}

}  // namespace Rml
