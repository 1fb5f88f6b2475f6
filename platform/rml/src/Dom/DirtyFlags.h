#pragma once

#include <cstdint>

namespace Rml
{

class Element;

// What each element still needs from the stages after a change. Marks also run up the tree
// (the *Below flags) so that a stage finds the changed parts without visiting the rest.
enum DirtyFlag : uint8_t
{
    StyleDirty = 1 << 0,     // this element's style must be resolved again
    StyleBelow = 1 << 1,     // some descendant's must
    StyleSubtree = 1 << 2,   // every descendant's must (a change its rules can see)
    LayoutDirty = 1 << 3,    // the layout around this element must be done again
    LayoutBelow = 1 << 4,    // some descendant's must
    GeometryDirty = 1 << 5,  // what this element draws must be built again
    GeometryBelow = 1 << 6,  // some descendant's must
};

void MarkStyleDirty(Element& element, bool subtree = false);
// The content of the element's parent changed (or the element's own, for a document).
void MarkLayoutDirty(Element& element);
void MarkGeometryDirty(Element& element);

}  // namespace Rml
