#pragma once

#include "LayoutTypes.h"

namespace Rml
{

// Maps the element's border-box coordinates into its parent's (the parent's border box,
// scrolled): its offset, and its transform about its transform origin.
Matrix4f LocalToParent(Element& element);

// Maps a point of the parent's coordinates into the element's border box; false when the
// transform cannot be inverted (a scale of 0).
bool ParentToLocal(Element& element, Vector2f& point);

}  // namespace Rml
