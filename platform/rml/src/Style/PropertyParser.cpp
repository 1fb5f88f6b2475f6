/*
 * Turns CSS declaration text into a list of longhand declarations. ParseDeclarationBlock splits a
 * block at ';' and each item at its first ':'. ParseDeclaration trims both parts and drops a
 * trailing !important. It then parses one longhand found by FindProperty, or expands a shorthand
 * into several longhands. ParseLonghand picks by property: a keyword-table word, a length of a
 * given kind, a colour, a number, a transform, an origin, or text kept as written. Errors are
 * gathered as messages; a bad declaration adds nothing and the rest of the block still parses.
 */
#include "PropertyParser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "Decoration.h"
#include "Keywords.h"

namespace Rml
{

using Id = PropertyId;

namespace
{

std::string_view Trim(std::string_view text)
{
    // Whitespace here means space, tab, CR and LF; text of nothing else trims to empty.
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

}  // namespace

std::vector<std::string_view> Tokens(std::string_view text)
{
    // Splits at whitespace except inside parentheses, so "rgba(0, 0, 0, 0.5) 2px" is two tokens. A
    // ')' with no open '(' stays an ordinary character, and an unclosed '(' runs its token to the
    // end of the text.
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        size_t start = i;
        int depth = 0;
        while (i < text.size() && (depth > 0 || !std::isspace(static_cast<unsigned char>(text[i]))))
        {
            if (text[i] == '(')
                ++depth;
            else if (text[i] == ')' && depth > 0)
                --depth;
            ++i;
        }
        tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

bool ParseNumber(std::string_view text, float& number, std::string_view& rest)
{
    // strtof needs a terminated string; values are short.
    char buffer[64];
    // Texts of 64 characters or more are rejected, as is text with no leading number. rest is what
    // follows the number: "12.5dp" gives 12.5 and "dp".
    if (text.empty() || text.size() >= sizeof buffer)
        return false;
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    char* end = nullptr;
    number = std::strtof(buffer, &end);
    // Infinite and NaN results, such as from "1e999", are refused.
    if (end == buffer || !std::isfinite(number))
        return false;
    rest = text.substr(static_cast<size_t>(end - buffer));
    return true;
}

namespace
{

enum class LengthKind
{
    NoAuto,
    AutoAllowed,
    NoneIsAuto,  // max-width: none
};

// A bare number counts as pixels, so "10" equals "10px". "auto" and "none" are accepted only where
// kind allows them, and percent_allowed false refuses "%". Units stay unresolved: "50%" gives 50
// as a percentage, and "2em" gives 2 in em.
bool ParseLength(std::string_view token, PropertyValue& value, LengthKind kind, bool percent_allowed = true)
{
    if (token == "auto" && kind == LengthKind::AutoAllowed)
    {
        value.unit = ValueUnit::Auto;
        return true;
    }
    if (token == "none" && kind == LengthKind::NoneIsAuto)
    {
        value.unit = ValueUnit::Auto;
        return true;
    }
    std::string_view unit;
    if (!ParseNumber(token, value.number, unit))
        return false;
    if (unit.empty() || unit == "px")
        value.unit = ValueUnit::Px;
    else if (unit == "dp")
        value.unit = ValueUnit::Dp;
    else if (unit == "em")
        value.unit = ValueUnit::Em;
    else if (unit == "%" && percent_allowed)
        value.unit = ValueUnit::Percent;
    else
        return false;
    return true;
}

struct NamedColour
{
    const char* name;
    Colourb colour;
};

// Matched exactly, so case counts: "Red" is not a colour here.
constexpr NamedColour named_colours[] = {
    {"transparent", {0, 0, 0, 0}},  {"black", {0, 0, 0, 255}},       {"white", {255, 255, 255, 255}},
    {"red", {255, 0, 0, 255}},      {"green", {0, 128, 0, 255}},     {"lime", {0, 255, 0, 255}},
    {"blue", {0, 0, 255, 255}},     {"yellow", {255, 255, 0, 255}},  {"gray", {128, 128, 128, 255}},
    {"grey", {128, 128, 128, 255}}, {"orange", {255, 165, 0, 255}},  {"silver", {192, 192, 192, 255}},
    {"maroon", {128, 0, 0, 255}},   {"navy", {0, 0, 128, 255}},      {"purple", {128, 0, 128, 255}},
    {"aqua", {0, 255, 255, 255}},   {"fuchsia", {255, 0, 255, 255}}, {"teal", {0, 128, 128, 255}},
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Every character must be a hex digit. Short forms multiply each digit by 17, so "f80" gives 255,
// 136, 0; long forms read pairs. Without alpha digits the colour is opaque.
bool ParseHexColour(std::string_view hex, Colourb& colour)
{
    int digits[8];
    for (size_t i = 0; i < hex.size(); ++i)
        if ((digits[i] = HexDigit(hex[i])) < 0)
            return false;
    auto byte_at = [&](size_t i, bool doubled) {
        return static_cast<byte>(doubled ? digits[i] * 17 : digits[i] * 16 + digits[i + 1]);
    };
    switch (hex.size())
    {
    case 3:
    case 4:
        colour = {byte_at(0, true), byte_at(1, true), byte_at(2, true), hex.size() == 4 ? byte_at(3, true) : byte(255)};
        return true;
    case 6:
    case 8:
        colour = {byte_at(0, false), byte_at(2, false), byte_at(4, false),
                  hex.size() == 8 ? byte_at(6, false) : byte(255)};
        return true;
    default:
        return false;
    }
}

}  // namespace

// No auto and no percentage: only px, dp, em or a bare number, as box-shadow lengths need.
bool ParsePlainLength(std::string_view token, PropertyValue& value)
{
    return ParseLength(token, value, LengthKind::NoAuto, false);
}

bool ParseFunctionArguments(std::string_view text, std::string_view name, std::vector<std::string_view>& arguments)
{
    // The name must be followed at once by '(' and the text must end in ')', so "rgb (1,2,3)"
    // fails.
    if (text.size() < name.size() + 2 || text.substr(0, name.size()) != name || text[name.size()] != '(' ||
        text.back() != ')')
        return false;
    std::string_view inner = text.substr(name.size() + 1, text.size() - name.size() - 2);
    arguments.clear();
    size_t start = 0;
    // Splits at every comma, nested ones included, and trims each piece. "rgb(1, 2,3)" gives "1",
    // "2", "3"; empty parentheses give one empty argument, and a trailing comma adds an empty last
    // one.
    while (start <= inner.size())
    {
        size_t comma = inner.find(',', start);
        if (comma == std::string_view::npos)
            comma = inner.size();
        arguments.push_back(Trim(inner.substr(start, comma - start)));
        start = comma + 1;
    }
    return true;
}

namespace
{

bool ParseFunctionalColour(std::string_view text, Colourb& colour)
{
    std::vector<std::string_view> arguments;
    // Text starting "rgb(" fails the "rgba" prefix test, so the two names never mix.
    bool alpha = ParseFunctionArguments(text, "rgba", arguments);
    if (!alpha && !ParseFunctionArguments(text, "rgb", arguments))
        return false;
    // rgba needs exactly four arguments and rgb three; without an alpha argument the colour is
    // opaque (255).
    if (arguments.size() != (alpha ? 4u : 3u))
        return false;
    float channels[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        std::string_view rest;
        if (!ParseNumber(arguments[i], channels[i], rest) || !(rest.empty() || rest == "%"))
            return false;
        // A percentage is scaled to 255, so 50% gives 127.5, rounded below to 128. An alpha of
        // "0.5" likewise becomes 128, while "128" stays 128.
        if (rest == "%")
            channels[i] *= 2.55f;
        // An alpha written as a fraction (0.5) is a share of 255.
        else if (i == 3 && arguments[i].find('.') != std::string_view::npos)
            channels[i] *= 255.0f;
    }
    // Each channel is clamped to 0–255 and rounded, so "300" gives 255.
    auto clamp = [](float v) { return static_cast<byte>(std::lround(std::fmin(255.0f, std::fmax(0.0f, v)))); };
    colour = {clamp(channels[0]), clamp(channels[1]), clamp(channels[2]), clamp(channels[3])};
    return true;
}

const std::vector<std::vector<const char*>>& KeywordTables()
{
    // Built once on first use, with one word list per property id, empty for properties that take
    // no keywords. A word's index is the number stored for it and must follow the enum order in
    // Keywords.h. overflow-x and overflow-y share one list, as do align-items and align-self.
    static const std::vector<std::vector<const char*>> tables = [] {
        std::vector<std::vector<const char*>> t(property_count);
        t[int(Id::Display)] = {"none", "block", "inline", "inline-block", "flex"};
        t[int(Id::Position)] = {"static", "relative", "absolute", "fixed"};
        t[int(Id::BoxSizing)] = {"content-box", "border-box"};
        t[int(Id::Visibility)] = {"visible", "hidden"};
        t[int(Id::TextAlign)] = {"left", "right", "center", "justify"};
        t[int(Id::WhiteSpace)] = {"normal", "nowrap", "pre", "pre-line", "pre-wrap"};
        t[int(Id::TextTransform)] = {"none", "uppercase", "lowercase", "capitalize"};
        t[int(Id::TextOverflow)] = {"clip", "ellipsis"};
        t[int(Id::VerticalAlign)] = {"baseline", "middle", "top", "bottom"};
        t[int(Id::OverflowX)] = t[int(Id::OverflowY)] = {"visible", "hidden", "auto", "scroll"};
        t[int(Id::FlexDirection)] = {"row", "row-reverse", "column", "column-reverse"};
        t[int(Id::FlexWrap)] = {"nowrap", "wrap", "wrap-reverse"};
        t[int(Id::JustifyContent)] = {"flex-start",    "flex-end",     "center",
                                      "space-between", "space-around", "space-evenly"};
        t[int(Id::AlignItems)] =
            t[int(Id::AlignSelf)] = {"stretch", "flex-start", "flex-end", "center", "baseline", "auto"};
        t[int(Id::AlignContent)] = {"stretch",       "flex-start",   "flex-end",    "center",
                                    "space-between", "space-around", "space-evenly"};
        t[int(Id::FontStyle)] = {"normal", "italic"};
        t[int(Id::Drag)] = {"none", "block", "drag", "drag-drop", "clone"};
        return t;
    }();
    return tables;
}

bool ParseTransform(std::string_view text, TransformValue& transform)
{
    // Every space-separated token must be one of the functions below, or the whole value fails.
    // Scales multiply: "scale(2) scaleX(3)" gives scale_x 6 and scale_y 2. Each translate
    // overwrites its axis, so the last one wins; translate lengths keep their unit, percentages
    // included.
    transform = {};
    if (text == "none")
        return true;
    std::vector<std::string_view> arguments;
    for (std::string_view token : Tokens(text))
    {
        auto number = [](std::string_view a, float& v) {
            std::string_view rest;
            return ParseNumber(a, v, rest) && rest.empty();
        };
        auto length = [](std::string_view a, float& v, ValueUnit& unit) {
            PropertyValue value;
            if (!ParseLength(a, value, LengthKind::NoAuto))
                return false;
            v = value.number;
            unit = value.unit;
            return true;
        };
        float x = 1, y = 1;
        // A single scale argument serves both axes.
        if (ParseFunctionArguments(token, "scale", arguments) && !arguments.empty() && arguments.size() <= 2 &&
            number(arguments[0], x) && (arguments.size() == 1 ? (y = x, true) : number(arguments[1], y)))
        {
            transform.scale_x *= x;
            transform.scale_y *= y;
        }
        else if (ParseFunctionArguments(token, "scaleX", arguments) && arguments.size() == 1 && number(arguments[0], x))
            transform.scale_x *= x;
        else if (ParseFunctionArguments(token, "scaleY", arguments) && arguments.size() == 1 && number(arguments[0], y))
            transform.scale_y *= y;
        else if (ParseFunctionArguments(token, "translateX", arguments) && arguments.size() == 1 &&
                 length(arguments[0], transform.translate_x, transform.translate_x_unit))
            ;
        else if (ParseFunctionArguments(token, "translateY", arguments) && arguments.size() == 1 &&
                 length(arguments[0], transform.translate_y, transform.translate_y_unit))
            ;
        else if (ParseFunctionArguments(token, "translate", arguments) && !arguments.empty() && arguments.size() <= 2 &&
                 length(arguments[0], transform.translate_x, transform.translate_x_unit) &&
                 (arguments.size() == 1 || length(arguments[1], transform.translate_y, transform.translate_y_unit)))
            ;
        else
            return false;
    }
    return true;
}

bool ParseOrigin(std::string_view token, PropertyValue& value)
{
    // Keywords become percentages: left and top 0, center 50, right and bottom 100. Anything else
    // is read as a length, percentages allowed.
    static const std::pair<const char*, float> keywords[] = {
        {"left", 0}, {"top", 0}, {"center", 50}, {"right", 100}, {"bottom", 100}};
    for (const auto& [name, percent] : keywords)
        if (token == name)
        {
            value.unit = ValueUnit::Percent;
            value.number = percent;
            return true;
        }
    return ParseLength(token, value, LengthKind::NoAuto);
}

// One longhand from one value text.
bool ParseLonghand(Id id, std::string_view text, PropertyValue& value)
{
    const auto& keywords = KeywordTables()[static_cast<size_t>(id)];
    // A keyword property takes only its listed words and stores the word's index: "inline-block"
    // for display gives 3.
    if (!keywords.empty())
    {
        for (size_t i = 0; i < keywords.size(); ++i)
            if (text == keywords[i])
            {
                value.unit = ValueUnit::Keyword;
                value.keyword = static_cast<uint8_t>(i);
                return true;
            }
        return false;
    }
    std::string_view rest;
    switch (id)
    {
    // Offsets, sizes, margins and flex-basis also take auto.
    case Id::Left:
    case Id::Top:
    case Id::Right:
    case Id::Bottom:
    case Id::Width:
    case Id::Height:
    case Id::MarginTop:
    case Id::MarginRight:
    case Id::MarginBottom:
    case Id::MarginLeft:
    case Id::FlexBasis:
        return ParseLength(text, value, LengthKind::AutoAllowed);
    // max-width and max-height read none as auto, which ComputedValues treats as no limit.
    case Id::MaxWidth:
    case Id::MaxHeight:
        return ParseLength(text, value, LengthKind::NoneIsAuto);
    case Id::MinWidth:
    case Id::MinHeight:
    case Id::PaddingTop:
    case Id::PaddingRight:
    case Id::PaddingBottom:
    case Id::PaddingLeft:
    case Id::RowGap:
    case Id::ColumnGap:
    case Id::FontSize:
        return ParseLength(text, value, LengthKind::NoAuto);
    // Border widths and radii take px, dp, em or a bare number only, and must not be negative.
    case Id::BorderTopWidth:
    case Id::BorderRightWidth:
    case Id::BorderBottomWidth:
    case Id::BorderLeftWidth:
    case Id::BorderTopLeftRadius:
    case Id::BorderTopRightRadius:
    case Id::BorderBottomRightRadius:
    case Id::BorderBottomLeftRadius:
        return ParseLength(text, value, LengthKind::NoAuto, false) && value.number >= 0.0f;
    case Id::LineHeight:
        // A bare number, such as "1.5", is kept as Number and multiplies the font size; with a
        // unit, as in "18px", it is a length.
        if (ParseNumber(text, value.number, rest) && rest.empty())
        {
            value.unit = ValueUnit::Number;
            return true;
        }
        return ParseLength(text, value, LengthKind::NoAuto);
    case Id::BorderTopColor:
    case Id::BorderRightColor:
    case Id::BorderBottomColor:
    case Id::BorderLeftColor:
    case Id::BackgroundColor:
    case Id::Color:
    case Id::ImageColor:
        value.unit = ValueUnit::Colour;
        return ParseColour(text, value.colour);
    case Id::FontWeight:
        value.unit = ValueUnit::Number;
        // normal and bold map to 400 and 700; otherwise a unitless number from 1 to 1000 is
        // needed.
        if (text == "normal" || text == "bold")
        {
            value.number = text == "bold" ? 700.0f : 400.0f;
            return true;
        }
        return ParseNumber(text, value.number, rest) && rest.empty() && value.number >= 1.0f && value.number <= 1000.0f;
    case Id::FontFamily:
        value.unit = ValueUnit::String;
        value.text = String(text);
        return true;
    case Id::Opacity:
    case Id::FlexGrow:
    case Id::FlexShrink:
        value.unit = ValueUnit::Number;
        return ParseNumber(text, value.number, rest) && rest.empty() && value.number >= 0.0f;
    // An integer or auto: "-3" passes, while "2.5" fails the floor test.
    case Id::ZIndex:
        if (text == "auto")
        {
            value.unit = ValueUnit::Auto;
            return true;
        }
        value.unit = ValueUnit::Number;
        return ParseNumber(text, value.number, rest) && rest.empty() && value.number == std::floor(value.number);
    case Id::Transform:
        value.unit = ValueUnit::Transform;
        return ParseTransform(text, value.transform);
    case Id::TransformOriginX:
    case Id::TransformOriginY:
        return ParseOrigin(text, value);
    case Id::BoxShadow:
    {
        // Lengths are checked here and resolved with the element's dp ratio and font size.
        BoxShadow shadow;
        value.unit = ValueUnit::String;
        value.text = String(text);
        return ParseBoxShadow(text, 1.0f, 1.0f, shadow);
    }
    // Kept as text like box-shadow; the gradient is parsed here only to check it.
    case Id::Decorator:
    {
        LinearGradient gradient;
        value.unit = ValueUnit::String;
        value.text = String(text);
        return ParseDecorator(text, gradient);
    }
    // Stored as written, with no check of the text.
    case Id::Cursor:
    case Id::Transition:
    case Id::Animation:
        value.unit = ValueUnit::String;
        value.text = String(text);
        return true;
    default:
        return false;
    }
}

// Expands 1 to 4 values to top, right, bottom, left.
bool ParseFourSides(const std::array<Id, 4>& ids, std::string_view text, DeclarationList& out)
{
    auto tokens = Tokens(text);
    if (tokens.empty() || tokens.size() > 4)
        return false;
    // pick maps the token count to the token each side uses, with rows indexed by count − 1.
    // Example: "1px 2px 3px" gives top 1px, right 2px, bottom 3px and left 2px.
    static constexpr int pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    // Sides collect in parsed first, so one bad token leaves out untouched.
    DeclarationList parsed;
    for (int side = 0; side < 4; ++side)
    {
        Declaration declaration{ids[side], {}};
        if (!ParseLonghand(ids[side], tokens[pick[tokens.size() - 1][side]], declaration.value))
            return false;
        parsed.push_back(std::move(declaration));
    }
    out.insert(out.end(), parsed.begin(), parsed.end());
    return true;
}

// Each list runs top, right, bottom, left, so ParseBorder can index it by side number.
const std::array<Id, 4> margin_ids{Id::MarginTop, Id::MarginRight, Id::MarginBottom, Id::MarginLeft};
const std::array<Id, 4> padding_ids{Id::PaddingTop, Id::PaddingRight, Id::PaddingBottom, Id::PaddingLeft};
const std::array<Id, 4> border_width_ids{Id::BorderTopWidth, Id::BorderRightWidth, Id::BorderBottomWidth,
                                         Id::BorderLeftWidth};
const std::array<Id, 4> border_colour_ids{Id::BorderTopColor, Id::BorderRightColor, Id::BorderBottomColor,
                                          Id::BorderLeftColor};
// In the order of the four-value shorthand: top-left, top-right, bottom-right, bottom-left.
const std::array<Id, 4> border_radius_ids{Id::BorderTopLeftRadius, Id::BorderTopRightRadius,
                                          Id::BorderBottomRightRadius, Id::BorderBottomLeftRadius};

// "border: 1px solid red" and the one-side forms: a width, a colour, and style words ignored.
bool ParseBorder(std::string_view text, const std::vector<int>& sides, DeclarationList& out)
{
    PropertyValue width, colour;
    // Each token is tried as a style word, then a width, then a colour; a later width or colour
    // replaces an earlier one. "none" sets width 0 and "solid" is skipped. Any other style word,
    // such as "dashed", fails the declaration.
    for (std::string_view token : Tokens(text))
    {
        PropertyValue candidate;
        if (token == "solid" || token == "none")
        {
            if (token == "none")
                width.unit = ValueUnit::Px, width.number = 0;
            continue;
        }
        // The top-side longhands stand in for every side, since all four sides parse alike.
        if (ParseLonghand(Id::BorderTopWidth, token, candidate))
            width = candidate;
        else if (ParseLonghand(Id::BorderTopColor, token, candidate))
            colour = candidate;
        else
            return false;
    }
    for (int side : sides)
    {
        if (width.IsSet())
            out.push_back({border_width_ids[side], width});
        if (colour.IsSet())
            out.push_back({border_colour_ids[side], colour});
    }
    // A value made only of style words, such as "solid", sets nothing and fails.
    return width.IsSet() || colour.IsSet();
}

bool ParseShorthand(std::string_view name, std::string_view text, DeclarationList& out, bool& known)
{
    // known tells the caller whether the name was a shorthand at all, which picks the error
    // message.
    known = true;
    if (name == "margin")
        return ParseFourSides(margin_ids, text, out);
    if (name == "padding")
        return ParseFourSides(padding_ids, text, out);
    if (name == "border-width")
        return ParseFourSides(border_width_ids, text, out);
    if (name == "border-color")
        return ParseFourSides(border_colour_ids, text, out);
    if (name == "border-radius")
        return ParseFourSides(border_radius_ids, text, out);
    if (name == "border")
        return ParseBorder(text, {0, 1, 2, 3}, out);
    static const char* side_names[] = {"border-top", "border-right", "border-bottom", "border-left"};
    for (int side = 0; side < 4; ++side)
        if (name == side_names[side])
            return ParseBorder(text, {side}, out);
    // One token sets both properties, and two set them in order. "overflow: hidden" hides both
    // axes; "gap: 4px 8px" gives a row gap of 4px and a column gap of 8px.
    auto pair = [&](Id first, Id second) {
        auto tokens = Tokens(text);
        if (tokens.empty() || tokens.size() > 2)
            return false;
        PropertyValue a, b;
        if (!ParseLonghand(first, tokens[0], a) || !ParseLonghand(second, tokens.back(), b))
            return false;
        out.push_back({first, a});
        out.push_back({second, b});
        return true;
    };
    if (name == "overflow")
        return pair(Id::OverflowX, Id::OverflowY);
    if (name == "gap")
        return pair(Id::RowGap, Id::ColumnGap);
    if (name == "transform-origin")
    {
        auto tokens = Tokens(text);
        // A single keyword of the vertical axis sets y, as in "transform-origin: top".
        if (tokens.size() == 1 && (tokens[0] == "top" || tokens[0] == "bottom"))
        {
            // Example: "top" gives x 50% and y 0%.
            PropertyValue y;
            ParseOrigin(tokens[0], y);
            PropertyValue x;
            ParseOrigin("center", x);
            out.push_back({Id::TransformOriginX, x});
            out.push_back({Id::TransformOriginY, y});
            return true;
        }
        // Any other single token is x, with y centred: "left" gives 0% and 50%.
        if (tokens.size() == 1)
            tokens.push_back("center");
        if (tokens.size() != 2 && tokens.size() != 3)
            return false;
        // Vertical keywords first ("top left") swap into place.
        if (tokens[0] == "top" || tokens[0] == "bottom" || tokens[1] == "left" || tokens[1] == "right")
            std::swap(tokens[0], tokens[1]);
        // Example: "top left" swaps to x left and y top, 0% each.
        PropertyValue x, y;
        if (!ParseOrigin(tokens[0], x) || !ParseOrigin(tokens[1], y))
            return false;
        out.push_back({Id::TransformOriginX, x});
        out.push_back({Id::TransformOriginY, y});
        return true;
    }
    if (name == "flex")
    {
        auto tokens = Tokens(text);
        PropertyValue grow, shrink, basis;
        grow.unit = shrink.unit = ValueUnit::Number;
        // none means 0 0 auto and auto means 1 1 auto. Otherwise a grow number is required,
        // followed by an optional shrink and an optional basis.
        if (tokens.size() == 1 && tokens[0] == "none")
        {
            grow.number = 0, shrink.number = 0, basis.unit = ValueUnit::Auto;
        }
        else if (tokens.size() == 1 && tokens[0] == "auto")
        {
            grow.number = 1, shrink.number = 1, basis.unit = ValueUnit::Auto;
        }
        else
        {
            if (tokens.empty() || tokens.size() > 3 || !ParseLonghand(Id::FlexGrow, tokens[0], grow))
                return false;
            // Shrink defaults to 1, so "flex: 1" gives grow 1, shrink 1 and basis 0%, while "flex:
            // 1 0 auto" gives 1, 0 and auto.
            shrink.number = 1;
            basis.unit = ValueUnit::Percent;  // "flex: 1" means a basis of 0
            basis.number = 0;
            size_t next = 1;
            if (next < tokens.size() && ParseLonghand(Id::FlexShrink, tokens[next], shrink))
                ++next;
            if (next < tokens.size() && !ParseLonghand(Id::FlexBasis, tokens[next++], basis))
                return false;
            // Leftover tokens fail the whole shorthand.
            if (next != tokens.size())
                return false;
        }
        out.push_back({Id::FlexGrow, grow});
        out.push_back({Id::FlexShrink, shrink});
        out.push_back({Id::FlexBasis, basis});
        return true;
    }
    known = false;
    return false;
}

}  // namespace

bool ParseColour(std::string_view text, Colourb& colour)
{
    // '#' starts a hex colour; otherwise named colours are tried, then rgb() and rgba().
    if (!text.empty() && text[0] == '#')
        return ParseHexColour(text.substr(1), colour);
    for (const auto& named : named_colours)
        if (text == named.name)
        {
            colour = named.colour;
            return true;
        }
    return ParseFunctionalColour(text, colour);
}

bool ParseDeclaration(std::string_view name, std::string_view value, DeclarationList& out, String& error)
{
    name = Trim(name);
    value = Trim(value);
    // "!important" is accepted and has no effect here.
    if (value.size() >= 10 && value.substr(value.size() - 10) == "!important")
        value = Trim(value.substr(0, value.size() - 10));
    // Checked after !important is removed, so a value of only "!important" counts as empty.
    if (value.empty())
    {
        error = "empty value for '" + String(name) + "'";
        return false;
    }
    PropertyId id;
    // Longhand names are tried before shorthands.
    if (FindProperty(name, id))
    {
        Declaration declaration{id, {}};
        if (!ParseLonghand(id, value, declaration.value))
        {
            error = "invalid value '" + String(value) + "' for '" + String(name) + "'";
            return false;
        }
        out.push_back(std::move(declaration));
        return true;
    }
    bool known = false;
    if (ParseShorthand(name, value, out, known))
        return true;
    error = known ? "invalid value '" + String(value) + "' for '" + String(name) + "'"
                  : "unknown property '" + String(name) + "'";
    return false;
}

void ParseDeclarationBlock(std::string_view block, DeclarationList& out, std::vector<String>& errors)
{
    size_t start = 0;
    // Items split at every ';' and then at their first ':', so a value may contain further colons.
    // Empty items, such as after a final ';', are skipped. A bad item adds an error and parsing
    // goes on with the next.
    while (start < block.size())
    {
        size_t end = block.find(';', start);
        if (end == std::string_view::npos)
            end = block.size();
        std::string_view item = Trim(block.substr(start, end - start));
        start = end + 1;
        if (item.empty())
            continue;
        size_t colon = item.find(':');
        String error;
        if (colon == std::string_view::npos)
            errors.push_back("declaration without ':' in '" + String(item) + "'");
        else if (!ParseDeclaration(item.substr(0, colon), item.substr(colon + 1), out, error))
            errors.push_back(error);
    }
}

}  // namespace Rml
