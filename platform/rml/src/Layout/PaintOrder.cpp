/*
 * Orders children and documents for drawing by a stable sort on a layer key, so equal keys keep
 * tree or context order.
 */
#include "PaintOrder.h"

#include <algorithm>

namespace Rml
{
namespace
{

// Text and static boxes are 0; positioned boxes map z to 2z + 1, so z -1 gives -1 (under the
// flow), z 0 gives 1 and z 3 gives 7.
int Layer(const Element& element)
{
    if (ElementTreeAccess::IsText(element))
        return 0;
    const ComputedValues& style = Style(element);
    if (style.position == Position::Static)
        return 0;
    // Positioned elements draw above the flow: 2z + 1 keeps negative values below it.
    return 2 * style.z_index + 1;
}

}  // namespace

void ChildrenInPaintOrder(const Element& element, ElementList& out)
{
    out.clear();
    bool layered = false;
    for (const ElementPtr& child : ElementTreeAccess::Children(element))
    {
        out.push_back(child.get());
        layered = layered || Layer(*child) != 0;
    }
    // When every layer is 0, tree order is already the answer, so the sort is skipped.
    if (layered)
        std::stable_sort(out.begin(), out.end(), [](Element* a, Element* b) { return Layer(*a) < Layer(*b); });
}

void DocumentsInPaintOrder(const Context& context, std::vector<ElementDocument*>& out)
{
    out.clear();
    auto& mutable_context = const_cast<Context&>(context);
    for (int i = 0; i < context.GetNumDocuments(); ++i)
        out.push_back(mutable_context.GetDocument(i));
    // Documents with equal z-index keep the context's index order.
    std::stable_sort(out.begin(), out.end(),
                     [](ElementDocument* a, ElementDocument* b) { return Style(*a).z_index < Style(*b).z_index; });
}

}  // namespace Rml
