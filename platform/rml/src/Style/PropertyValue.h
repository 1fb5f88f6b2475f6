#pragma once

#include "Rml/Types.h"

namespace Rml
{

enum class ValueUnit : uint8_t
{
    None,     // not set
    Keyword,  // `keyword`
    Number,   // plain number (also lengths written without a unit: pixels)
    Px,
    Dp,
    Percent,
    Em,
    Auto,
    Colour,
    Transform,
    String,
};

// transform: a scale and a translation; the functions the documents use compose to these.
struct TransformValue
{
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float translate_x = 0.0f;
    float translate_y = 0.0f;
    ValueUnit translate_x_unit = ValueUnit::Px;
    ValueUnit translate_y_unit = ValueUnit::Px;

    bool operator==(const TransformValue&) const = default;
};

// One specified value as written in a style sheet or set on an element.
struct PropertyValue
{
    ValueUnit unit = ValueUnit::None;
    uint8_t keyword = 0;
    float number = 0.0f;
    Colourb colour;
    TransformValue transform;
    String text;  // cursor names, transition and animation declarations

    bool IsSet() const { return unit != ValueUnit::None; }
    bool operator==(const PropertyValue&) const = default;
};

}  // namespace Rml
