/*
 * Finds the element under a window point. An open select's list is tested first. Then each shown
 * document is tried from the topmost down, each walked recursively with children in reverse paint
 * order so the topmost child wins. Before reaching its children, a point is carried into each
 * element's own coordinates by ParentToLocal and shifted by its scroll offset. A modal document
 * ends the search even when nothing in it is hit.
 */
#include "HitTest.h"

#include "ElementTransform.h"
#include "PaintOrder.h"
#include "../Controls/SelectList.h"
#include "Rml/ElementFormControlSelect.h"

namespace Rml
{
namespace
{

// Returns null for text, display none, a point ParentToLocal rejects, or a point outside a
// clipping box. Children are tried before the element itself. The element answers only when the
// point lies inside its border box and it is visible, so a hidden parent can still yield a visible
// child.
Element* HitElement(Element& element, Vector2f point)
{
    if (ElementTreeAccess::IsText(element))
        return nullptr;
    const ComputedValues& style = Style(element);
    if (style.display == Display::None || !ParentToLocal(element, point))
        return nullptr;
    const Vector2f size = BoxOf(element).border_size;
    const bool inside = point.x >= 0 && point.y >= 0 && point.x < size.x && point.y < size.y;
    if (style.ClipsContent() && !inside)
        return nullptr;
    Vector2f content_point = point + ElementTreeAccess::ScrollOffset(element);
    ElementList children;
    ChildrenInPaintOrder(element, children);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Element* hit = HitElement(**it, content_point))
            return hit;
    return inside && style.visibility == Visibility::Visible ? &element : nullptr;
}

// The open list of a select, above everything else: the option under the point, or the select
// itself for a point on the list but on no option.
Element* HitOpenSelect(Context& context, Vector2f point)
{
    ElementFormControlSelect* select = ElementTreeAccess::OpenSelect(context);
    if (!select || !select->IsVisible())
        return nullptr;
    const SelectListBox list = PlaceSelectList(*select);
    // The list box and option boxes are in the select's coordinates, so the point is made relative
    // to its absolute top-left.
    Vector2f local = point - Vector2f(select->GetAbsoluteLeft(), select->GetAbsoluteTop());
    if (local.x < list.origin.x || local.y < list.origin.y || local.x >= list.origin.x + list.size.x ||
        local.y >= list.origin.y + list.size.y)
        return nullptr;
    for (int i = 0; i < select->GetNumOptions(); ++i)
    {
        Element* option = select->GetOption(i);
        const Box& box = BoxOf(*option);
        if (local.x >= box.offset.x && local.y >= box.offset.y && local.x < box.offset.x + box.border_size.x &&
            local.y < box.offset.y + box.border_size.y)
            return option;
    }
    return select;
}

}  // namespace

Element* ElementAtPoint(Context& context, Vector2f point)
{
    if (Element* option = HitOpenSelect(context, point))
        return option;
    std::vector<ElementDocument*> documents;
    DocumentsInPaintOrder(context, documents);
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
    {
        ElementDocument& document = **it;
        if (!ElementTreeAccess::IsShown(document))
            continue;
        // Layout must be current before boxes are read for the hit test.
        document.GetBox();  // lays the document out if it changed
        if (Element* hit = HitElement(document, point))
            return hit;
        // A modal document takes every point, hit or not.
        if (document.IsModal())
            return &document;
    }
    return nullptr;
}

}  // namespace Rml
