#pragma once

#include "Rml/Context.h"

namespace Rml
{

// Draws a context's shown documents through its render interface: documents by z-index and
// raise order, elements in paint order, each element's kept geometry (made again only after
// a change), nested scissor regions for clipping boxes, transforms, opacity (with its
// transition and blink; a translucent element with children as one layer when the render
// interface has layers), and an open select list over everything.
class Renderer
{
public:
    static void Render(Context& context);
    // Whether Render would draw anything other than what it drew last (it makes the geometry
    // of what changed, so the following Render only draws).
    static bool RenderNeeded(Context& context);
    // Releases every element's compiled geometry in all contexts; it is compiled again when
    // next drawn.
    static void ReleaseCompiledGeometry();
};

}  // namespace Rml
