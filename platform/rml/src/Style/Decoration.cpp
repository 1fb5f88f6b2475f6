/*
 * Turns box-shadow and decorator text into BoxShadow and LinearGradient values, using the property
 * parser's tokeniser and its number, length, colour and function-argument parsers. Both functions
 * reset their output first, so "none" leaves a shadow with zero alpha and a gradient that is not
 * shown. The gradient's shown flag is set only once the whole gradient has parsed.
 */
#include "Decoration.h"

#include <cmath>
#include <numbers>

#include "PropertyParser.h"

namespace Rml
{
namespace
{

bool ParseAngle(std::string_view token, float& degrees)
{
    // Side keywords must match exactly, single space included. Otherwise a number with a unit is
    // needed and a bare number fails: "0.25turn" and "90deg" both give 90.
    static const std::pair<std::string_view, float> sides[] = {
        {"to top", 0.0f}, {"to right", 90.0f}, {"to bottom", 180.0f}, {"to left", 270.0f}};
    for (const auto& [name, angle] : sides)
        if (token == name)
        {
            degrees = angle;
            return true;
        }
    float number = 0.0f;
    std::string_view unit;
    if (!ParseNumber(token, number, unit))
        return false;
    if (unit == "deg")
        degrees = number;
    else if (unit == "rad")
        degrees = number * 180.0f / std::numbers::pi_v<float>;
    else if (unit == "turn")
        degrees = number * 360.0f;
    else
        return false;
    return true;
}

}  // namespace

bool ParseBoxShadow(std::string_view text, float dp_ratio, float font_size, BoxShadow& shadow)
{
    shadow = {};
    if (text == "none")
        return true;
    float lengths[4] = {};
    int length_count = 0;
    bool has_colour = false, colour_after_lengths = false;
    for (std::string_view token : Tokens(text))
    {
        PropertyValue length;
        // Tokens keeps parenthesised text whole, so the commas inside rgba(...) stay within a
        // colour token. A comma anywhere else means several shadows.
        if (token.find(',') != std::string_view::npos && token.find('(') == std::string_view::npos)
            return false;  // a list of shadows
        if (ParsePlainLength(token, length))
        {
            // The lengths come together, the colour before or after them.
            if (length_count == 4 || colour_after_lengths)
                return false;
            // Example: 2dp at ratio 1.5 gives 3 px, and 1.5em at font size 12 gives 18.
            float scale = length.unit == ValueUnit::Dp ? dp_ratio : length.unit == ValueUnit::Em ? font_size : 1.0f;
            lengths[length_count++] = length.number * scale;
        }
        else if (!has_colour && ParseColour(token, shadow.colour))
        {
            has_colour = true;
            // Once a colour follows lengths, any later length fails. So "1px red 2px" is rejected
            // while "red 1px 2px" is not.
            colour_after_lengths = length_count > 0;
        }
        else
            return false;
    }
    // Offset x and y are required, and blur may not be negative, though spread may. Example: "2px
    // 3px red" gives offset 2, 3 with blur and spread 0.
    if (length_count < 2 || lengths[2] < 0.0f)
        return false;
    if (!has_colour)
        shadow.colour = {0, 0, 0, 255};
    shadow.offset_x = lengths[0];
    shadow.offset_y = lengths[1];
    shadow.blur = lengths[2];
    shadow.spread = lengths[3];
    return true;
}

bool ParseDecorator(std::string_view text, LinearGradient& gradient)
{
    gradient = {};
    if (text == "none")
        return true;
    std::vector<std::string_view> arguments;
    if (!ParseFunctionArguments(text, "linear-gradient", arguments) || arguments.size() < 2 || arguments.size() > 3)
        return false;
    size_t first_colour = 0;
    // With three arguments the first is the angle; with two, both are colours and the angle stays
    // 180.
    if (arguments.size() == 3)
    {
        if (!ParseAngle(arguments[0], gradient.angle_degrees))
            return false;
        first_colour = 1;
    }
    if (!ParseColour(arguments[first_colour], gradient.from) || !ParseColour(arguments[first_colour + 1], gradient.to))
        return false;
    gradient.shown = true;
    return true;
}

}  // namespace Rml
