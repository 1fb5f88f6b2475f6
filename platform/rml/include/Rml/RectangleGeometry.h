#pragma once

#include "Rml/Types.h"

namespace Rml
{

// Whether the triangles are one rectangle: four vertices at the four corners of the box around
// them, in two triangles split along a diagonal, as the library builds a quad. Renderers and the
// library's own occlusion take such geometry for a plain box; colours are not looked at.
bool IsRectangleOfTwoTriangles(const Vertex* vertices, int vertex_count, const int* indices, int index_count);

}  // namespace Rml
