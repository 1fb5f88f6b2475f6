/*
 * Computes one axis's bar from the box's padding size, scroll size and scroll offset; the vertical
 * bar reuses the horizontal arithmetic with the coordinates swapped.
 */
#include "ScrollBar.h"

#include <algorithm>

namespace Rml
{

bool ScrollsAlong(const ComputedValues& style, ScrollAxis axis)
{
    Overflow overflow = axis == ScrollAxis::X ? style.overflow_x : style.overflow_y;
    return overflow == Overflow::Auto || overflow == Overflow::Scroll;
}

ScrollBar ScrollBarOf(Element& element, ScrollAxis axis)
{
    ScrollBar bar;
    if (!ScrollsAlong(Style(element), axis))
        return bar;
    const Box& box = BoxOf(element);
    const ScrollAxis across = axis == ScrollAxis::X ? ScrollAxis::Y : ScrollAxis::X;
    const Vector2f padding = box.PaddingSize();
    const float visible = Along(padding, axis);
    const float content = Along(box.scroll_size, axis);
    // Content within half a pixel of the visible length shows no bar, and the check keeps range
    // above zero for the division below.
    if (content <= visible + 0.5f || visible <= 0.0f)
        return bar;
    // The thumb length is visible²/content, at least twice the thickness and at most the track:
    // visible 100 and content 400 give 25.
    const float length = std::min(visible, std::max(ScrollBar::thickness * 2, visible * visible / content));
    const Vector2f scroll = ElementTreeAccess::ScrollOffset(element);
    bar.shown = true;
    bar.travel = visible - length;
    bar.range = content - visible;
    // With travel 75 and range 300, a scroll offset of 150 puts the thumb at 37.5.
    const float position = bar.travel * Along(scroll, axis) / bar.range;

    // Laid out along x for the horizontal bar; the vertical one swaps the coordinates.
    auto oriented = [&](float a, float b) { return axis == ScrollAxis::X ? Vector2f(a, b) : Vector2f(b, a); };
    const Vector2f padding_origin{box.border[3], box.border[0]};
    // The offset across puts the horizontal track on the padding box's bottom and the vertical one
    // on its right edge.
    bar.track_origin = padding_origin + oriented(0.0f, Along(padding, across) - ScrollBar::thickness);
    bar.track_size = oriented(visible, ScrollBar::thickness);
    bar.thumb_origin = bar.track_origin + oriented(position, 0.0f);
    bar.thumb_size = oriented(length, ScrollBar::thickness);
    return bar;
}

}  // namespace Rml
