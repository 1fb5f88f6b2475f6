/*
 * Checks how style sheets turn into computed values: cascade order, restyling after pseudo-class,
 * class and attribute changes, inheritance, dp scaling, and recovery from bad sheet syntax. Each
 * test loads a document through RmlFixture and reads an element's computed values through
 * ElementTreeAccess after GetBox, or reads its offset sizes as layout results.
 */
#include <gtest/gtest.h>

#include "Dom/ElementTreeAccess.h"
#include "RmlTestSupport.h"
#include "Style/ComputedValues.h"

using namespace rmltest;

namespace
{

// Tests call this again after each change rather than keep the reference, so each read follows a
// fresh GetBox.
const Rml::ComputedValues& Computed(Rml::Element* element)
{
    element->GetBox();  // style and layout run on demand
    return Rml::ElementTreeAccess::Computed(*element);
}

// Wraps a sheet and a body into a minimal RML document.
std::string Doc(const std::string& style, const std::string& body)
{
    return "<rml><head><style>" + style + "</style></head><body>" + body + "</body></rml>";
}

TEST(Style, CascadeOrdersBySpecificityThenSourceOrder)
{
    struct Case
    {
        const char* style;
        const char* body;
        Rml::Colourb expected;
    };
    const Rml::Colourb red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    // div > span fails because the span's parent is p, so the bare span rule applies. div span
    // matches any ancestor. Inline style beats even an id.
    const Case cases[] = {
        {"div.a { color: red; } div { color: blue; }", "<div id='t' class='a'/>", red},
        {".a { color: red; } .b { color: blue; }", "<div id='t' class='a b'/>", blue},  // tie: later wins
        {".b { color: blue; } .a { color: red; }", "<div id='t' class='a b'/>", red},
        {"#t { color: red; } .a.b.c { color: blue; }", "<div id='t' class='a b c'/>", red},
        {"#t { color: blue; }", "<div id='t' style='color: red'/>", red},  // inline beats ids
        {"p > span { color: red; } span { color: blue; }", "<p><span id='t'/></p>", red},
        {"div > span { color: red; } span { color: blue; }", "<div><p><span id='t'/></p></div>", blue},
        {"div span { color: red; } span { color: blue; }", "<div><p><span id='t'/></p></div>", red},
        {"* { color: blue; } span { color: red; }", "<span id='t'/>", red},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        RmlFixture rml;
        // A fresh fixture per case keeps each sheet from affecting the others.
        auto* document = rml.Load(Doc(c.style, c.body));
        EXPECT_EQ(Computed(document->GetElementById("t")).colour, c.expected);
    }
}

TEST(Style, PseudoClassesAndClassChangesRestyleWhatTheyReach)
{
    RmlFixture rml;
    auto* document = rml.Load(Doc(".item { height: 10px; } .item:hover { height: 20px; } "
                                  ".open .item { height: 30px; } button:disabled { color: #808080; }",
                                  "<div id='list'><div class='item' id='a'/><div class='item' id='b'/></div>"
                                  "<button id='go'/>"));
    auto* a = document->GetElementById("a");
    auto* b = document->GetElementById("b");
    EXPECT_EQ(Computed(a).height.value, 10.0f);
    a->SetPseudoClass("hover", true);
    EXPECT_EQ(Computed(a).height.value, 20.0f);
    EXPECT_EQ(Computed(b).height.value, 10.0f);

    document->GetElementById("list")->SetClass("open", true);  // reaches both descendants
    // a is still hovered yet gets 30: .open .item and .item:hover have equal specificity, and the
    // later rule wins.
    EXPECT_EQ(Computed(a).height.value, 30.0f);
    EXPECT_EQ(Computed(b).height.value, 30.0f);
    // The offset height follows the restyle after relayout, and drops back to 10 once the class is
    // removed.
    EXPECT_EQ(b->GetOffsetHeight(), 30.0f);
    document->GetElementById("list")->SetClass("open", false);
    EXPECT_EQ(b->GetOffsetHeight(), 10.0f);

    auto* button = document->GetElementById("go");
    // The attribute with an empty value is enough to match :disabled. After its removal the colour
    // returns to white.
    button->SetAttribute("disabled", "");
    EXPECT_EQ(Computed(button).colour, Rml::Colourb(128, 128, 128, 255));
    button->RemoveAttribute("disabled");
    EXPECT_EQ(Computed(button).colour, Rml::Colourb(255, 255, 255, 255));
}

TEST(Style, InheritedPropertiesFlowDownAndOthersDoNot)
{
    RmlFixture rml;
    auto* document = rml.Load(Doc("#outer { color: #102030; font-size: 20px; background-color: red; "
                                  "visibility: hidden; text-align: center; cursor: hand; width: 50%; }"
                                  "#inner { padding-left: 2em; }",
                                  "<div id='outer'><p id='inner'>x</p></div>"));
    const auto& inner = Computed(document->GetElementById("inner"));
    // colour, font-size, visibility, text-align and cursor inherit. Background colour and width do
    // not, staying transparent and auto.
    EXPECT_EQ(inner.colour, Rml::Colourb(0x10, 0x20, 0x30, 255));
    EXPECT_EQ(inner.font_size, 20.0f);
    EXPECT_EQ(inner.visibility, Rml::Visibility::Hidden);
    EXPECT_EQ(inner.text_align, Rml::TextAlign::Center);
    EXPECT_EQ(inner.cursor, "hand");
    EXPECT_EQ(inner.background_colour.alpha, 0);
    EXPECT_TRUE(inner.width.IsAuto());
    // 2em on the inner element uses the inherited 20px font, giving 40.
    EXPECT_EQ(inner.padding[3].value, 40.0f);

    // A change of an inherited value reaches the children.
    document->GetElementById("outer")->SetProperty("font-size", "10px");
    // Halving the parent's font to 10px halves the padding to 20, so em lengths are recomputed
    // from the new inherited value.
    EXPECT_EQ(Computed(document->GetElementById("inner")).padding[3].value, 20.0f);
}

TEST(Style, DpScalesWithTheContextRatio)
{
    for (float ratio : {1.0f, 2.0f})
    {
        RmlFixture rml;
        rml.context->SetDensityIndependentPixelRatio(ratio);
        auto* document = rml.Load(Doc("#t { width: 100dp; height: 10px; border-left-width: 2dp; }", "<div id='t'/>"));
        auto* t = document->GetElementById("t");
        // Width 100dp plus the 2dp border makes 102dp, so the offset width is 102 times the ratio;
        // the px height does not scale. Doubling the ratio afterwards relays out to 204 times the
        // ratio.
        EXPECT_EQ(t->GetOffsetWidth(), 102.0f * ratio);
        EXPECT_EQ(t->GetOffsetHeight(), 10.0f);
        rml.context->SetDensityIndependentPixelRatio(ratio * 2);
        EXPECT_EQ(t->GetOffsetWidth(), 204.0f * ratio);
    }
}

TEST(Style, SheetWithSyntaxErrorsKeepsGoodRulesAndLogsBadOnes)
{
    RmlFixture rml;
    const std::string sheet = R"(
        #a { width: 10px; height: ; colour: red; width 12px; }
        p:first-child { color: red; }
        #b { width: 20px; height: 5qq; }
        @media screen { #a { width: 99px; } }
        } #c { width: 30px }
        #d { width: 40px;
    )";
    rml.files.files["gui/view/s.rcss"] = sheet;
    auto* document = rml.Load(R"(<rml><head><link type="text/rcss" href="s.rcss"/></head><body>
        <div id="a"/><div id="b"/><div id="c"/><div id="d"/></body></rml>)",
                              "gui/view/doc.rml");
    EXPECT_EQ(document->GetElementById("a")->GetOffsetWidth(), 10.0f);
    EXPECT_EQ(document->GetElementById("b")->GetOffsetWidth(), 20.0f);
    EXPECT_EQ(document->GetElementById("c")->GetOffsetWidth(), 30.0f);
    EXPECT_EQ(document->GetElementById("d")->GetOffsetWidth(), 40.0f);
    // Each error is logged with its line in the sheet, and the sheet's path is logged too.
    for (const char* expected : {"line 2: empty value for 'height'", "line 2: unknown property 'colour'",
                                 "line 2: declaration without ':'", "line 3: selector 'p:first-child'",
                                 "line 4: invalid value '5qq'", "line 6: unexpected '}'", "block not closed"})
        EXPECT_TRUE(rml.system.Logged(expected)) << expected;
    EXPECT_TRUE(rml.system.Logged("gui/view/s.rcss"));

    // SetProperty returns false for a bad value or an unknown name, and the width stays at 10.
    EXPECT_FALSE(document->GetElementById("a")->SetProperty("width", "wide"));
    EXPECT_FALSE(document->GetElementById("a")->SetProperty("widht", "1px"));
    EXPECT_EQ(document->GetElementById("a")->GetOffsetWidth(), 10.0f);
}

}  // namespace
