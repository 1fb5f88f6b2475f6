/*
 * Builds line boxes from a flat list of items. Add and AddText turn children into words, atomic
 * inline-blocks, breaks and the open and close markers of inline elements. Finish then runs four
 * passes over items_ and lines_. BreakLines gives each item a line and an x, ApplyEllipsis trims
 * an overflowing line, and MeasureLines computes each line's baseline, height, top and alignment
 * shift. PlaceItems turns the positions into element boxes and text fragments. Reset clears the
 * items, lines and pending space so one object can take several runs.
 */
#include "InlineFormatting.h"

#include <algorithm>

#include "../Dom/DirtyFlags.h"
#include "LayoutEngine.h"
#include "Rml/ElementText.h"
#include "TextMetrics.h"
#include "TextTransform.h"
#include "../Controls/TextContent.h"

namespace Rml
{
namespace
{

// The characters treated as collapsible blanks between words; every other byte, including those of
// multi-byte characters, belongs to a word.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Distances from a line's baseline up to its top (above) and down to its bottom (below).
struct LineMetrics
{
    float above;
    float below;
};

// Half-leading model: the line height is split evenly above the ascent and below the descent.
LineMetrics TextLineMetrics(const ComputedValues& style)
{
    TextMetrics& metrics = ActiveTextMetrics();
    float ascent = metrics.Ascent(style.Font()), descent = metrics.Descent(style.Font());
    float line_height = style.LineHeightPx();
    float half_leading = (line_height - (ascent + descent)) / 2.0f;
    // Example: line height 20, ascent 12 and descent 4 give a half leading of 2, so above is 14
    // and below is 6. A line height under ascent plus descent makes the half leading negative,
    // which shrinks both parts.
    return {half_leading + ascent, line_height - (half_leading + ascent)};
}

// Bounding rectangle grown by Add. It starts inverted at plus and minus 1e30 so the first Add sets
// both corners, and empty tells whether anything was added.
struct Rect
{
    Vector2f min{1e30f, 1e30f};
    Vector2f max{-1e30f, -1e30f};
    bool empty = true;

