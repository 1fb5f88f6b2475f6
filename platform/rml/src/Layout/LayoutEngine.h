#pragma once

#include "LayoutTypes.h"

namespace Rml
{

// Entry of layout: documents in the viewport, and the parts of a tree that changed.
class LayoutEngine
{
public:
    // Lays out a whole document in the viewport; true when the document's size changed.
    static bool LayoutDocument(ElementDocument& document, Vector2f viewport);
    // Lays out again a boundary after a change inside it: an absolute box whole, in its
    // containing block; a fixed-size box only its content.
    static void Relayout(Element& element);
    // Whether a change inside the element leaves everything outside it as it is: absolute
    // boxes, and blocks in flow whose height is in pixels and whose width does not follow
    // their content.
    static bool IsLayoutBoundary(const Element& element);
};

// Used by the formatting contexts.
// Gives the element its edges and border-box size and lays out its content; its offset is
// the caller's to set. A forced size (from flex layout) replaces what the style says.
void LayoutElement(Element& element, float containing_width, float containing_height, WidthMode mode,
                   PendingAbsoluteList* absolutes, float forced_border_width = indefinite,
                   float forced_border_height = indefinite);
// Lays out the children inside the content box; offsets are relative to the element's
// border box.
ContentExtent LayoutContent(Element& element, float content_width, float content_height,
                            PendingAbsoluteList* absolutes);
// The border-box width the content needs when nothing wraps.
float MaxContentBorderWidth(Element& element, float containing_height);
// Moves a box by its relative offsets.
void ApplyRelativeOffset(Element& element, float containing_width, float containing_height);

}  // namespace Rml
