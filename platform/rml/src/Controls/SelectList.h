#pragma once

#include "Rml/ElementFormControlSelect.h"

namespace Rml
{

// Where the open list of a select stands, in the select's border-box coordinates: below the
// select, or above it when there is more room there and the options do not fit below; never
// taller than that room in the window less the context's drop-down insets, scrolling what does
// not fit.
struct SelectListBox
{
    Vector2f origin;
    Vector2f size;
    float content_height = 0.0f;
    float scroll = 0.0f;

    bool Scrolls() const { return content_height > size.y + 0.5f; }
    // The scroll bar's thumb along the list's right edge (when it scrolls).
    void Thumb(Vector2f& top_left, Vector2f& bottom_right) const;
    // Whether the point lies on the scroll bar's track.
    bool OnScrollBar(Vector2f point) const;
    // The scroll offset that puts the thumb, held at `grab` from its top, under y.
    float ScrollForThumbAt(float y, float grab) const;
};

// Places the list of an open select in its window: keeps its scroll offset within range,
// brings the option it was asked to show into view, and moves every option to where it
// shows. Call after layout, before drawing or hit testing the list.
SelectListBox PlaceSelectList(ElementFormControlSelect& select);
// Scrolls the open list; placing it keeps the offset in range.
void ScrollSelectList(ElementFormControlSelect& select, float scroll);

}  // namespace Rml
