// How the look's properties draw: rounded corners, shadows, gradients and tinted images,
// checked pixel by pixel on black.
#include <gtest/gtest.h>

#include <vector>

#include "RenderFixture.h"

using namespace rmltest;

namespace
{

class DecorationRender : public RenderTest
{
protected:
    // A 40 x 40 box at (100, 100) with the given declarations, alone in the window.
    void Box(const std::string& declarations)
    {
        rml.context->UnloadAllDocuments();
        Show("#b { position: absolute; left: 100px; top: 100px; width: 40px; height: 40px; box-sizing: border-box; " + declarations + " }",
             "<div id='b'/>");
        Frame();
    }
    static constexpr Rml::Colourb black{0, 0, 0, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};
};

TEST_F(DecorationRender, EachCornerRoundsOnItsOwn)
{
    struct Case
    {
        const char* radius;
        bool rounded[4];  // top-left, top-right, bottom-right, bottom-left
    };
    const Case cases[] = {
        {"border-radius: 10px", {true, true, true, true}},
        {"border-top-right-radius: 10px", {false, true, false, false}},
        {"border-radius: 0 0 10px 0", {false, false, true, false}},
        {"border-radius: 0 0 0 10px", {false, false, false, true}},
    };
    // The corner pixel of each corner, and one well inside its arc.
    const int corner[4][2] = {{100, 100}, {139, 100}, {139, 139}, {100, 139}};
    const int inside[4][2] = {{104, 104}, {135, 104}, {135, 135}, {104, 135}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        Box(std::string("background-color: #ff0000; ") + c.radius + ";");
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(render.Pixel(corner[i][0], corner[i][1]), c.rounded[i] ? black : red) << "corner " << i;
            EXPECT_EQ(render.Pixel(inside[i][0], inside[i][1]), red) << "corner " << i;
        }
        // Straight edges stay whole pixels.
        EXPECT_EQ(render.Pixel(100, 120), red);
        EXPECT_EQ(render.Pixel(99, 120), black);
        EXPECT_EQ(render.Pixel(120, 139), red);
        EXPECT_EQ(render.Pixel(120, 140), black);
    }
}

TEST_F(DecorationRender, RoundedEdgesAreSmoothed)
{
    Box("background-color: #ff0000; border-radius: 10px;");
    // Along the first row the arc of the top-left corner ends 10 - sqrt(10^2 - 9.5^2) = 3.1 px
    // before the corner's end: the pixel it cuts (106) is partly covered, pixels well before it
    // empty and those past the corner full.
    EXPECT_EQ(render.Pixel(103, 100), black);
    EXPECT_GT(render.Pixel(106, 100).red, 20);
    EXPECT_LT(render.Pixel(106, 100).red, 235);
    EXPECT_EQ(render.Pixel(112, 100), red);
}

