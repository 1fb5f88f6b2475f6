#pragma once

#include <cstdint>
#include <string_view>

namespace Rml
{

// Which face of which size a text is drawn in.
struct FontSpec
{
    float size = 12.0f;
    uint16_t weight = 400;  // 100 to 900; 400 is regular, 700 bold
    bool italic = false;
    std::string_view family;  // a comma-separated list as written; empty for the default face's
};

// What layout needs to know about text. The font engine provides the real measures; until a
// face is loaded an estimate stands in (half an em per character).
class TextMetrics
{
public:
    virtual ~TextMetrics() = default;
    virtual float StringWidth(std::string_view utf8, const FontSpec& font) = 0;
    // Distance from the baseline up to the top of the tallest glyphs, and down to the bottom.
    virtual float Ascent(const FontSpec& font) = 0;
    virtual float Descent(const FontSpec& font) = 0;
};

// The metrics in use; SetTextMetrics(nullptr) restores the estimate.
TextMetrics& ActiveTextMetrics();
void SetTextMetrics(TextMetrics* metrics);

// Counts code points of UTF-8 text (continuation bytes are not counted).
size_t CountCodePoints(std::string_view utf8);

}  // namespace Rml
