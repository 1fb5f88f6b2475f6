/*
 * Records which later stages an element needs after a change. Each Mark function sets a flag on
 * the element, or for layout on its parent, and a *Below flag on the ancestors above it. MarkUp
 * stops at the first ancestor already carrying the flag, since everything above it was marked
 * then.
 */
#include "DirtyFlags.h"

#include "ElementTreeAccess.h"

namespace Rml
{
namespace
{

void MarkUp(Element* element, uint8_t flag)
{
    for (; element; element = element->GetParentNode())
    {
        uint8_t& dirty = ElementTreeAccess::Dirty(*element);
        if (dirty & flag)
            return;
        dirty |= flag;
    }
}

}  // namespace

void MarkStyleDirty(Element& element, bool subtree)
{
    ElementTreeAccess::Dirty(element) |= StyleDirty | (subtree ? StyleSubtree : 0);
    MarkUp(element.GetParentNode(), StyleBelow);
}

void MarkLayoutDirty(Element& element)
{
    // What the element and its ancestors measured may have changed with it.
    for (Element* e = &element; e; e = e->GetParentNode())
        ElementTreeAccess::MaxContentWidth(*e) = -1.0f;
    // Layout is marked on the parent, whose content changed; an element with no parent marks
    // itself.
    Element* target = element.GetParentNode() ? element.GetParentNode() : &element;
    ElementTreeAccess::Dirty(*target) |= LayoutDirty;
    MarkUp(target->GetParentNode(), LayoutBelow);
}

void MarkGeometryDirty(Element& element)
{
    ElementTreeAccess::Dirty(element) |= GeometryDirty;
    MarkUp(element.GetParentNode(), GeometryBelow);
}

}  // namespace Rml
