#pragma once

#include "LayoutTypes.h"

namespace Rml
{

// The element under a point of the window: documents from the top down, children in reverse
// paint order, through transforms, clipped by overflow; hidden documents, display none and
// visibility hidden are passed over, and text is never hit (its element is).
Element* ElementAtPoint(Context& context, Vector2f point);

}  // namespace Rml
