/*
 * Names every longhand property by a small number. property_count, taken from the trailing Count,
 * sizes tables indexed by id, such as the parser's keyword lists. GetPropertyInfo gives each id
 * its name, inheritance, effect on layout and initial value text. Shorthands such as margin or
 * border have no id; the parser expands them into these.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace Rml
{

// The uint8_t base leaves room for at most 256 values, Count included.
enum class PropertyId : uint8_t
{
    Display,
    Position,
    Left,
    Top,
    Right,
    Bottom,
    Width,
    Height,
    MinWidth,
    MaxWidth,
    MinHeight,
    MaxHeight,
    MarginTop,
    MarginRight,
    MarginBottom,
    MarginLeft,
    PaddingTop,
    PaddingRight,
    PaddingBottom,
    PaddingLeft,
    BorderTopWidth,
    BorderRightWidth,
    BorderBottomWidth,
    BorderLeftWidth,
    BorderTopColor,
    BorderRightColor,
    BorderBottomColor,
    BorderLeftColor,
    BoxSizing,
    BackgroundColor,
    Color,
    Opacity,
    Visibility,
    FontSize,
    LineHeight,
    TextAlign,
    WhiteSpace,
    TextTransform,
    TextOverflow,
    VerticalAlign,
    ZIndex,
    OverflowX,
    OverflowY,
    FlexDirection,
    FlexWrap,
    JustifyContent,
    AlignItems,
    AlignSelf,
    AlignContent,
    FlexGrow,
    FlexShrink,
    FlexBasis,
    RowGap,
    ColumnGap,
    Transform,
    TransformOriginX,
    TransformOriginY,
    Cursor,
    Drag,
    Transition,
    Animation,
    BorderTopLeftRadius,
    BorderTopRightRadius,
    BorderBottomRightRadius,
    BorderBottomLeftRadius,
    BoxShadow,
    Decorator,
    ImageColor,
    FontFamily,
    FontWeight,
    FontStyle,
    // Must stay last: its value is the number of real properties.
    Count
};

constexpr int property_count = static_cast<int>(PropertyId::Count);

struct PropertyInfo
{
    const char* name;
    bool inherited;
    // Whether a change can move or resize boxes (colour and opacity cannot).
    bool affects_layout;
    const char* initial;
};

const PropertyInfo& GetPropertyInfo(PropertyId id);
// False when no longhand property has that name.
bool FindProperty(std::string_view name, PropertyId& id);

}  // namespace Rml
