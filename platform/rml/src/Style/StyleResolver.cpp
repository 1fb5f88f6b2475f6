/*
 * Turns the specified values that apply to one element into its computed values. Resolve fills one
 * slot per property id with the value that wins the cascade: matched sheet rules weakest first,
 * then the element's inline declarations. It then starts from default values, copies the inherited
 * fields from the parent, and converts each winning value through Apply, with the font size first.
 * LayoutDiffers and InheritedDiffers compare two results, so a caller can tell whether a change
 * needs layout or needs the children restyled. The resolver reuses its matched_ and inline_
 * buffers, so one resolver serves one Resolve call at a time.
 */
#include "StyleResolver.h"

#include <cstdlib>
#include <cstring>

#include "../Dom/ElementTreeAccess.h"

namespace Rml
{
namespace
{

using Id = PropertyId;

// Turns dp and em into pixels now and leaves percent and auto for layout. For example, 2em at a
// font size of 16 gives 32 px, and 10dp at a ratio of 1.5 gives 15 px. Any other unit keeps its
// number as pixels.
Length ToLength(const PropertyValue& value, float font_size, float dp_ratio)
{
    switch (value.unit)
    {
    case ValueUnit::Dp:
        return {value.number * dp_ratio, Length::Kind::Px};
    case ValueUnit::Em:
        return {value.number * font_size, Length::Kind::Px};
    case ValueUnit::Percent:
        return {value.number, Length::Kind::Percent};
    case ValueUnit::Auto:
        return {0, Length::Kind::Auto};
    default:
        return {value.number, Length::Kind::Px};
    }
}

// "opacity 0.3s", "blink 1s infinite": the seconds given after the name, 0 for another name.
float SecondsFor(const String& text, const char* name)
{
    // rfind with position 0 only matches when the text starts with the name, so only the first
    // entry of a list counts. For example, "transform 1s, opacity 0.3s" gives 0.
    if (text.rfind(name, 0) != 0)
        return 0.0f;
    // strtof skips the blank after the name. For "opacity 300ms", rest is " 300ms", which reads as
    // 300, and end is then left at "ms".
    const char* rest = text.c_str() + std::strlen(name);
    char* end = nullptr;
    float seconds = std::strtof(rest, &end);
    // The name with no number after it gives 0.
    if (end == rest)
        return 0.0f;
    // "300ms" becomes 0.3. Any other suffix, such as "s", leaves the number as seconds.
    if (*end == 'm' && end[1] == 's')
        seconds /= 1000.0f;
    // A negative time is treated as none.
    return seconds > 0.0f ? seconds : 0.0f;
}

// Writes one property into c. Lengths are resolved against c.font_size, so the element's own font
// size must already be in c. parent_font_size is only read for FontSize itself.
void Apply(Id id, const PropertyValue& v, ComputedValues& c, float parent_font_size, float dp)
{
    auto length = [&]() { return ToLength(v, c.font_size, dp); };
    // Index of a four-sided property within its group. It assumes each group's ids are consecutive
    // in the order the case labels list them: for example, MarginBottom gives 2.
    auto side = [](Id id, Id first) { return static_cast<int>(id) - static_cast<int>(first); };
    switch (id)
    {
    case Id::Display:
        c.display = static_cast<Display>(v.keyword);
        break;
    case Id::Position:
        c.position = static_cast<Position>(v.keyword);
        break;
    case Id::BoxSizing:
        c.box_sizing = static_cast<BoxSizing>(v.keyword);
        break;
    case Id::Left:
        c.left = length();
        break;
    case Id::Top:
        c.top = length();
        break;
    case Id::Right:
        c.right = length();
        break;
    case Id::Bottom:
        c.bottom = length();
        break;
    case Id::Width:
        c.width = length();
        break;
    case Id::Height:
        c.height = length();
        break;
    case Id::MinWidth:
        c.min_width = length();
        break;
    case Id::MaxWidth:
        c.max_width = length();
        break;
    case Id::MinHeight:
        c.min_height = length();
        break;
    case Id::MaxHeight:
        c.max_height = length();
        break;
    case Id::MarginTop:
    case Id::MarginRight:
    case Id::MarginBottom:
    case Id::MarginLeft:
        c.margin[side(id, Id::MarginTop)] = length();
        break;
    case Id::PaddingTop:
    case Id::PaddingRight:
    case Id::PaddingBottom:
    case Id::PaddingLeft:
        c.padding[side(id, Id::PaddingTop)] = length();
        break;
    case Id::BorderTopWidth:
    case Id::BorderRightWidth:
    case Id::BorderBottomWidth:
    case Id::BorderLeftWidth:
        // Border widths, radii and gaps are kept as plain floats, so the Kind that ToLength
        // returns is dropped.
        c.border_width[side(id, Id::BorderTopWidth)] = length().value;
        break;
    case Id::BorderTopColor:
    case Id::BorderRightColor:
    case Id::BorderBottomColor:
    case Id::BorderLeftColor:
        c.border_colour[side(id, Id::BorderTopColor)] = v.colour;
        break;
    case Id::BackgroundColor:
        c.background_colour = v.colour;
        break;
    case Id::Color:
        c.colour = v.colour;
        break;
    case Id::Opacity:
        // Values above 1 are held at 1.
        c.opacity = v.number > 1.0f ? 1.0f : v.number;
        break;
    case Id::Visibility:
        c.visibility = static_cast<Visibility>(v.keyword);
        break;
    // With a parent size of 16, both 150% and 1.5em give 24, and 12dp at a ratio of 2 also gives
    // 24.
    case Id::FontSize:
        // A percentage or em of the font size means the parent's.
        c.font_size = v.unit == ValueUnit::Percent ? v.number * parent_font_size / 100.0f
                      : v.unit == ValueUnit::Em    ? v.number * parent_font_size
                                                   : ToLength(v, parent_font_size, dp).value;
        break;
    case Id::LineHeight:
        // A unitless line height stays a factor, with a flag, so children inherit the factor and
        // apply it to their own font size. A percentage is resolved now against this element's
        // font size: 120% of 20 gives 24.
        c.line_height_is_factor = v.unit == ValueUnit::Number;
        c.line_height = v.unit == ValueUnit::Number    ? v.number
                        : v.unit == ValueUnit::Percent ? v.number * c.font_size / 100.0f
                                                       : length().value;
        break;
    case Id::TextAlign:
        c.text_align = static_cast<TextAlign>(v.keyword);
        break;
    case Id::WhiteSpace:
        c.white_space = static_cast<WhiteSpace>(v.keyword);
        break;
    case Id::TextTransform:
        c.text_transform = static_cast<TextTransform>(v.keyword);
        break;
    case Id::TextOverflow:
        c.text_overflow = static_cast<TextOverflow>(v.keyword);
        break;
    case Id::VerticalAlign:
        c.vertical_align = static_cast<VerticalAlign>(v.keyword);
        break;
    case Id::ZIndex:
        // auto keeps a flag and stores 0, so a number of 0 and auto stay apart.
        c.z_index_auto = v.unit == ValueUnit::Auto;
        c.z_index = c.z_index_auto ? 0 : static_cast<int>(v.number);
        break;
    case Id::OverflowX:
        c.overflow_x = static_cast<Overflow>(v.keyword);
        break;
    case Id::OverflowY:
        c.overflow_y = static_cast<Overflow>(v.keyword);
        break;
    case Id::FlexDirection:
        c.flex_direction = static_cast<FlexDirection>(v.keyword);
        break;
    case Id::FlexWrap:
        c.flex_wrap = static_cast<FlexWrap>(v.keyword);
        break;
    case Id::JustifyContent:
        c.justify_content = static_cast<JustifyContent>(v.keyword);
        break;
    case Id::AlignItems:
        c.align_items = static_cast<AlignItems>(v.keyword);
        break;
    case Id::AlignSelf:
        c.align_self = static_cast<AlignItems>(v.keyword);
        break;
    case Id::AlignContent:
        c.align_content = static_cast<AlignContent>(v.keyword);
        break;
    case Id::FlexGrow:
        c.flex_grow = v.number;
        break;
    case Id::FlexShrink:
        c.flex_shrink = v.number;
        break;
    case Id::FlexBasis:
        c.flex_basis = length();
        break;
    case Id::RowGap:
        c.row_gap = length().value;
        break;
    case Id::ColumnGap:
        c.column_gap = length().value;
        break;
    case Id::Transform:
        // Translations given in dp are turned into pixels once here. Other units pass through
        // unchanged.
        c.transform = v.transform;
        if (c.transform.translate_x_unit == ValueUnit::Dp)
            c.transform.translate_x *= dp, c.transform.translate_x_unit = ValueUnit::Px;
        if (c.transform.translate_y_unit == ValueUnit::Dp)
            c.transform.translate_y *= dp, c.transform.translate_y_unit = ValueUnit::Px;
        break;
    case Id::TransformOriginX:
        c.transform_origin_x = length();
        break;
    case Id::TransformOriginY:
        c.transform_origin_y = length();
        break;
    case Id::Cursor:
        c.cursor = v.text;
        break;
    case Id::Drag:
        c.drag = static_cast<Drag>(v.keyword);
        break;
    case Id::Transition:
        // Only an opacity transition is kept. A transition on any other property gives 0 seconds.
        c.opacity_transition_seconds = SecondsFor(v.text, "opacity");
        break;
    case Id::Animation:
        // Only an animation named blink is kept; any other gives a period of 0.
        c.blink_period_seconds = SecondsFor(v.text, "blink");
        break;
    case Id::BorderTopLeftRadius:
    case Id::BorderTopRightRadius:
    case Id::BorderBottomRightRadius:
    case Id::BorderBottomLeftRadius:
        c.border_radius[side(id, Id::BorderTopLeftRadius)] = length().value;
        break;
    case Id::BoxShadow:
        ParseBoxShadow(v.text, dp, c.font_size, c.box_shadow);
        break;
    case Id::Decorator:
        ParseDecorator(v.text, c.gradient);
        break;
    case Id::ImageColor:
        c.image_colour = v.colour;
        break;
    case Id::FontFamily:
        c.font_family = v.text;
        break;
    case Id::FontWeight:
        c.font_weight = static_cast<uint16_t>(v.number);
        break;
    case Id::FontStyle:
        c.font_style = static_cast<FontStyle>(v.keyword);
        break;
    case Id::Count:
        break;
    }
}

}  // namespace

// Later writes into specified replace earlier ones, and that order is the cascade. Matched rules
// arrive weakest first, and inline declarations come last, so they beat every sheet rule.
ComputedValues StyleResolver::Resolve(const Element& element, const ComputedValues* parent)
{
    // Pointers into the matched rules and into inline_; they stay valid until the next call.
    const PropertyValue* specified[property_count] = {};
    // Without a sheet, only inline declarations apply.
    if (sheet_)
    {
        sheet_->Match(element, matched_);
        for (const StyleRule* rule : matched_)
            for (const Declaration& declaration : rule->declarations)
                specified[static_cast<int>(declaration.id)] = &declaration.value;
    }
    // inline_ is refilled on each call, so values from the previous element do not leak in.
    inline_.clear();
    for (const auto& [name, value] : ElementTreeAccess::InlineDeclarations(const_cast<Element&>(element)))
    {
        String error;
        ParseDeclaration(name, value, inline_, error);  // checked when set
    }
    for (const Declaration& declaration : inline_)
        specified[static_cast<int>(declaration.id)] = &declaration.value;

    ComputedValues c;
    // Only the fields below inherit. Every other field starts from the ComputedValues default, and
    // a root element with no parent starts all of them from defaults.
    if (parent)
    {
        c.colour = parent->colour;
        c.visibility = parent->visibility;
        c.font_size = parent->font_size;
        c.line_height = parent->line_height;
        c.line_height_is_factor = parent->line_height_is_factor;
        c.text_align = parent->text_align;
        c.white_space = parent->white_space;
        c.text_transform = parent->text_transform;
        c.cursor = parent->cursor;
        c.font_family = parent->font_family;
        c.font_weight = parent->font_weight;
        c.font_style = parent->font_style;
    }
    // Taken before this element's own font size is applied, so em and percent font sizes are
    // relative to the parent's.
    const float parent_font_size = c.font_size;
    // Font size first: em lengths of the other properties depend on it.
    if (const PropertyValue* font_size = specified[static_cast<int>(Id::FontSize)])
        Apply(Id::FontSize, *font_size, c, parent_font_size, dp_ratio_);
    // Properties apply in id order, and FontSize is skipped because it is already in place.
    for (int i = 0; i < property_count; ++i)
        if (specified[i] && i != static_cast<int>(Id::FontSize))
            Apply(static_cast<Id>(i), *specified[i], c, parent_font_size, dp_ratio_);
    return c;
}

// Copies b, overwrites every drawing-only field with a's value, then compares the whole copy with
// a. Only fields not listed here can make them differ, so a new field of ComputedValues counts as
// a layout field unless it is added to this list.
bool StyleResolver::LayoutDiffers(const ComputedValues& a, const ComputedValues& b)
{
    // Compare everything, then forgive the fields that only drawing reads.
    ComputedValues paint_only = b;
    for (int i = 0; i < 4; ++i)
        paint_only.border_colour[i] = a.border_colour[i];
    paint_only.background_colour = a.background_colour;
    paint_only.colour = a.colour;
    paint_only.opacity = a.opacity;
    paint_only.visibility = a.visibility;
    paint_only.z_index_auto = a.z_index_auto;
    paint_only.z_index = a.z_index;
    paint_only.transform = a.transform;
    paint_only.transform_origin_x = a.transform_origin_x;
    paint_only.transform_origin_y = a.transform_origin_y;
    paint_only.cursor = a.cursor;
    paint_only.drag = a.drag;
    paint_only.opacity_transition_seconds = a.opacity_transition_seconds;
    paint_only.blink_period_seconds = a.blink_period_seconds;
    for (int i = 0; i < 4; ++i)
        paint_only.border_radius[i] = a.border_radius[i];
    paint_only.box_shadow = a.box_shadow;
    paint_only.gradient = a.gradient;
    paint_only.image_colour = a.image_colour;
    return !(paint_only == a);
}

// Lists the same fields that Resolve copies from the parent; the two lists must stay in step, or a
// change would not reach the children.
bool StyleResolver::InheritedDiffers(const ComputedValues& a, const ComputedValues& b)
{
    return a.colour != b.colour || a.visibility != b.visibility || a.font_size != b.font_size ||
           a.line_height != b.line_height || a.line_height_is_factor != b.line_height_is_factor ||
           a.text_align != b.text_align || a.white_space != b.white_space || a.text_transform != b.text_transform ||
           a.cursor != b.cursor || a.font_family != b.font_family || a.font_weight != b.font_weight ||
           a.font_style != b.font_style;
}

}  // namespace Rml
