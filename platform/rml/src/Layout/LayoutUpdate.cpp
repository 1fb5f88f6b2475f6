/*
 * Gathers the elements marked for layout, maps each to the nearest boundary at or above it, then
 * lays out either the whole document or each distinct boundary once. CollectDirty clears the marks
 * it reads, so a second call finds nothing until something is marked again.
 */
#include "LayoutUpdate.h"

#include <algorithm>

#include "../Dom/DirtyFlags.h"
#include "LayoutEngine.h"

namespace Rml
{
namespace
{

constexpr uint8_t layout_flags = LayoutDirty | LayoutBelow;

// Collects the elements whose content changed, clearing the marks on the way.
void CollectDirty(Element& element, ElementList& dirty)
{
    // Without either flag the whole subtree is skipped; only LayoutBelow lets the walk go down to
    // the children.
    uint8_t& flags = ElementTreeAccess::Dirty(element);
    if (!(flags & layout_flags))
        return;
    if (flags & LayoutDirty)
        dirty.push_back(&element);
    bool below = flags & LayoutBelow;
    flags &= static_cast<uint8_t>(~layout_flags);
    if (below)
        for (const ElementPtr& child : ElementTreeAccess::Children(element))
            CollectDirty(*child, dirty);
}

Element* BoundaryOf(Element* element, ElementDocument& document)
{
    for (; element && element != &document; element = element->GetParentNode())
        if (LayoutEngine::IsLayoutBoundary(*element))
            return element;
    return &document;
}

}  // namespace

bool UpdateLayout(ElementDocument& document, Vector2f viewport)
{
    ElementList dirty;
    CollectDirty(document, dirty);
    if (dirty.empty())
        return false;
    ElementList roots;
    for (Element* element : dirty)
    {
        Element* root = BoundaryOf(element, document);
        // A change that no boundary contains needs the whole document, and that covers every other
        // change, so the loop stops here; the marks of all the changes were already cleared.
        if (root == &document)
            return LayoutEngine::LayoutDocument(document, viewport);
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    for (Element* root : roots)
    {
        // A root nested in another collected root is skipped, since laying out the outer one lays
        // it out again.
        bool nested = std::any_of(roots.begin(), roots.end(), [&](Element* other) {
            return other != root && ElementTreeAccess::IsWithin(root->GetParentNode(), other);
        });
        if (!nested)
            LayoutEngine::Relayout(*root);
    }
    return false;
}

}  // namespace Rml
