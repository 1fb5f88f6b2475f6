#pragma once

#include <string_view>

namespace Rml
{

// What layout needs to know about text. The font engine provides the real measures; until a
// face is loaded an estimate stands in (half an em per character).
class TextMetrics
{
public:
    virtual ~TextMetrics() = default;
    virtual float StringWidth(std::string_view utf8, float font_size) = 0;
    // Distance from the baseline up to the top of the tallest glyphs, and down to the bottom.
    virtual float Ascent(float font_size) = 0;
    virtual float Descent(float font_size) = 0;
};

// The metrics in use; SetTextMetrics(nullptr) restores the estimate.
TextMetrics& ActiveTextMetrics();
void SetTextMetrics(TextMetrics* metrics);

// Counts code points of UTF-8 text (continuation bytes are not counted).
size_t CountCodePoints(std::string_view utf8);

}  // namespace Rml
