#pragma once

#include <vector>

#include "Rml/RenderInterface.h"

namespace Rml
{

// The colour with its alpha multiplied by the opacity.
Colourb Faded(Colourb colour, float opacity);

// Triangles of one texture, compiled once through the render interface when it can.
struct GeometryBatch
{
    TextureHandle texture = 0;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    CompiledGeometryHandle compiled = 0;
    bool compile_tried = false;

    // The box around the vertices, and whether the triangles fill it in colours without
    // translucency (one rectangle); measured on first use (Shape) after the batch is made.
    struct Outline
    {
        bool measured = false;
        Vector2f min, max;
        bool solid_rectangle = false;
    };
    const Outline& Shape() const;

    void AddQuad(Vector2f top_left, Vector2f bottom_right, Colourb colour, Vector2f uv_top_left = {},
                 Vector2f uv_bottom_right = {});
    void AddTriangle(Vector2f a, Vector2f b, Vector2f c, Colourb colour);

private:
    mutable Outline outline_;
};

// What one element draws, in its own border-box coordinates, kept until something it shows
// changes. `under` is drawn before the children, `over` (scroll bars, caret) after them.
struct ElementGeometry
{
    RenderInterface* render_interface = nullptr;
    std::vector<GeometryBatch> under;
    std::vector<GeometryBatch> over;
    float opacity = 1.0f;  // the opacity multiplied into the colours
    unsigned generation = 0;
    // A focused text input's blinking caret: whether it was drawn into `over`.
    bool has_caret = false;
    bool caret_shown = false;

    // Opacity transition state: the element's own opacity on screen last frame, where the
    // running change started, where it goes, and when it started.
    bool drawn = false;
    float shown_opacity = 1.0f;
    float transition_from = 1.0f;
    float transition_to = 1.0f;
    double transition_start = -1.0;

    ~ElementGeometry() { ReleaseCompiled(); }
    void ReleaseCompiled();
    void Clear();
    GeometryBatch& Batch(std::vector<GeometryBatch>& list, TextureHandle texture);
};

}  // namespace Rml
