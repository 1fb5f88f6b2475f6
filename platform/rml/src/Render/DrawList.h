#pragma once

#include <deque>
#include <vector>

#include "ElementGeometry.h"
#include "Rml/Types.h"

namespace Rml
{

// One call a frame makes to the render interface, kept so that the next frame can tell
// whether it would draw anything different.
struct DrawCommand
{
    enum class Kind : uint8_t
    {
        Geometry,       // batch (compiled when it could be) at translation
        EnableScissor,  // flag
        SetScissor,     // rect
        SetTransform,   // transform, or none when flag is false
        PushLayer,
        PopLayer,  // opacity
    };
    Kind kind = Kind::Geometry;
    bool flag = false;
    const GeometryBatch* batch = nullptr;
    CompiledGeometryHandle compiled = 0;
    Vector2f translation;
    int rect[4] = {};
    Matrix4f transform;
    float opacity = 1.0f;

    bool operator==(const DrawCommand&) const = default;
};
using DrawList = std::vector<DrawCommand>;

// What a context drew last and what its render interface can do, kept by the context.
struct RenderRecord
{
    DrawList drawn;
    bool has_drawn = false;
    // Buffers kept between frames so that recording one allocates nothing once they have grown:
    // the list being recorded, and each tree depth's children in paint order.
    DrawList recording;
    std::vector<uint8_t> hidden;  // per command of the list drawn: whether nothing of it shows
    std::deque<ElementList> children;
    int layers = -1;  // whether PushLayer works: -1 until asked
    // The open select list's frame (under) and scroll thumb (over): kept while they stay the
    // same, so that the draw list of an unchanged frame is equal to the one before.
    ElementGeometry select_list;
};

// Makes the calls of the list, in order, leaving out geometry that nothing of would show
// (hidden, working memory: FindHiddenGeometry).
void Replay(DrawList& list, RenderInterface& render_interface, std::vector<uint8_t>& hidden);

}  // namespace Rml
