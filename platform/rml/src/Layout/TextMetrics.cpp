/*
 * Holds the metrics that layout reads through ActiveTextMetrics and falls back to a size-based
 * estimate when none is set; the pointer is not owned.
 */
#include "TextMetrics.h"

namespace Rml
{
namespace
{

class EstimatedMetrics : public TextMetrics
{
public:
    float StringWidth(std::string_view utf8, const FontSpec& font) override
    {
        // For example, "héllo" at 16px is 5 code points, so 40px.
        return 0.5f * font.size * static_cast<float>(CountCodePoints(utf8));
    }
    // Ascent and descent together span one em.
    float Ascent(const FontSpec& font) override { return 0.8f * font.size; }
    float Descent(const FontSpec& font) override { return 0.2f * font.size; }
};

EstimatedMetrics estimated;
TextMetrics* active = &estimated;

}  // namespace

TextMetrics& ActiveTextMetrics()
{
    return *active;
}

void SetTextMetrics(TextMetrics* metrics)
{
    active = metrics ? metrics : &estimated;
}

size_t CountCodePoints(std::string_view utf8)
{
    size_t count = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

}  // namespace Rml
