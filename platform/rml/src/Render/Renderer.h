#pragma once

#include "Rml/Context.h"

namespace Rml
{

// Draws a context's shown documents through its render interface: documents by z-index and
// raise order, elements in paint order, each element's kept geometry (made again only after
// a change), nested scissor regions for clipping boxes, transforms, opacity (with its
// transition and blink), and an open select list over everything.
class Renderer
{
public:
    static void Render(Context& context);
    // Releases every element's compiled geometry in all contexts; it is compiled again when
    // next drawn.
    static void ReleaseCompiledGeometry();
};

}  // namespace Rml
