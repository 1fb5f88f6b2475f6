/*
 * Sizes and places elements. LayoutElement resolves a border width and height from forced values,
 * style, intrinsic size or content. It then hands the content box to flex or block layout and
 * records the border size, baseline and scroll size. Absolutely positioned descendants are
 * collected during layout and placed once their containing block's size is known. Max-content
 * widths come from an unbounded layout and are cached per element. LayoutDocument starts at a
 * document, Relayout redoes one element inside its existing box, and IsLayoutBoundary tells when
 * that is enough.
 */
#include "LayoutEngine.h"

#include <algorithm>

#include "../Dom/DirtyFlags.h"
#include "BlockFormatting.h"
#include "BoxModel.h"
#include "FlexFormatting.h"
#include "InlineFormatting.h"
#include "Rml/ElementFormControlSelect.h"
#include "Rml/ElementText.h"

namespace Rml
{
namespace
{

// Non-static elements and documents keep the absolutes below them; other elements pass theirs up
// to their own container.
bool EstablishesContainingBlock(const Element& element)
{
    return Style(element).position != Position::Static || dynamic_cast<const ElementDocument*>(&element);
}

// The content's extent measured from the padding box, for scrolling.
void UpdateScrollSize(Element& element)
{
    Box& box = BoxOf(element);
    Vector2f padding = box.PaddingSize();
    // Starts at the padding size, so the scroll size never falls below the visible area. Each
    // child's margin-box edge, taken from the padding-box origin and extended by the right or
    // bottom padding, can only enlarge it.
    Vector2f extent = padding;
    for (int i = 0; i < element.GetNumChildren(); ++i)
    {
        Element& child = *element.GetChild(i);
        const Box& child_box = BoxOf(child);
        if (Style(child).display == Display::None)
            continue;
        extent.x = std::max(extent.x, child_box.offset.x + child_box.border_size.x + child_box.margin[1] -
                                          box.border[3] + box.padding[1]);
        extent.y = std::max(extent.y, child_box.offset.y + child_box.border_size.y + child_box.margin[2] -
                                          box.border[0] + box.padding[2]);
    }
    box.scroll_size = extent;
    Vector2f& scroll = ElementTreeAccess::ScrollOffset(element);
    // The scroll offset is clamped between 0 and the overflow, so shrinking content pulls it back;
    // with no overflow it returns to 0.
    scroll.x = std::clamp(scroll.x, 0.0f, std::max(0.0f, extent.x - padding.x));
    scroll.y = std::clamp(scroll.y, 0.0f, std::max(0.0f, extent.y - padding.y));
}

// Sums box offsets up to, but not including, the ancestor; if the ancestor is not on the chain,
// the sum runs to the root.
Vector2f OffsetWithin(Element* element, const Element& ancestor)
{
    Vector2f offset;
    for (; element && element != &ancestor; element = element->GetParentNode())
        offset += BoxOf(*element).offset;
    return offset;
}

// Places each collected absolute in the container's padding box. Edges resolve against the padding
// width, and a width or height not specified follows from opposite insets. The box is then laid
// out shrink-to-fit and positioned by left or top first, right or bottom next, else its static
// position.
void PlaceAbsolutes(Element& container, PendingAbsoluteList& pending)
{
    const Box& container_box = BoxOf(container);
    const Vector2f padding_origin{container_box.border[3], container_box.border[0]};
    const Vector2f size = container_box.PaddingSize();
    for (const PendingAbsolute& item : pending)
    {
        Element& element = *item.element;
        const ComputedValues& style = Style(element);
        Box& box = BoxOf(element);
        ResolveEdges(style, box, size.x);
        const bool left = style.left.IsDefinite(size.x), right = style.right.IsDefinite(size.x);
        const bool top = style.top.IsDefinite(size.y), bottom = style.bottom.IsDefinite(size.y);
        float width = SpecifiedBorderWidth(style, box, size.x);
        // Example: a padding width of 300, left 20, right 30 and margins of 5 each give a border
        // width of 240.
        if (width < 0 && left && right)
            width = std::max(0.0f, size.x - style.left.Resolve(size.x) - style.right.Resolve(size.x) - box.margin[1] -
                                       box.margin[3]);
        float height = SpecifiedBorderHeight(style, box, size.y);
        if (height < 0 && top && bottom)
            height = std::max(0.0f, size.y - style.top.Resolve(size.y) - style.bottom.Resolve(size.y) - box.margin[0] -
                                        box.margin[2]);
        LayoutElement(element, size.x, size.y, WidthMode::ShrinkToFit, nullptr, width, height);

        Vector2f parent_in_container = OffsetWithin(element.GetParentNode(), container);
        // The static position is in the parent's coordinates. It is carried into the container's
        // and then taken back into the parent's at the end.
        Vector2f at = item.static_position + parent_in_container;
        if (left)
            at.x = padding_origin.x + style.left.Resolve(size.x) + box.margin[3];
        else if (right)
            at.x = padding_origin.x + size.x - style.right.Resolve(size.x) - box.margin[1] - box.border_size.x;
        if (top)
            at.y = padding_origin.y + style.top.Resolve(size.y) + box.margin[0];
        else if (bottom)
            at.y = padding_origin.y + size.y - style.bottom.Resolve(size.y) - box.margin[2] - box.border_size.y;
        box.offset = at - parent_in_container;
    }
}

ContentExtent LayoutTextAlone(ElementText& text, float width)
{
    // A lone text node is laid out as its own inline run with itself as container, so its own font
    // and white space decide.
    InlineFormatting run(text, width, indefinite, nullptr);
    run.Add(text);
    ContentExtent extent = run.Finish({0.0f, 0.0f});
    BoxOf(text).border_size = {extent.width, extent.height};
    return extent;
}

}  // namespace

// Declared ahead because MaxContentBorderWidth calls it before its definition.
float MeasureMaxContent(Element& element, float containing_height);

// The options of a select: stacked below it, as wide as it, while its list is open.
void LayoutSelectList(ElementFormControlSelect& select)
{
    const Box& box = BoxOf(select);
    // Options start below the select's border box, each as wide as the select; a closed list gives
    // every option an empty box.
    float y = box.border_size.y;
    for (int i = 0; i < select.GetNumOptions(); ++i)
    {
        Element& option = *select.GetOption(i);
        if (!select.IsSelectBoxVisible())
        {
            BoxOf(option) = Box();
            continue;
        }
        LayoutElement(option, box.border_size.x, indefinite, WidthMode::Fill, nullptr, box.border_size.x);
        BoxOf(option).offset = {0.0f, y};
        y += BoxOf(option).border_size.y;
    }
}

// Whether the element's width follows from its style and its ancestors alone: pixels, or a
// share of a parent whose width does, or a block filling such a parent.
bool WidthIndependentOfContent(const Element& element)
{
    // Walks up until a document or a pixel width settles it. An element that neither fills its
    // parent as an in-flow block outside flex nor takes an in-flow percentage makes the answer
    // false.
    for (const Element* e = &element; e; e = e->GetParentNode())
    {
        if (dynamic_cast<const ElementDocument*>(e))
            return true;
        const ComputedValues& style = Style(*e);
        if (style.width.kind == Length::Kind::Px)
            return true;
        const Element* parent = e->GetParentNode();
        bool fills = style.width.IsAuto() && (style.display == Display::Block || style.display == Display::Flex) &&
                     !IsOutOfFlow(style) && parent && Style(*parent).display != Display::Flex;
        bool share = style.width.kind == Length::Kind::Percent && !IsOutOfFlow(style);
        if (!fills && !share)
            return false;
    }
    // Reached only when the chain ends without a document.
    return false;
}

void ApplyRelativeOffset(Element& element, float containing_width, float containing_height)
{
    const ComputedValues& style = Style(element);
    // Only relative positioning shifts the box here, after it was placed in flow; left wins over
    // right and top over bottom.
    if (style.position != Position::Relative)
        return;
    Box& box = BoxOf(element);
    if (style.left.IsDefinite(containing_width))
        box.offset.x += style.left.Resolve(containing_width);
    else if (style.right.IsDefinite(containing_width))
        box.offset.x -= style.right.Resolve(containing_width);
    if (style.top.IsDefinite(containing_height))
        box.offset.y += style.top.Resolve(containing_height);
    else if (style.bottom.IsDefinite(containing_height))
        box.offset.y -= style.bottom.Resolve(containing_height);
}

ContentExtent LayoutContent(Element& element, float content_width, float content_height, PendingAbsoluteList* absolutes)
{
    if (Style(element).display == Display::Flex)
        return LayoutFlex(element, content_width, content_height, absolutes);
    return LayoutBlockFlow(element, content_width, content_height, absolutes);
}

float MaxContentBorderWidth(Element& element, float containing_height)
{
    // A negative cached value means the element has not been measured yet.
    float& cached = ElementTreeAccess::MaxContentWidth(element);
    if (cached < 0.0f)
        cached = MeasureMaxContent(element, containing_height);
    return cached;
}

// Tries the specified width, then the intrinsic size plus edges, then an unbounded content layout
// clamped by min and max. Percentages resolve against unbounded here, which is why callers resolve
// the edges again afterwards. Absolutes found while measuring are dropped.
float MeasureMaxContent(Element& element, float containing_height)
{
    if (auto* text = dynamic_cast<ElementText*>(&element))
        return LayoutTextAlone(*text, unbounded).width;
    const ComputedValues& style = Style(element);
    Box& box = BoxOf(element);
    ResolveEdges(style, box, unbounded);
    float specified = SpecifiedBorderWidth(style, box, unbounded);
    if (specified >= 0)
        return specified;
    Vector2f intrinsic;
    float ratio = 0.0f;
    if (element.GetIntrinsicDimensions(intrinsic, ratio))
        return intrinsic.x + HorizontalEdges(box);
    PendingAbsoluteList ignored;
    float content = LayoutContent(element, unbounded, indefinite, &ignored).width;
    return ClampBorderWidth(style, box, content + HorizontalEdges(box), unbounded);
}

// A forced size overrides everything else when it is non-negative; a negative value means not
// forced.
void LayoutElement(Element& element, float containing_width, float containing_height, WidthMode mode,
                   PendingAbsoluteList* absolutes, float forced_border_width, float forced_border_height)
{
    if (auto* text = dynamic_cast<ElementText*>(&element))
    {
        LayoutTextAlone(*text, forced_border_width >= 0 ? forced_border_width : containing_width);
        return;
    }
    const ComputedValues& style = Style(element);
    Box& box = BoxOf(element);
    ElementTreeAccess::Dirty(element) |= GeometryDirty;
    ResolveEdges(style, box, containing_width);
    const float horizontal_margins = box.margin[1] + box.margin[3];
    Vector2f intrinsic;
    float ratio = 0.0f;
    const bool replaced = element.GetIntrinsicDimensions(intrinsic, ratio);

    float width = forced_border_width;
    if (width < 0)
    {
        width = SpecifiedBorderWidth(style, box, containing_width);
        if (width < 0 && replaced)
        {
            float height = SpecifiedBorderHeight(style, box, containing_height);
            // A replaced element without a width takes one from a definite height through its
            // ratio, else its intrinsic width. Example: height 100 with no vertical edges and a
            // ratio of 1.5 gives a content width of 150.
            width = (ratio > 0.0f && height >= 0 ? (height - VerticalEdges(box)) * ratio : intrinsic.x) +
                    HorizontalEdges(box);
        }
        else if (width < 0)
        {
            // Fill takes all the space the margins leave in a bounded container. Otherwise the
            // width shrinks to max content but never beyond that space.
            float available = std::max(0.0f, containing_width - horizontal_margins);
            if (mode == WidthMode::Fill && containing_width < unbounded)
                width = available;
            else
                width = std::min(MaxContentBorderWidth(element, containing_height), available);
            // The measurement above overwrote the edges with unbounded percentages.
            ResolveEdges(style, box, containing_width);
        }
        width = ClampBorderWidth(style, box, width, containing_width);
    }
    // The border box is never narrower than its borders and padding.
    width = std::max(width, HorizontalEdges(box));

    float height = forced_border_height;
    if (height < 0)
    {
        height = SpecifiedBorderHeight(style, box, containing_height);
        if (height < 0 && replaced)
            height = (ratio > 0.0f ? (width - HorizontalEdges(box)) / ratio : intrinsic.y) + VerticalEdges(box);
        if (height >= 0)
            height = ClampBorderHeight(style, box, height, containing_height);
    }
    const float content_width = width - HorizontalEdges(box);
    // An unknown height leaves the content height indefinite, to be found from the content.
    const float content_height = height >= 0 ? std::max(0.0f, height - VerticalEdges(box)) : indefinite;

    if (replaced)
    {
        box.border_size = {width, std::max(height, VerticalEdges(box))};
        box.scroll_size = box.PaddingSize();
        const bool shows_text = dynamic_cast<ElementFormControl*>(&element) != nullptr;
        // Form controls report a text baseline; other replaced elements have none and line up by
        // their bottom.
        box.baseline = shows_text ? ControlTextBaseline(style, box) : -1.0f;
        if (auto* select = dynamic_cast<ElementFormControlSelect*>(&element))
            LayoutSelectList(*select);
        return;
    }
    PendingAbsoluteList own;
    // Elements that contain absolutes keep their own list and place them after sizing; others add
    // theirs to the caller's list.
    const bool contains_absolutes = EstablishesContainingBlock(element);
    box.border_size.x = width;
    ContentExtent extent = LayoutContent(element, content_width, content_height, contains_absolutes ? &own : absolutes);
    // An auto height comes from the content and is then clamped by min and max.
    if (height < 0)
        height = ClampBorderHeight(style, box, extent.height + VerticalEdges(box), containing_height);
    box.border_size = {width, std::max(height, VerticalEdges(box))};
    // A box that clips its content lines up by its bottom edge, whatever it holds.
    box.baseline = style.ClipsContent() ? -1.0f : extent.baseline;
    UpdateScrollSize(element);
    if (contains_absolutes)
        PlaceAbsolutes(element, own);
}

bool LayoutEngine::LayoutDocument(ElementDocument& document, Vector2f viewport)
{
    Box& box = BoxOf(document);
    // The return value tells whether the document's border size changed.
    const Vector2f old_size = box.border_size;
    LayoutElement(document, viewport.x, viewport.y, WidthMode::Fill, nullptr);
    const ComputedValues& style = Style(document);
    box.offset = {box.margin[3] + style.left.Resolve(viewport.x, 0.0f),
                  box.margin[0] + style.top.Resolve(viewport.y, 0.0f)};
    return !(old_size == box.border_size);
}

void LayoutEngine::Relayout(Element& element)
{
    // An absolute element is placed again on its own, in its nearest containing-block ancestor,
    // with its current offset as static position. Without such an ancestor it is laid out in place
    // like any other element.
    if (IsOutOfFlow(Style(element)))
    {
        // Placed again in its containing block; where it stood in flow has not changed.
        Element* container = element.GetParentNode();
        while (container && !EstablishesContainingBlock(*container))
            container = container->GetParentNode();
        if (container)
        {
            PendingAbsoluteList one{{&element, BoxOf(element).offset}};
            PlaceAbsolutes(*container, one);
            return;
        }
    }
    Box& box = BoxOf(element);
    PendingAbsoluteList own;
    // Keeps the element's border box and redoes only its content, so its size and its parent are
    // left as they are.
    Vector2f content = box.ContentSize();
    ContentExtent extent = LayoutContent(element, std::max(0.0f, content.x), std::max(0.0f, content.y), &own);
    box.baseline = Style(element).ClipsContent() ? -1.0f : extent.baseline;
    UpdateScrollSize(element);
    PlaceAbsolutes(element, own);
}

// Whether a change inside the element can be handled by Relayout on it alone: it must be a block
// whose size cannot change with its content.
bool LayoutEngine::IsLayoutBoundary(const Element& element)
{
    if (ElementTreeAccess::IsText(element))
        return false;
    const ComputedValues& style = Style(element);
    if (style.display == Display::None || style.display == Display::Inline)
        return false;
    // An absolute box never moves anything around it, whatever its size.
    if (IsOutOfFlow(style))
        return true;
    const Element* parent = element.GetParentNode();
    // Flex items and inline-blocks can change their parent's layout through their size, so they
    // are never boundaries.
    if (!parent || Style(*parent).display == Display::Flex || style.display == Display::InlineBlock)
        return false;
    // Needs both a pixel height and a width fixed by style and ancestors.
    return style.height.kind == Length::Kind::Px && WidthIndependentOfContent(element);
}

}  // namespace Rml
