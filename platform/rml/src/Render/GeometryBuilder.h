#pragma once

#include "ElementGeometry.h"
#include "Rml/Element.h"

namespace Rml
{

// Builds what an element draws, in its border-box coordinates, with its opacity multiplied
// into the colours: background and borders, an image's texture, text runs, the value of a
// control (a text input's caret as it shows at `now`), and scroll bars.
void BuildElementGeometry(Element& element, ElementGeometry& geometry, RenderInterface* render_interface, float opacity,
                          double now);

}  // namespace Rml
