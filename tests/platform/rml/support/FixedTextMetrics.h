#pragma once

#include "Layout/TextMetrics.h"

namespace rmltest
{

// Every character half an em wide, ascent 0.8 em, descent 0.2 em: text sizes the tests can
// work out by hand. Installed for the lifetime of the object.
class FixedTextMetrics : public Rml::TextMetrics
{
public:
    FixedTextMetrics() { Rml::SetTextMetrics(this); }
    ~FixedTextMetrics() override { Rml::SetTextMetrics(nullptr); }
    float StringWidth(std::string_view utf8, const Rml::FontSpec& font) override
    {
        return 0.5f * font.size * static_cast<float>(Rml::CountCodePoints(utf8));
    }
    float Ascent(const Rml::FontSpec& font) override { return 0.8f * font.size; }
    float Descent(const Rml::FontSpec& font) override { return 0.2f * font.size; }
};

}  // namespace rmltest
