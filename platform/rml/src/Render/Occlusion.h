#pragma once

#include <cstdint>
#include <vector>

#include "DrawList.h"

namespace Rml
{

// Marks the geometry of a frame's draw list that nothing of would show: what lies wholly
// outside its scissor region, and what opaque rectangles drawn later into the same layer (or
// over that layer once it is blended down) cover whole, such as a background under an opaque
// picture. hidden gets one flag per command.
void FindHiddenGeometry(const DrawList& list, RenderInterface& render_interface, std::vector<uint8_t>& hidden);

}  // namespace Rml
