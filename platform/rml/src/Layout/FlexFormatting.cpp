/*
 * Lays out a flex container in passes over a shared FlexItem array. First each in-flow child gets
 * a flex base size and min and max bounds, and the array is reversed for the reverse directions.
 * Next the items are broken into FlexLine index ranges, and each line's free space is distributed.
 * Each item is then laid out at its main size to find its cross size, and items with an auto cross
 * size are stretched to their line. Last, lines are packed along the cross axis and items
 * justified along the main axis. Row and column share the code, with main and cross mapped to x or
 * y.
 */
#include "FlexFormatting.h"

#include <algorithm>

#include "BoxModel.h"
#include "LayoutEngine.h"

namespace Rml
{
namespace
{

// Main and cross mean width and height for rows, and the other way round for columns. All sizes
// are border-box sizes, and margins are kept apart.
struct FlexItem
{
    Element* element;
    float base = 0.0f;  // flex base size of the border box
    float main = 0.0f;  // border-box main size after flexing
    float main_margins = 0.0f;
    float cross = 0.0f;  // border-box cross size
    float cross_margins = 0.0f;
    // Border-box bounds from min and max. max may end up below min, so every clamp uses
    // max(min_main, max_main) and min wins.
    float min_main = 0.0f, max_main = unbounded;
    // Set once the item hits a bound, so later rounds stop handing it free space.
    bool frozen = false;
};

struct FlexLine
{
    // A half-open range [begin, end) into the items array. cross is the line's outer cross size,
    // margins included.
    size_t begin, end;
    float cross = 0.0f;
};

AlignItems AlignmentOf(const ComputedValues& container, const ComputedValues& item)
{
    return item.align_self == AlignItems::Auto ? container.align_items : item.align_self;
}

// Whether a new height changes where the content goes: flex content is aligned within it,
// and percentages, bottom offsets and scrolling depend on it. Block content otherwise starts
// at the top whatever the height, so a stretched item keeps its layout.
bool HeightReachesContent(Element& element)
{
    const ComputedValues& style = Style(element);
    if (style.display == Display::Flex || style.ClipsContent())
        return true;
    for (const ElementPtr& child : ElementTreeAccess::Children(element))
    {
        if (ElementTreeAccess::IsText(*child))
            continue;
        const ComputedValues& child_style = Style(*child);
        // Only direct non-text children are checked: percentage heights, min or max heights, a
        // percentage top, or any non-auto bottom.
        if (child_style.height.kind == Length::Kind::Percent || child_style.min_height.kind == Length::Kind::Percent ||
            child_style.max_height.kind == Length::Kind::Percent || !child_style.bottom.IsAuto() ||
            child_style.top.kind == Length::Kind::Percent)
            return true;
    }
    return false;
}

// Distributes free space over the line's items, freezing items that hit min or max.
void ResolveFlexibleLengths(std::vector<FlexItem>& items, const FlexLine& line, float available)
{
    for (size_t i = line.begin; i < line.end; ++i)
    {
        // Items start at their base clamped to their bounds. If nothing is flexed, this is their
        // final main size.
        items[i].main = std::clamp(items[i].base, items[i].min_main, std::max(items[i].min_main, items[i].max_main));
        items[i].frozen = false;
    }
    // With unbounded space there is nothing to share, so items keep their clamped base.
    if (available >= unbounded)
        return;
    // Each round shares the current free space among unfrozen items, growing by flex_grow or
    // shrinking by flex_shrink × base. Frozen items still count as used. Example: with 300
    // available and two bases of 100 with grow 1 and 2, the items get 133.3 and 166.7. If the
    // first has a max of 120, it freezes at 120. Round two then has 13.3 free, all of which goes
    // to the second, making 180. After 8 rounds, whatever is left stays unshared.
    for (int round = 0; round < 8; ++round)
    {
        float used = 0.0f, grow = 0.0f, shrink = 0.0f;
        for (size_t i = line.begin; i < line.end; ++i)
        {
            const FlexItem& item = items[i];
            used += item.main + item.main_margins;
            if (!item.frozen)
            {
                grow += Style(*item.element).flex_grow;
                shrink += Style(*item.element).flex_shrink * item.base;
            }
        }
        float free = available - used;
        // Stops when the free space is negligible, or when nothing can grow or shrink in the
        // direction needed.
        if (std::abs(free) < 0.01f || (free > 0 && grow <= 0) || (free < 0 && shrink <= 0))
            return;
        bool clamped = false;
        for (size_t i = line.begin; i < line.end; ++i)
        {
            FlexItem& item = items[i];
            if (item.frozen)
                continue;
            const ComputedValues& style = Style(*item.element);
            // The share is added to the item's current size, so the sizes from earlier rounds
            // accumulate.
            float share = free > 0 ? free * style.flex_grow / grow : free * style.flex_shrink * item.base / shrink;
            float target = item.main + share;
            float limited = std::clamp(target, item.min_main, std::max(item.min_main, item.max_main));
            if (limited != target)
            {
                item.frozen = true;
                clamped = true;
            }
            item.main = limited;
        }
        if (!clamped)
            return;
    }
}

// Where the lines of a multi-line container start and how far apart they stand.
struct LinePacking
{
    float lead;
    float between;
};

// Shares the free cross space among the lines as align-content says; stretch grows the lines
// themselves. Without room to share, the distributing modes pack at the start (space-between)
// or the centre (space-around, space-evenly).
LinePacking PackLines(std::vector<FlexLine>& lines, AlignContent align, float cross_available, float gap)
{
    // Example: lines with cross sizes 40 and 60, 200 available and a gap of 10 use 110 and leave
    // 90 free. space-between gives a lead of 0 and a spacing of 100. space-around gives 22.5 and
    // 55. space-evenly gives 30 and 40.
    if (lines.empty())
        return {0.0f, gap};
    const auto count = static_cast<float>(lines.size());
    float used = gap * (count - 1.0f);
    for (const FlexLine& line : lines)
        used += line.cross;
    const float free = cross_available - used;
    switch (align)
    {
    case AlignContent::Stretch:
        // Stretch only grows lines; with negative free space they keep their sizes and overflow.
        if (free > 0.0f)
            for (FlexLine& line : lines)
                line.cross += free / count;
        return {0.0f, gap};
    case AlignContent::FlexStart:
        return {0.0f, gap};
    case AlignContent::FlexEnd:
        // With negative free space, flex-end and center give a negative lead, so the lines
        // overflow at the start.
        return {free, gap};
    case AlignContent::Center:
        return {free / 2.0f, gap};
    case AlignContent::SpaceBetween:
        return free > 0.0f && count > 1.0f ? LinePacking{0.0f, gap + free / (count - 1.0f)} : LinePacking{0.0f, gap};
    case AlignContent::SpaceAround:
        return free > 0.0f ? LinePacking{free / count / 2.0f, gap + free / count} : LinePacking{free / 2.0f, gap};
    case AlignContent::SpaceEvenly:
        return free > 0.0f ? LinePacking{free / (count + 1.0f), gap + free / (count + 1.0f)}
                           : LinePacking{free / 2.0f, gap};
    }
    // Reached only for an align value the switch does not list.
    return {0.0f, gap};
}

}  // namespace

ContentExtent LayoutFlex(Element& container, float content_width, float content_height, PendingAbsoluteList* absolutes)
{
    const ComputedValues& style = Style(container);
    const Box& container_box = BoxOf(container);
    // Item offsets are relative to the container's border box, starting at its content origin.
    const Vector2f origin{container_box.border[3] + container_box.padding[3],
                          container_box.border[0] + container_box.padding[0]};
    const bool row = style.flex_direction == FlexDirection::Row || style.flex_direction == FlexDirection::RowReverse;
    const bool reverse =
        style.flex_direction == FlexDirection::RowReverse || style.flex_direction == FlexDirection::ColumnReverse;
    // For a column, a negative content height (indefinite) makes the main axis unbounded.
    const float main_available = row ? content_width : (content_height >= 0 ? content_height : unbounded);
    const float cross_available = row ? content_height : content_width;
    const float main_gap = row ? style.column_gap : style.row_gap;
    const float cross_gap = row ? style.row_gap : style.column_gap;

    // Flex base sizes.
    std::vector<FlexItem> items;
    for (int i = 0; i < container.GetNumChildren(); ++i)
    {
        Element& child = *container.GetChild(i);
        const ComputedValues& child_style = Style(child);
        if (child_style.display == Display::None)
        {
            BoxOf(child) = Box();
            continue;
        }
        if (!ElementTreeAccess::IsText(child) && IsOutOfFlow(child_style))
        {
            // Every out-of-flow child gets the content origin as its static position, whatever its
            // order among the items.
            if (absolutes)
                absolutes->push_back({&child, origin});
            continue;
        }
        FlexItem item{&child};
        Box& box = BoxOf(child);
        // Margins and padding resolve against the content width on both axes.
        ResolveEdges(child_style, box, content_width);
        item.main_margins = row ? box.margin[1] + box.margin[3] : box.margin[0] + box.margin[2];
        item.cross_margins = row ? box.margin[0] + box.margin[2] : box.margin[1] + box.margin[3];
        const float main_base_reference = row ? content_width : content_height;
        const float edges = row ? HorizontalEdges(box) : VerticalEdges(box);
        // A definite, non-auto flex-basis is converted to a border size by box-sizing. Failing
        // that, the specified width or height is used. Failing that, a row item takes its
        // max-content width and a column item is laid out with an indefinite height and measured.
        if (child_style.flex_basis.IsDefinite(main_base_reference >= unbounded ? indefinite : main_base_reference) &&
            !child_style.flex_basis.IsAuto())
        {
            float basis = child_style.flex_basis.Resolve(main_base_reference);
            item.base = child_style.box_sizing == BoxSizing::BorderBox ? std::max(basis, edges) : basis + edges;
        }
        else
        {
            float specified = row ? SpecifiedBorderWidth(child_style, box, content_width)
                                  : SpecifiedBorderHeight(child_style, box, content_height);
            if (specified >= 0)
                item.base = specified;
            else if (row)
                item.base = MaxContentBorderWidth(child, content_height);
            else
            {
                // A stretched column item is laid out at full width, so wrapping text gives the
                // height it will have once placed.
                LayoutElement(child, content_width, indefinite,
                              AlignmentOf(style, child_style) == AlignItems::Stretch ? WidthMode::Fill
                                                                                     : WidthMode::ShrinkToFit,
                              absolutes);
                item.base = BoxOf(child).border_size.y;
            }
        }
        // min and max bound the flexed size; the automatic minimum is 0 here.
        item.min_main = row ? ClampBorderWidth(child_style, box, 0.0f, content_width)
                            : ClampBorderHeight(child_style, box, 0.0f, content_height);
        item.max_main = row ? ClampBorderWidth(child_style, box, unbounded, content_width)
                            : ClampBorderHeight(child_style, box, unbounded, content_height);
        items.push_back(item);
    }
    // Lines and placement then run over the reversed order, starting from the main start.
    if (reverse)
        std::reverse(items.begin(), items.end());

    // Lines.
    std::vector<FlexLine> lines;
    // Wrapping needs a bounded main size; otherwise everything stays on one line.
    const bool wrap = style.flex_wrap != FlexWrap::Nowrap && main_available < unbounded;
    size_t begin = 0;
    float used = 0.0f;
    for (size_t i = 0; i < items.size(); ++i)
    {
        float outer = std::clamp(items[i].base, items[i].min_main, std::max(items[i].min_main, items[i].max_main)) +
                      items[i].main_margins;
        float gap = i > begin ? main_gap : 0.0f;
        // The first item of a line always fits. Example: with 200 available, a gap of 10 and outer
        // sizes of 90 each, the used space goes 90, then 190; the third would make 290, so it
        // starts a second line.
        if (wrap && i > begin && used + gap + outer > main_available + 0.01f)
        {
            lines.push_back({begin, i});
            begin = i;
            used = 0.0f;
            gap = 0.0f;
        }
        used += gap + outer;
    }
    if (!items.empty())
        lines.push_back({begin, items.size()});

    // Main sizes, then each item laid out at its main size to find its cross size.
    for (FlexLine& line : lines)
    {
        // Every line holds at least one item, so count - 1 does not underflow.
        float gaps = main_gap * static_cast<float>(line.end - line.begin - 1);
        ResolveFlexibleLengths(items, line, main_available >= unbounded ? unbounded : main_available - gaps);
        for (size_t i = line.begin; i < line.end; ++i)
        {
            FlexItem& item = items[i];
            // The extra arguments pin the item's main size during layout: the width for rows, the
            // height for columns.
            if (row)
                LayoutElement(*item.element, content_width, content_height, WidthMode::ShrinkToFit, absolutes,
                              item.main);
            else
                LayoutElement(*item.element, content_width, content_height,
                              AlignmentOf(style, Style(*item.element)) == AlignItems::Stretch ? WidthMode::Fill
                                                                                              : WidthMode::ShrinkToFit,
                              absolutes, indefinite, item.main);
            const Box& box = BoxOf(*item.element);
            // The cross size is read back from layout, and the line takes the largest outer cross
            // size of its items.
            item.cross = row ? box.border_size.y : box.border_size.x;
            line.cross = std::max(line.cross, item.cross + item.cross_margins);
        }
    }
    const bool cross_definite = cross_available >= 0 && cross_available < unbounded;
    const bool multi_line = style.flex_wrap != FlexWrap::Nowrap;
    // A single nowrap line with a definite cross size takes the container's full cross size.
    if (!multi_line && lines.size() == 1 && cross_definite)
        lines[0].cross = cross_available;
    // Lines are packed only when the container is multi-line and its cross size is known.
    // Otherwise they stack from 0, a cross gap apart.
    const LinePacking packing =
        multi_line && cross_definite ? PackLines(lines, style.align_content, cross_available, cross_gap)
                                     : LinePacking{0.0f, cross_gap};

    // Stretch: items with an auto cross size take the line's.
    for (const FlexLine& line : lines)
        for (size_t i = line.begin; i < line.end; ++i)
        {
            FlexItem& item = items[i];
            const ComputedValues& item_style = Style(*item.element);
            // Only items aligned by stretch and with an auto cross size are changed.
            bool auto_cross = row ? item_style.height.IsAuto() : item_style.width.IsAuto();
            if (AlignmentOf(style, item_style) != AlignItems::Stretch || !auto_cross)
                continue;
            float stretched = std::max(0.0f, line.cross - item.cross_margins);
            if (row && stretched != item.cross)
            {
                // A row item is laid out again at the stretched height only if that height affects
                // its content. Otherwise only its border height is overwritten, and its content
                // stays where it was.
                if (HeightReachesContent(*item.element))
                    LayoutElement(*item.element, content_width, content_height, WidthMode::ShrinkToFit, absolutes,
                                  item.main, stretched);
                else
                    BoxOf(*item.element).border_size.y = stretched;
            }
            // item.cross always takes the stretched value, which the cross-alignment step below
            // reads.
            item.cross = stretched;
        }

    // Placement.
    ContentExtent extent;
    float cross_position = packing.lead;
    for (const FlexLine& line : lines)
    {
        float used_main = 0.0f;
        for (size_t i = line.begin; i < line.end; ++i)
            used_main += items[i].main + items[i].main_margins;
        const size_t count = line.end - line.begin;
        used_main += main_gap * static_cast<float>(count - 1);
        // Free space is floored at 0, so an overflowing line is placed from the start. An
        // unbounded main axis has no free space at all.
        float free = main_available < unbounded ? std::max(0.0f, main_available - used_main) : 0.0f;
        float position = 0.0f, between = main_gap;
        switch (style.justify_content)
        {
        case JustifyContent::FlexEnd:
            position = free;
            break;
        case JustifyContent::Center:
            position = free / 2.0f;
            break;
        case JustifyContent::SpaceBetween:
            // Example: with 60 free, three items and no gap, space-between adds 30 between items.
            // space-around starts at 10 and adds 20. space-evenly starts at 15 and adds 15.
            between += count > 1 ? free / static_cast<float>(count - 1) : 0.0f;
            break;
        case JustifyContent::SpaceAround:
            position = free / static_cast<float>(count) / 2.0f;
            between += free / static_cast<float>(count);
            break;
        case JustifyContent::SpaceEvenly:
            position = free / static_cast<float>(count + 1);
            between += free / static_cast<float>(count + 1);
            break;
        case JustifyContent::FlexStart:
            break;
        }
        for (size_t i = line.begin; i < line.end; ++i)
        {
            FlexItem& item = items[i];
            Box& box = BoxOf(*item.element);
            float cross_offset = 0.0f;
            // The cross space can be negative when an item is larger than its line. flex-end and
            // center then push the item past the line's start.
            float cross_space = line.cross - item.cross - item.cross_margins;
            switch (AlignmentOf(style, Style(*item.element)))
            {
            case AlignItems::FlexEnd:
                cross_offset = cross_space;
                break;
            case AlignItems::Center:
                cross_offset = cross_space / 2.0f;
                break;
            default:
                break;
            }
            // The leading margin is the left one for rows and the top one for columns; the cross
            // margin is the other of the two.
            float lead_margin = row ? box.margin[3] : box.margin[0];
            float cross_margin = row ? box.margin[0] : box.margin[3];
            float main_at = position + lead_margin;
            float cross_at = cross_position + cross_margin + cross_offset;
            // Main and cross coordinates are swapped into x and y for columns.
            box.offset = origin + (row ? Vector2f(main_at, cross_at) : Vector2f(cross_at, main_at));
            ApplyRelativeOffset(*item.element, content_width, content_height);
            // The container's baseline is its first item's that has one.
            if (extent.baseline < 0.0f && box.baseline >= 0.0f)
                extent.baseline = box.offset.y + box.baseline;
            position += item.main + item.main_margins + between;
        }
        // The main extent is the widest line. It includes free space only when justification other
        // than flex-start used that space.
        float line_main = used_main + (free > 0 && style.justify_content != JustifyContent::FlexStart ? free : 0.0f);
        if (row)
            extent.width = std::max(extent.width, line_main);
        else
            extent.height = std::max(extent.height, line_main);
        cross_position += line.cross + packing.between;
    }
    // The trailing line spacing is removed. The total keeps the packing lead, because
    // cross_position started there.
    float cross_total = lines.empty() ? 0.0f : cross_position - packing.between;
    if (row)
        extent.height = cross_total;
    else
        extent.width = cross_total;
    return extent;
}

}  // namespace Rml
