#pragma once

#include "../Style/ComputedValues.h"
#include "ElementGeometry.h"
#include "Rml/Box.h"

namespace Rml
{

// What an element draws under its content, in border-box coordinates: its shadow, background
// colour, gradient and borders, with rounded corners when it has any (their edges
// anti-aliased), and `opacity` multiplied into every colour.
void AddBoxDecoration(const ComputedValues& style, const Box& box, ElementGeometry& geometry, float opacity);

}  // namespace Rml
