#pragma once

#include <vector>

#include "../Dom/ElementTreeAccess.h"
#include "../Style/ComputedValues.h"

namespace Rml
{

// A size that is not known yet (auto height of the containing block, say).
constexpr float indefinite = -1.0f;
// Available width when measuring the widest a content can be.
constexpr float unbounded = 1.0e7f;

// How a box gets its width when the style leaves it auto.
enum class WidthMode
{
    Fill,         // blocks in normal flow take the whole containing width
    ShrinkToFit,  // inline-blocks, absolute boxes and flex items take what their content needs
};

// Absolutely positioned boxes wait here until their containing block has its size.
struct PendingAbsolute
{
    Element* element;
    Vector2f static_position;  // where it would have stood in flow, relative to its parent
};
using PendingAbsoluteList = std::vector<PendingAbsolute>;

// Result of laying out an element's content.
struct ContentExtent
{
    float height = 0.0f;
    float width = 0.0f;  // widest line or child, for shrink-to-fit
    float baseline = -1.0f;  // the last line's baseline from the border-box top; below 0: none
};

inline const ComputedValues& Style(const Element& element)
{
    return ElementTreeAccess::Computed(element);
}

inline Box& BoxOf(Element& element)
{
    return ElementTreeAccess::MutableBox(element);
}

inline bool IsOutOfFlow(const ComputedValues& style)
{
    return style.position == Position::Absolute || style.position == Position::Fixed;
}

}  // namespace Rml
