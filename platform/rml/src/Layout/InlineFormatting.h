#pragma once

#include "LayoutTypes.h"

namespace Rml
{

class ElementText;

// Line boxes for a run of inline content: words of text nodes, inline elements (their
// children flow in the same lines) and inline-blocks placed whole. Lines wrap at spaces when
// white-space allows, are aligned by text-align, and sit on a common baseline.
class InlineFormatting
{
public:
    InlineFormatting(Element& container, float content_width, float content_height, PendingAbsoluteList* absolutes);

    void Add(Element& child);
    bool Empty() const { return items_.empty(); }
    // Lays out the lines with their top-left at origin (in the container's border box) and
    // gives every element of the run its box; the height and widest line of the run.
    ContentExtent Finish(Vector2f origin);
    void Reset();

private:
    enum class Kind
    {
        Word,
        Atomic,
        Break,
        Open,
        Close
    };
    struct Item
    {
        Kind kind;
        Element* element;
        String text;
        float width = 0.0f;
        float space_width = 0.0f;
        bool space_before = false;
        bool can_wrap = true;
        float x = 0.0f;
        int line = 0;
        // An inline-block: how it stands in its line, and for baseline and middle how far its
        // margin box reaches above the line's baseline.
        VerticalAlign align = VerticalAlign::Baseline;
        float above = 0.0f;
    };
    struct Line
    {
        float top = 0.0f;
        float baseline = 0.0f;
        float height = 0.0f;
        float width = 0.0f;
        float shift = 0.0f;
    };

    void AddText(ElementText& text);
    // Where an inline-block's margin box top stands above the baseline, as vertical-align says.
    float AtomicAbove(const Element& child) const;
    void BreakLines();
    // text-overflow: ellipsis on a clipping container: a line too long for the box ends in
    // "…" at the last character that fits with it; the words after it are not shown.
    void ApplyEllipsis();
    void MeasureLines(Vector2f origin);
    void PlaceItems();

    Element& container_;
    float content_width_;
    float content_height_;
    PendingAbsoluteList* absolutes_;
    std::vector<Item> items_;
    std::vector<Line> lines_;
    bool pending_space_ = false;
};

}  // namespace Rml
