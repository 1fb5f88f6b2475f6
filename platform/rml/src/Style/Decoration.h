#pragma once

#include <string_view>

#include "Rml/Types.h"

namespace Rml
{

// An outer shadow under the border box: moved by the offset, grown by the spread, softened
// over the blur radius. Lengths in pixels.
struct BoxShadow
{
    float offset_x = 0.0f, offset_y = 0.0f, blur = 0.0f, spread = 0.0f;
    Colourb colour{0, 0, 0, 0};

    bool IsShown() const { return colour.alpha > 0; }
    bool operator==(const BoxShadow&) const = default;
};

// A two-colour linear gradient over the padding box. The angle is CSS's: 0 points up, 90 to
// the right, 180 (the default) down.
struct LinearGradient
{
    bool shown = false;
    float angle_degrees = 180.0f;
    Colourb from, to;

    bool operator==(const LinearGradient&) const = default;
};

// "none" or "<x> <y> [<blur> [<spread>]] <colour>" (the colour may come first). Lengths in px,
// dp (times dp_ratio) or em (times font_size). False for anything else, an inset shadow or a
// list of shadows included.
bool ParseBoxShadow(std::string_view text, float dp_ratio, float font_size, BoxShadow& shadow);

// "none" or "linear-gradient([<angle> | to <side>,] <colour>, <colour>)"; angles in deg, rad or
// turn.
bool ParseDecorator(std::string_view text, LinearGradient& gradient);

}  // namespace Rml
