#pragma once

#include "Decoration.h"
#include "../Layout/TextMetrics.h"
#include "Keywords.h"
#include "PropertyValue.h"

namespace Rml
{

// A length after units were resolved: pixels (dp and em already multiplied out), a percentage
// of whatever the property is relative to, or auto.
struct Length
{
    enum class Kind : uint8_t
    {
        Px,
        Percent,
        Auto
    };
    float value = 0.0f;
    Kind kind = Kind::Px;

    bool IsAuto() const { return kind == Kind::Auto; }
    // Percentages of an unknown base (below 0) count as auto.
    bool IsDefinite(float base) const { return kind == Kind::Px || (kind == Kind::Percent && base >= 0.0f); }
    float Resolve(float base, float if_auto = 0.0f) const
    {
        if (kind == Kind::Px)
            return value;
        if (kind == Kind::Percent && base >= 0.0f)
            return value * base / 100.0f;
        return if_auto;
    }
    bool operator==(const Length&) const = default;
};

// The style of one element, resolved: what layout and drawing read.
struct ComputedValues
{
    Display display = Display::Inline;
    Position position = Position::Static;
    BoxSizing box_sizing = BoxSizing::ContentBox;
    Length left{0, Length::Kind::Auto}, top{0, Length::Kind::Auto}, right{0, Length::Kind::Auto},
        bottom{0, Length::Kind::Auto};
    Length width{0, Length::Kind::Auto}, height{0, Length::Kind::Auto};
    Length min_width, min_height;
    Length max_width{0, Length::Kind::Auto}, max_height{0, Length::Kind::Auto};  // auto: none
    Length margin[4];
    Length padding[4];
    float border_width[4] = {};
    Colourb border_colour[4] = {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}};
    Colourb background_colour{0, 0, 0, 0};
    Colourb colour{255, 255, 255, 255};
    float opacity = 1.0f;
    Visibility visibility = Visibility::Visible;
    float font_size = 12.0f;
    float line_height = 1.2f;
    bool line_height_is_factor = true;  // a plain number multiplies the font size
    TextAlign text_align = TextAlign::Left;
    WhiteSpace white_space = WhiteSpace::Normal;
    TextTransform text_transform = TextTransform::None;
    TextOverflow text_overflow = TextOverflow::Clip;
    VerticalAlign vertical_align = VerticalAlign::Baseline;
    bool z_index_auto = true;
    int z_index = 0;
    Overflow overflow_x = Overflow::Visible;
    Overflow overflow_y = Overflow::Visible;
    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::Nowrap;
    JustifyContent justify_content = JustifyContent::FlexStart;
    AlignItems align_items = AlignItems::Stretch;
    AlignItems align_self = AlignItems::Auto;
    AlignContent align_content = AlignContent::Stretch;
    float flex_grow = 0.0f;
    float flex_shrink = 1.0f;
    Length flex_basis{0, Length::Kind::Auto};
    float row_gap = 0.0f;
    float column_gap = 0.0f;
    TransformValue transform;
    Length transform_origin_x{50, Length::Kind::Percent}, transform_origin_y{50, Length::Kind::Percent};
    String cursor;
    Drag drag = Drag::None;
    float opacity_transition_seconds = 0.0f;  // transition: opacity <time>
    float blink_period_seconds = 0.0f;        // animation: blink <time> infinite
    float border_radius[4] = {};              // top-left, top-right, bottom-right, bottom-left
    BoxShadow box_shadow;
    LinearGradient gradient;                  // decorator: linear-gradient(...)
    Colourb image_colour{255, 255, 255, 255};  // multiplies an image's pixels
    String font_family;                        // as written; empty for the default face's
    uint16_t font_weight = 400;
    FontStyle font_style = FontStyle::Normal;

    FontSpec Font() const { return {font_size, font_weight, font_style == FontStyle::Italic, font_family}; }
    float LineHeightPx() const { return line_height_is_factor ? line_height * font_size : line_height; }
    bool HasTransform() const { return !(transform == TransformValue()); }
    bool HasRadius() const { return border_radius[0] + border_radius[1] + border_radius[2] + border_radius[3] > 0.0f; }
    bool ClipsContent() const { return overflow_x != Overflow::Visible || overflow_y != Overflow::Visible; }
    bool operator==(const ComputedValues&) const = default;
};

}  // namespace Rml
