/*
 * The enumerators' numbers are the keyword values the parser stores. ParseLonghand records the
 * index of the matching word in its keyword tables, and readers of ComputedValues take that index
 * as these enums. Each enum must list its values in the same order as its word list in the parser.
 * Reordering only one side maps a word to another value without any error.
 */
#pragma once

#include <cstdint>

namespace Rml
{

// Keyword numbers of the properties that take keywords; the parser's tables use the same
// order.
enum class Display : uint8_t
{
    None,
    Block,
    Inline,
    InlineBlock,
    Flex
};
enum class Position : uint8_t
{
    Static,
    Relative,
    Absolute,
    Fixed
};
enum class BoxSizing : uint8_t
{
    ContentBox,
    BorderBox
};
enum class Visibility : uint8_t
{
    Visible,
    Hidden
};
enum class TextAlign : uint8_t
{
    Left,
    Right,
    Center,
    Justify
};
enum class WhiteSpace : uint8_t
{
    Normal,
    Nowrap,
    Pre,
    PreLine,
    PreWrap
};
enum class TextTransform : uint8_t
{
    None,
    Uppercase,
    Lowercase,
    Capitalize
};
enum class TextOverflow : uint8_t
{
    Clip,
    Ellipsis
};
enum class VerticalAlign : uint8_t
{
    Baseline,
    Middle,
    Top,
    Bottom
};
// Shared by overflow-x and overflow-y, which use one word list.
enum class Overflow : uint8_t
{
    Visible,
    Hidden,
    Auto,
    Scroll
};
enum class FlexDirection : uint8_t
{
    Row,
    RowReverse,
    Column,
    ColumnReverse
};
enum class FlexWrap : uint8_t
{
    Nowrap,
    Wrap,
    WrapReverse
};
enum class JustifyContent : uint8_t
{
    FlexStart,
    FlexEnd,
    Center,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly
};
// Serves align-items and align-self alike; Auto is align_self's default in ComputedValues.
enum class AlignItems : uint8_t
{
    Stretch,
    FlexStart,
    FlexEnd,
    Center,
    Baseline,
    Auto
};
enum class AlignContent : uint8_t
{
    Stretch,
    FlexStart,
    FlexEnd,
    Center,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly
};
enum class FontStyle : uint8_t
{
    Normal,
    Italic
};
enum class Drag : uint8_t
{
    None,
    Block,
    Drag,
    DragDrop,
    Clone
};

}  // namespace Rml
