/*
 * Checks text-transform case mapping. A table of inputs goes straight through Rml::TransformText,
 * covering letters whose mapped form changes length, context or title case. A laid-out document
 * then shows that the drawn fragment and its width come from the mapped text, while the element
 * keeps the text as written.
 */
#include <gtest/gtest.h>

#include "Dom/ElementTreeAccess.h"
#include "FixedTextMetrics.h"
#include "Layout/TextTransform.h"
#include "RmlTestSupport.h"

using namespace rmltest;
using Rml::TextTransform;

namespace
{

TEST(TextTransform, MapsCaseOverAllOfUnicode)
{
    struct Case
    {
        TextTransform transform;
        std::string text;
        // The expected result, which need not match the input's length: "straße" in upper case
        // grows by one letter to seven.
        std::string shown;
    };
    const Case cases[] = {
        {TextTransform::Uppercase, "Z\u00fcrich", "Z\u00dcRICH"},
        {TextTransform::Uppercase, "stra\u00dfe", "STRASSE"},  // one letter becomes two
        {TextTransform::Uppercase, "\u0111\u00e0 n\u1eb5ng", "\u0110\u00c0 N\u1eb4NG"},
        {TextTransform::Lowercase, "\u039f\u0394\u039f\u03a3 \u03a3\u039f\u03a6\u0399\u0391",
         "\u03bf\u03b4\u03bf\u03c2 \u03c3\u03bf\u03c6\u03b9\u03b1"},  // a word's last sigma is final
        {TextTransform::Lowercase, "\u0130STANBUL", "i\u0307stanbul"},      // no Turkish rules
        {TextTransform::Capitalize, "\u01c6ungla", "\u01c5ungla"},          // title case, not upper
        {TextTransform::Capitalize, "studio cAMERA one", "Studio CAMERA One"},  // the rest as written
        {TextTransform::Capitalize, "\u00e9lan-vital 2nd", "\u00c9lan-Vital 2nd"},
        {TextTransform::None, "stra\u00dfe", "stra\u00dfe"},
        {TextTransform::Uppercase, "", ""},
    };
    // Streaming the input names the failing row, since every row shares one assertion.
    for (const Case& c : cases)
        EXPECT_EQ(Rml::TransformText(c.text, c.transform), c.shown) << c.text;
}

TEST(TextTransform, LaidOutTextShowsTheTransformedWords)
{
    // The 70px width checked below rests on these metrics' fixed width per character at 20px.
    FixedTextMetrics metrics;
    RmlFixture rml;
    auto* document = rml.Load("<rml><head><style>body { margin: 0; font-size: 20px; } #name { text-transform: "
                              "uppercase; }</style></head><body><div id='name'>stra\u00dfe</div></body></rml>");
    auto* text = dynamic_cast<Rml::ElementText*>(document->GetElementById("name")->GetFirstChild());
    ASSERT_NE(text, nullptr);
    // Asked for before reading the fragments, so the document is laid out first.
    document->GetBox();
    const auto& fragments = Rml::ElementTreeAccess::Fragments(*text);
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_EQ(fragments[0].text, "STRASSE");
    EXPECT_EQ(text->GetOffsetWidth(), 70.0f);  // seven characters of 10px: measured after mapping
    EXPECT_EQ(text->GetText(), "stra\u00dfe");    // the document keeps what was written
}

}  // namespace
