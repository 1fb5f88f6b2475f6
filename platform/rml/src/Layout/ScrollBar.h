#pragma once

#include "LayoutTypes.h"

namespace Rml
{

// The scroll bars of a box whose overflow is auto or scroll and whose content does not fit:
// thin bars inside its padding box, the vertical one along the right edge, the horizontal one
// along the bottom. A bar's thumb is as long as the visible share of the content and stands
// where the scroll offset puts it. Drawing and pointer input both read them from here.
enum class ScrollAxis
{
    X = 0,
    Y = 1,
};

inline float Along(Vector2f v, ScrollAxis axis)
{
    return axis == ScrollAxis::X ? v.x : v.y;
}

struct ScrollBar
{
    static constexpr float thickness = 6.0f;

    bool shown = false;
    // The track (the whole length the thumb moves along) and the thumb, in the element's
    // border-box coordinates.
    Vector2f track_origin, track_size;
    Vector2f thumb_origin, thumb_size;
    float travel = 0.0f;  // how far the thumb moves along the track
    float range = 0.0f;   // how far the content scrolls

    bool Contains(Vector2f point) const
    {
        return shown && point.x >= track_origin.x && point.y >= track_origin.y &&
               point.x < track_origin.x + track_size.x && point.y < track_origin.y + track_size.y;
    }
};

bool ScrollsAlong(const ComputedValues& style, ScrollAxis axis);
ScrollBar ScrollBarOf(Element& element, ScrollAxis axis);

}  // namespace Rml