    // a is taken as the top-left corner and b as the bottom-right corner of the added box.
    void Add(Vector2f a, Vector2f b)
    {
        min = {std::min(min.x, a.x), std::min(min.y, a.y)};
        max = {std::max(max.x, b.x), std::max(max.y, b.y)};
        empty = false;
    }
};

}  // namespace

InlineFormatting::InlineFormatting(Element& container, float content_width, float content_height,
                                   PendingAbsoluteList* absolutes)
    : container_(container), content_width_(content_width), content_height_(content_height), absolutes_(absolutes)
{}

void InlineFormatting::Reset()
{
    items_.clear();
    lines_.clear();
    pending_space_ = false;
}

// Turns one child into items. Text becomes words, br a break, and an inline element becomes Open
// and Close around its flattened children. Anything else becomes one atomic item, laid out
// shrink-to-fit first so its margin-box width and baseline are known.
void InlineFormatting::Add(Element& child)
{
    const ComputedValues& style = Style(child);
    if (auto* text = dynamic_cast<ElementText*>(&child))
    {
        AddText(*text);
        return;
    }
    if (style.display == Display::None)
    {
        // A display none child gets an empty box and no item, so it takes no space in the lines.
        BoxOf(child) = Box();
        return;
    }
    if (child.GetTagName() == "br")
    {
        // Blanks collected before a br are dropped with it.
        items_.push_back({Kind::Break, &child, {}});
        pending_space_ = false;
        return;
    }
    if (style.display == Display::Inline)
    {
        items_.push_back({Kind::Open, &child, {}});
        for (int i = 0; i < child.GetNumChildren(); ++i)
        {
            Element& grandchild = *child.GetChild(i);
            // Out-of-flow grandchildren join the pending absolutes with a zero static position
            // instead of joining the line; without an absolutes list they are left out.
            if (!ElementTreeAccess::IsText(grandchild) && IsOutOfFlow(Style(grandchild)))
            {
                if (absolutes_)
                    absolutes_->push_back({&grandchild, {}});
                continue;
            }
            Add(grandchild);
        }
        items_.push_back({Kind::Close, &child, {}});
        return;
    }
    // Atomic boxes are measured against the container's content size before line breaking, because
    // their width decides where lines wrap.
    LayoutElement(child, content_width_, content_height_, WidthMode::ShrinkToFit, absolutes_);
    const Box& box = BoxOf(child);
    Item item{Kind::Atomic, &child, {}};
    item.width = box.margin[3] + box.border_size.x + box.margin[1];
    item.align = style.vertical_align;
    item.above = AtomicAbove(child);
    item.space_before = pending_space_;
    // The space before an atomic item is measured in the container's font, since the box has no
    // text of its own.
    item.space_width = ActiveTextMetrics().StringWidth(" ", Style(container_).Font());
    items_.push_back(std::move(item));
    pending_space_ = false;
}

float InlineFormatting::AtomicAbove(const Element& child) const
{
    const Box& box = BoxOf(const_cast<Element&>(child));
    const float margin_height = box.margin[0] + box.border_size.y + box.margin[2];
    switch (Style(child).vertical_align)
    {
    case VerticalAlign::Middle:
    {
        // The box's middle on the parent's baseline raised by half its x-height, which in
        // text faces is close to half an em.
        const float half_x_height = 0.25f * Style(container_).font_size;
        return margin_height / 2.0f + half_x_height;
    }
    case VerticalAlign::Baseline:
        // A box with no baseline (negative) sets its margin bottom on the line's baseline;
        // otherwise its baseline, measured below its top margin, meets the line's.
        return box.baseline >= 0.0f ? box.margin[0] + box.baseline : margin_height;
    case VerticalAlign::Top:
    case VerticalAlign::Bottom:
        break;
    }
    return margin_height;  // top and bottom take their place once the line's height is known
}

void InlineFormatting::AddText(ElementText& text)
{
    const ComputedValues& style = Style(text);
    TextMetrics& metrics = ActiveTextMetrics();
    // nowrap and pre keep a text's words on one line. pre-line, pre and pre-wrap turn each newline
    // into a forced break, while other blanks still collapse.
    const bool can_wrap = style.white_space != WhiteSpace::Nowrap && style.white_space != WhiteSpace::Pre;
    const bool keep_newlines = style.white_space == WhiteSpace::PreLine || style.white_space == WhiteSpace::Pre ||
                               style.white_space == WhiteSpace::PreWrap;
    const float space_width = metrics.StringWidth(" ", style.Font());
    const String content = TransformText(text.GetText(), style.text_transform);

    // Each run of blanks collapses into pending_space_. The flag carries over from an earlier text
    // node or inline element, so a space between two nodes still separates their words.
    size_t i = 0;
    while (i < content.size())
    {
        if (IsBlank(content[i]))
        {
            if (content[i] == '\n' && keep_newlines)
            {
                items_.push_back({Kind::Break, &text, {}});
                pending_space_ = false;
            }
            else
                pending_space_ = true;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < content.size() && !IsBlank(content[end]))
            ++end;
        // Example: "a  b\n" under normal white space gives the words a and b, with b marked
        // space_before and the trailing newline left as a pending space.
        Item word{Kind::Word, &text, content.substr(i, end - i)};
        word.width = metrics.StringWidth(word.text, style.Font());
        word.space_width = space_width;
        word.space_before = pending_space_;
        word.can_wrap = can_wrap;
        items_.push_back(std::move(word));
        pending_space_ = false;
        i = end;
    }
}

// Greedy filling: each word or atomic item stays on the current line unless it can wrap, the line
// already has content, and the item would pass the content width. An item too wide for an empty
// line stays and overflows. The 0.01 tolerance keeps rounding from wrapping a line that measures
// exactly the width.
void InlineFormatting::BreakLines()
{
    lines_.assign(1, Line());
    float x = 0.0f;
    bool has_content = false;
    auto new_line = [&]() {
        lines_.back().width = x;
        lines_.push_back(Line());
        x = 0.0f;
        has_content = false;
    };
    for (Item& item : items_)
    {
        if (item.kind == Kind::Word || item.kind == Kind::Atomic)
        {
            // A space counts only between items on one line, never at a line start.
            float advance = item.space_before && has_content ? item.space_width : 0.0f;
            if (item.can_wrap && has_content && x + advance + item.width > content_width_ + 0.01f)
            {
                new_line();
                advance = 0.0f;
            }
            item.x = x + advance;
            x = item.x + item.width;
            has_content = true;
        }
        else
            item.x = x;
        // Every item, markers included, records its line. A Break belongs to the line it ends and
        // then opens a new one; markers take the current x without advancing it.
        item.line = static_cast<int>(lines_.size()) - 1;
        if (item.kind == Kind::Break)
            new_line();
    }
    lines_.back().width = x;
}

void InlineFormatting::ApplyEllipsis()
{
    const ComputedValues& style = Style(container_);
    // Applies only to a clipping container with a finite width; with unbounded width no line can
    // overflow.
    if (style.text_overflow != TextOverflow::Ellipsis || !style.ClipsContent() || content_width_ >= unbounded)
        return;
    static constexpr std::string_view ellipsis = "\u2026";
    TextMetrics& metrics = ActiveTextMetrics();
    int cut_line = -1;  // the line whose words after the cut are dropped
    for (Item& item : items_)
    {
        // Once a line is cut, its later words become empty zero-width items that PlaceItems skips;
        // atomic items on that line are kept.
        if (item.line == cut_line && item.kind == Kind::Word)
        {
            item.text.clear();
            item.width = 0.0f;
            item.space_before = false;
            continue;
        }
        Line& line = lines_[item.line];
        // Only words on lines wider than the box are candidates. Of those, the first word that
        // reaches past the limit (the content width less the ellipsis width) is cut.
        if (item.kind != Kind::Word || line.width <= content_width_ + 0.01f)
            continue;
        const FontSpec font = Style(*item.element).Font();
        const float limit = content_width_ - metrics.StringWidth(ellipsis, font);
        if (item.x + item.width <= limit)
            continue;
        // The longest start of the word that leaves room for the ellipsis.
        size_t keep = 0;
        // Code point by code point, keep grows while the prefix still fits. The end > keep test
        // stops the loop once NextCodePoint no longer advances at the string's end. If not even
        // the first character fits, keep stays 0 and the word becomes the ellipsis alone.
        for (size_t end = NextCodePoint(item.text, 0); end > keep; end = NextCodePoint(item.text, end))
        {
            if (item.x + metrics.StringWidth(std::string_view(item.text).substr(0, end), font) > limit)
                break;
            keep = end;
        }
        item.text = item.text.substr(0, keep) + String(ellipsis);
        item.width = metrics.StringWidth(item.text, font);
        // The line now ends at the ellipsis, so text-align centres or right-aligns the shortened
        // line.
        line.width = item.x + item.width;
        cut_line = item.line;
    }
}

// Every line starts at the container's strut, so a line holding only atomic items, or nothing at
// all, still has the container font's height. Words and baseline-aligned boxes can then only push
// the baseline and the part below it further down.
void InlineFormatting::MeasureLines(Vector2f origin)
{
    const LineMetrics strut = TextLineMetrics(Style(container_));
    for (Line& line : lines_)
    {
        line.baseline = strut.above;
        line.height = strut.above + strut.below;
    }
    std::vector<float> below(lines_.size(), strut.below);
    // Boxes aligned to the line's top or bottom: the tallest of each per line.
    std::vector<float> top_aligned(lines_.size(), 0.0f), bottom_aligned(lines_.size(), 0.0f);
    for (const Item& item : items_)
    {
        Line& line = lines_[item.line];
        if (item.kind == Kind::Word)
        {
            LineMetrics m = TextLineMetrics(Style(*item.element));
            line.baseline = std::max(line.baseline, m.above);
            below[item.line] = std::max(below[item.line], m.below);
        }
        else if (item.kind == Kind::Atomic)
        {
            const Box& box = BoxOf(*item.element);
            const float margin_height = box.margin[0] + box.border_size.y + box.margin[2];
            if (item.align == VerticalAlign::Top)
                top_aligned[item.line] = std::max(top_aligned[item.line], margin_height);
            else if (item.align == VerticalAlign::Bottom)
                bottom_aligned[item.line] = std::max(bottom_aligned[item.line], margin_height);
            else
            {
                line.baseline = std::max(line.baseline, item.above);
                below[item.line] = std::max(below[item.line], margin_height - item.above);
            }
        }
    }
    // A taller bottom-aligned box lowers the baseline; a taller top-aligned one extends the
    // line downwards.
    for (size_t i = 0; i < lines_.size(); ++i)
    {
        const float height = lines_[i].baseline + below[i];
        if (bottom_aligned[i] > height)
            lines_[i].baseline += bottom_aligned[i] - height;
        // Example: a baseline of 14 and below of 6 give a height of 20. A 30px bottom-aligned box
        // lowers the baseline to 24. A 40px top-aligned box then makes below 16, so the line is 40
        // high.
        below[i] = std::max(below[i], top_aligned[i] - lines_[i].baseline);
    }
    const TextAlign align = Style(container_).text_align;
    float top = origin.y;
    for (size_t i = 0; i < lines_.size(); ++i)
    {
        Line& line = lines_[i];
        line.top = top;
        line.height = line.baseline + below[i];
        top += line.height;
        // With unbounded width there is no free space and lines stay at the left. Free space goes
        // negative on an overflowing line, which moves the line left under center or right.
        float free = content_width_ < unbounded ? content_width_ - line.width : 0.0f;
        line.shift = origin.x + (align == TextAlign::Center ? free / 2.0f : align == TextAlign::Right ? free : 0.0f);
    }
}

// Each word and atomic box adds its rectangle to its own element and to every currently open
// inline element, so spans grow to cover their contents across lines. The rectangles then become
// offsets from the enclosing span in the run, or from the container.
void InlineFormatting::PlaceItems()
{
    // Rectangles in the container's border box, then turned into offsets from each parent.
    // Few elements take part in one run: a flat list beats a hash table.
    std::vector<std::pair<Element*, Rect>> rects;
    std::vector<Element*> open;
    // Searches from the newest entry backwards, since the rectangle being grown is usually the
    // latest one.
    auto find_rect = [&](Element* element) -> Rect* {
        for (auto it = rects.rbegin(); it != rects.rend(); ++it)
            if (it->first == element)
                return &it->second;
        return nullptr;
    };
    auto rect_of = [&](Element* element) -> Rect& {
        if (Rect* rect = find_rect(element))
            return *rect;
        return rects.emplace_back(element, Rect()).second;
    };
    auto add_to_open = [&](Vector2f a, Vector2f b) {
        for (Element* span : open)
            rect_of(span).Add(a, b);
    };
    // Fragments of one text node on one line merge into one run.
    struct Run
    {
        ElementText* text;
        int line;
        String content;
        float x, right;
    };
    std::vector<Run> runs;

    for (const Item& item : items_)
    {
        const Line& line = lines_[item.line];
        float x = line.shift + item.x;
        switch (item.kind)
        {
        case Kind::Word:
        {
            if (item.text.empty())
                break;  // dropped after an ellipsis: neither shown nor part of its text's box
            auto* text = static_cast<ElementText*>(item.element);
            // A word continues the current run only when it comes from the same text node on the
            // same line. Its separator is written as one plain space, whatever blanks stood in the
            // source.
            if (!runs.empty() && runs.back().text == text && runs.back().line == item.line)
            {
                runs.back().content += (item.space_before ? " " : "") + item.text;
                runs.back().right = x + item.width;
            }
            else
                runs.push_back({text, item.line, item.text, x, x + item.width});
            float line_height = Style(*text).LineHeightPx();
            LineMetrics m = TextLineMetrics(Style(*text));
            // The text's rectangle spans its own line height, with its top at the line baseline
            // less the text's own above part, so small text in a tall line is not stretched to the
            // line.
            Vector2f a{x, line.top + line.baseline - m.above}, b{x + item.width, a.y + line_height};
            rect_of(text).Add(a, b);
            add_to_open(a, b);
            break;
        }
        case Kind::Atomic:
        {
            Box& box = BoxOf(*item.element);
            const float margin_height = box.margin[0] + box.border_size.y + box.margin[2];
            // Baseline and middle boxes hang from the baseline by their above value. Top and
            // bottom boxes take the line's top or bottom from the height MeasureLines computed.
            float margin_top = line.top + line.baseline - item.above;
            if (item.align == VerticalAlign::Top)
                margin_top = line.top;
            else if (item.align == VerticalAlign::Bottom)
                margin_top = line.top + line.height - margin_height;
            Vector2f a{x + box.margin[3], margin_top + box.margin[0]};
            Vector2f b = a + box.border_size;
            rect_of(item.element).Add(a, b);
            add_to_open(a, b);
            break;
        }
        case Kind::Open:
            open.push_back(item.element);
            // Registers the span before it holds anything, so the matching Close finds it.
            rect_of(item.element);
            break;
        case Kind::Close:
        {
            Rect& rect = rect_of(item.element);
            // An empty inline element still gets a zero-width rectangle, one line high, at its
            // position.
            if (rect.empty)
                rect.Add({x, line.top}, {x, line.top + line.height});
            // Open and Close nest, so Close removes the span pushed last.
            open.pop_back();
            break;
        }
        case Kind::Break:
            break;
        }
    }

    // Every element reached is flagged for geometry. Its offset is taken from the top-left of its
    // parent's rectangle when the parent is a span in this run.
    for (const auto& [element, rect] : rects)
    {
        ElementTreeAccess::Dirty(*element) |= GeometryDirty;
        Vector2f parent_origin;
        // A parent with no rectangle here, such as the container, leaves the parent origin at
        // zero.
        if (Element* parent = element->GetParentNode(); parent != &container_)
            if (const Rect* parent_rect = find_rect(parent))
                parent_origin = parent_rect->min;
        Box& box = BoxOf(*element);
        if (rect.empty)
        {
            box = Box();
            continue;
        }
        // Atomic boxes keep the size LayoutElement gave them and only move, with relative
        // positioning applied after. Text nodes and inline elements get a fresh box sized by their
        // rectangle.
        if (!ElementTreeAccess::IsText(*element) && Style(*element).display != Display::Inline)
        {
            box.offset = rect.min - parent_origin;
            ApplyRelativeOffset(*element, content_width_, content_height_);
            continue;
        }
        box = Box();
        box.offset = rect.min - parent_origin;
        box.border_size = rect.max - rect.min;
        box.scroll_size = box.border_size;
        // A text node's old fragments are dropped here, before the runs below add the new ones.
        if (auto* text = dynamic_cast<ElementText*>(element))
            ElementTreeAccess::Fragments(*text).clear();
    }
    for (const Run& run : runs)
    {
        const Rect& rect = *find_rect(run.text);
        const Line& line = lines_[run.line];
        // Each fragment is placed relative to its text node's box, with its y on the line's
        // baseline.
        ElementTreeAccess::Fragments(*run.text).push_back(
            {run.content, {run.x - rect.min.x, line.top + line.baseline - rect.min.y}, run.right - run.x});
    }
}

// The passes must run in this order. The ellipsis needs the line widths from BreakLines,
// MeasureLines needs the final widths for alignment, and PlaceItems needs the line tops and
// baselines.
ContentExtent InlineFormatting::Finish(Vector2f origin)
{
    BreakLines();
    ApplyEllipsis();
    MeasureLines(origin);
    PlaceItems();
    ContentExtent extent;
    // Collapsed white space alone makes no line.
    if (std::none_of(items_.begin(), items_.end(), [](const Item& item) {
            return item.kind == Kind::Word || item.kind == Kind::Atomic || item.kind == Kind::Break;
        }))
        return extent;
    for (const Line& line : lines_)
    {
        extent.height += line.height;
        extent.width = std::max(extent.width, line.width);
    }
    // The run's baseline is that of its last line.
    extent.baseline = lines_.back().top + lines_.back().baseline;
    return extent;
}

}  // namespace Rml
