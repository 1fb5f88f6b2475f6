// Parsing of the look's properties: corner radii, shadows, gradients and image tints, as
// written in style sheets and resolved per element (dp scaled by the element's ratio).
#include <gtest/gtest.h>

#include "Dom/ElementTreeAccess.h"
#include "RmlTestSupport.h"
#include "Style/ComputedValues.h"

using namespace rmltest;

namespace
{

// Loads a document with one element #t carrying the declarations, runs style and layout through
// GetBox, and returns a reference to that element's computed values held by rml.
const Rml::ComputedValues& StyleOf(RmlFixture& rml, const std::string& declarations)
{
    auto* document = rml.Load("<rml><head><style>#t { " + declarations + " }</style></head><body><div id='t'/></body></rml>");
    auto* element = document->GetElementById("t");
    element->GetBox();
    return Rml::ElementTreeAccess::Computed(*element);
}

TEST(DecorationStyle, CornerRadiiFollowTheFourValueOrder)
{
    struct Case
    {
        const char* declarations;
        float expected[4];  // top-left, top-right, bottom-right, bottom-left
    };
    // dp is doubled by the ratio 2 set below, so 4dp gives 8. Missing corners copy in CSS order:
    // two values give 1 2 1 2, and three give 1 2 3 2. A longhand after the shorthand replaces one
    // corner.
    const Case cases[] = {
        {"border-radius: 6px", {6, 6, 6, 6}},
        {"border-radius: 1px 2px", {1, 2, 1, 2}},
        {"border-radius: 1px 2px 3px", {1, 2, 3, 2}},
        {"border-radius: 1px 2px 3px 4px", {1, 2, 3, 4}},
        {"border-radius: 4dp", {8, 8, 8, 8}},
        {"border-radius: 2px; border-bottom-left-radius: 9px", {2, 2, 2, 9}},
        {"border-top-right-radius: 3dp", {0, 6, 0, 0}},
        // Refused whole: a negative radius, a percentage, five values.
        {"border-radius: -1px", {0, 0, 0, 0}},
        {"border-radius: 10%", {0, 0, 0, 0}},
        {"border-radius: 1px 1px 1px 1px 1px", {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.declarations);
        // A fresh fixture per case, so neither documents nor log entries carry over between cases.
        RmlFixture rml;
        rml.context->SetDensityIndependentPixelRatio(2.0f);
        const auto& style = StyleOf(rml, c.declarations);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(style.border_radius[i], c.expected[i]) << "corner " << i;
    }
}

TEST(DecorationStyle, ShadowsTakeOffsetBlurSpreadAndColourInEitherOrder)
{
    struct Case
    {
        const char* value;
        bool accepted;
        Rml::BoxShadow expected;
    };
    const Rml::Colourb black{0, 0, 0, 255}, half_black{0, 0, 0, 128}, red{255, 0, 0, 255};
    // Fields compare as x, y, blur, spread and colour. dp doubles, and em uses the 16px font size,
    // so 8dp 24dp give 16 and 48, and 1em gives 16.
    const Case cases[] = {
        {"0 8dp 24dp rgba(0,0,0,0.5)", true, {0, 16, 48, 0, half_black}},
        {"red 1px 2px", true, {1, 2, 0, 0, red}},
        {"1px 2px 3px 4px red", true, {1, 2, 3, 4, red}},
        {"-2px -3px 0 1px", true, {-2, -3, 0, 1, black}},  // no colour: black
        {"1em 0 red", true, {16, 0, 0, 0, red}},
        {"none", true, {}},
        {"1px", false, {}},
        {"1px 2px -3px red", false, {}},  // a negative blur
        {"inset 1px 2px red", false, {}},
        {"1px 2px red, 3px 4px blue", false, {}},
        {"1px red 2px", false, {}},
        {"1px 2px 3px 4px 5px", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        RmlFixture rml;
        rml.context->SetDensityIndependentPixelRatio(2.0f);
        const auto& style = StyleOf(rml, std::string("font-size: 16px; box-shadow: ") + c.value);
        EXPECT_EQ(style.box_shadow, c.expected);
        // A refused value is logged under the property name and leaves the shadow at its empty
        // default.
        EXPECT_EQ(rml.system.Logged("box-shadow"), !c.accepted);
    }
}

TEST(DecorationStyle, GradientsTakeAnAngleOrSideAndTwoColours)
{
    struct Case
    {
        const char* value;
        bool accepted;
        float angle;
    };
    // No angle means towards the bottom, 180. To left is 270, to top is 0, and half a turn is 180.
    const Case cases[] = {
        {"linear-gradient(#000000, #ffffff)", true, 180},
        {"linear-gradient(90deg, #000000, #ffffff)", true, 90},
        {"linear-gradient(to left, #000000, #ffffff)", true, 270},
        {"linear-gradient(to top, #000000, #ffffff)", true, 0},
        {"linear-gradient(0.5turn, #000000, #ffffff)", true, 180},
        {"linear-gradient(90, #000000, #ffffff)", false, 0},  // an angle needs its unit
        {"linear-gradient(#000000)", false, 0},
        {"linear-gradient(90deg, #000000, nocolour)", false, 0},
        {"radial-gradient(#000000, #ffffff)", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        RmlFixture rml;
        const auto& style = StyleOf(rml, std::string("decorator: ") + c.value);
        // shown is set only for an accepted value. Colours and angle are checked only then.
        EXPECT_EQ(style.gradient.shown, c.accepted);
        EXPECT_EQ(rml.system.Logged("decorator"), !c.accepted);
        if (c.accepted)
        {
            EXPECT_NEAR(style.gradient.angle_degrees, c.angle, 1e-3);
            EXPECT_EQ(style.gradient.from, Rml::Colourb(0, 0, 0, 255));
            EXPECT_EQ(style.gradient.to, Rml::Colourb(255, 255, 255, 255));
        }
    }
}

}  // namespace