TEST_F(DecorationRender, RoundedBordersKeepTheirSidesAndTheFillInside)
{
    struct Probe
    {
        int x, y;
        Rml::Colourb colour;
    };
    struct Case
    {
        const char* declarations;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Along the diagonal of a corner: outside, then border, then background.
        {"background-color: #ff0000; border: 3px #0000ff; border-radius: 12px;",
         {{101, 120, blue}, {104, 120, red}, {120, 138, blue}, {100, 100, black}, {102, 102, black},
          {105, 105, blue}, {108, 108, red}}},
        // Each side keeps its own colour; no background, no fill.
        {"border: 4px #0000ff; border-left-color: #ff0000; border-radius: 8px;",
         {{101, 120, red}, {120, 101, blue}, {138, 120, blue}, {120, 120, black}}},
        // A gradient fills the padding box, inside the border.
        {"border: 2px #0000ff; border-radius: 10px; decorator: linear-gradient(90deg, #ff0000, #ff0000);",
         {{100, 120, blue}, {103, 120, red}, {100, 100, black}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.declarations);
        Box(c.declarations);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(render.Pixel(probe.x, probe.y), probe.colour) << "at " << probe.x << ", " << probe.y;
    }
}

TEST_F(DecorationRender, HardShadowIsTheBoxMovedAndGrown)
{
    struct Case
    {
        const char* shadow;
        int inside[2];
        int outside[2];
    };
    const Case cases[] = {
        {"10px 10px 0 0 #0000ff", {145, 145}, {105, 145}},  // moved right and down
        {"10px 10px 0 0 #0000ff", {149, 149}, {150, 150}},
        {"0 0 0 5px #0000ff", {96, 120}, {94, 120}},       // grown by the spread
        {"-10px 0 0 -5px #0000ff", {96, 120}, {94, 120}},  // moved left, shrunk
        {"0 10px 0 -5px #0000ff", {120, 143}, {120, 145}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shadow);
        Box(std::string("background-color: #ff0000; box-shadow: ") + c.shadow + ";");
        EXPECT_EQ(render.Pixel(c.inside[0], c.inside[1]), blue);
        EXPECT_EQ(render.Pixel(c.outside[0], c.outside[1]), black);
        EXPECT_EQ(render.Pixel(120, 120), red);  // the box over its shadow
    }
}

TEST_F(DecorationRender, BlurredShadowFadesOverTheBlurRadius)
{
    Box("background-color: #ffffff; box-shadow: 0 0 12px #0000ff;");
    // Half strength at the box's edge, falling away to nothing a blur radius beyond it.
    int previous = 256;
    for (int distance : {0, 3, 6, 9, 12})
    {
        const int strength = render.Pixel(99 - distance, 120).blue;
        SCOPED_TRACE(distance);
        EXPECT_LT(strength, previous);
        previous = strength;
    }
    EXPECT_NEAR(render.Pixel(99, 120).blue, 128, 30);
    EXPECT_LT(render.Pixel(88, 120).blue, 10);
    EXPECT_EQ(render.Pixel(80, 120), black);
    EXPECT_EQ(render.Pixel(120, 120), Rml::Colourb(255, 255, 255, 255));
}

TEST_F(DecorationRender, ShadowFadesWithTheElement)
{
    Box("box-shadow: 0 0 0 5px #0000ff; opacity: 0.5;");
    EXPECT_NEAR(render.Pixel(97, 120).blue, 128, 1);
}

TEST_F(DecorationRender, GradientRunsAlongItsAngle)
{
    struct Case
    {
        const char* decorator;
        int dark[2];
        int bright[2];
    };
    const Case cases[] = {
        {"linear-gradient(90deg, #000000, #ffffff)", {100, 120}, {139, 120}},
        {"linear-gradient(to left, #000000, #ffffff)", {139, 120}, {100, 120}},
        {"linear-gradient(#000000, #ffffff)", {120, 100}, {120, 139}},
        {"linear-gradient(0deg, #000000, #ffffff)", {120, 139}, {120, 100}},
        {"linear-gradient(135deg, #000000, #ffffff)", {100, 100}, {139, 139}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.decorator);
        Box(std::string("decorator: ") + c.decorator + ";");
        EXPECT_LT(render.Pixel(c.dark[0], c.dark[1]).green, 20);
        EXPECT_GT(render.Pixel(c.bright[0], c.bright[1]).green, 235);
        EXPECT_NEAR(render.Pixel(120, 120).green, 128, 8);
    }
}

TEST_F(DecorationRender, ImageColourTintsTheImage)
{
    render.sources["white.png"] = {1, 1, {255, 255, 255, 255}};
    struct Case
    {
        const char* style;
        Rml::Colourb expected;
    };
    const Case cases[] = {
        {"", {255, 255, 255, 255}},
        {"image-color: #3d8bfd;", {0x3d, 0x8b, 0xfd, 255}},
        {"image-color: rgba(255, 0, 0, 0.5);", {128, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        rml.context->UnloadAllDocuments();
        Show(std::string("img { position: absolute; left: 10px; top: 10px; width: 20px; height: 20px; ") + c.style +
                 " }",
             "<img src='white.png'/>");
        Frame();
        EXPECT_EQ(render.Pixel(20, 20), c.expected);
    }
}

}  // namespace
