#pragma once

#include "LayoutTypes.h"

namespace Rml
{

// The children in the order they are drawn: positioned children with a negative z-index,
// then the rest of the flow in tree order, then positioned ones by z-index (tree order within
// equal values). Hit testing walks the same list backwards.
void ChildrenInPaintOrder(const Element& element, ElementList& out);

// The context's documents in drawing order: by z-index, then by the order they were raised.
void DocumentsInPaintOrder(const Context& context, std::vector<ElementDocument*>& out);

}  // namespace Rml
