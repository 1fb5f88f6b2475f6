#include "ElementGeometry.h"

#include <algorithm>
#include <bit>

namespace Rml
{

Colourb Faded(Colourb colour, float opacity)
{
    colour.alpha = static_cast<byte>(colour.alpha * std::clamp(opacity, 0.0f, 1.0f) + 0.5f);
    return colour;
}

void GeometryBatch::AddQuad(Vector2f a, Vector2f b, Colourb colour, Vector2f uv_a, Vector2f uv_b)
{
    if (b.x <= a.x || b.y <= a.y)
        return;
    outline_.measured = false;
    int base = static_cast<int>(vertices.size());
    vertices.push_back({a, colour, uv_a});
    vertices.push_back({{b.x, a.y}, colour, {uv_b.x, uv_a.y}});
    vertices.push_back({b, colour, uv_b});
    vertices.push_back({{a.x, b.y}, colour, {uv_a.x, uv_b.y}});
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
    // One rectangle: the four corners of the box, in two triangles that share a diagonal.
    if (!opaque || vertices.size() != 4 || indices.size() != 6 || shape.max.x <= shape.min.x ||
        shape.max.y <= shape.min.y)
        return shape;
    int corners = 0;  // one bit per corner: left/right times top/bottom
    for (const Vertex& vertex : vertices)
    {
        const bool left = vertex.position.x == shape.min.x, top = vertex.position.y == shape.min.y;
        if ((!left && vertex.position.x != shape.max.x) || (!top && vertex.position.y != shape.max.y))
            return shape;
        corners |= 1 << ((left ? 0 : 1) + (top ? 0 : 2));
    }
    int first = 0, second = 0;  // the vertices of each triangle, one bit each
    for (size_t i = 0; i < 6; ++i)
    {
        if (indices[i] < 0 || indices[i] >= 4)
            return shape;
        (i < 3 ? first : second) |= 1 << indices[i];
    }
    const int shared = first & second;
    const auto opposite = [&](int a, int b) {
        const Vector2f p = vertices[static_cast<size_t>(a)].position, q = vertices[static_cast<size_t>(b)].position;
        return p.x != q.x && p.y != q.y;
    };
    int ends[2], count = 0;
    for (int v = 0; v < 4; ++v)
        if (shared & (1 << v) && count < 2)
            ends[count++] = v;
    shape.solid_rectangle = corners == 15 && (first | second) == 15 && std::popcount(static_cast<unsigned>(first)) == 3 &&
                            std::popcount(static_cast<unsigned>(second)) == 3 && std::popcount(static_cast<unsigned>(shared)) == 2 &&
                            opposite(ends[0], ends[1]);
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
    if (list.empty() || list.back().texture != texture)
    {
        GeometryBatch batch;
        batch.texture = texture;
        list.push_back(std::move(batch));
    }
    return list.back();
}

}  // namespace Rml
