// Geometry that a frame would draw in vain is left out: what opaque rectangles drawn later cover
// whole, and what lies outside its clipping box.
#include <gtest/gtest.h>

#include "RenderFixture.h"

using namespace rmltest;

namespace
{

class OcclusionTest : public RenderTest
{
protected:
    // Geometry drawn by a frame of a 200 x 100 red panel under the cover, and by the same frame
    // with the panel transparent; and the colour in the middle of the cover.
    struct Drawn
    {
        int with_panel, without_panel;
        Rml::Colourb middle;
    };
    Drawn Draw(const std::string& cover_style, const std::string& cover = "<div id='cover'/>")
    {
        Drawn drawn{};
        for (bool panel : {true, false})
        {
            auto* document = Show("#panel { position: absolute; left: 10px; top: 10px; width: 200px; height: 100px; "
                                  "background-color: " +
                                      std::string(panel ? "#ff0000" : "transparent") +
                                      "; } "
                                      "#cover { position: absolute; left: 0; top: 0; " +
                                      cover_style + " }",
                                  "<div id='panel'>" + cover + "</div>");
            render.counts = {};
            Frame();
            (panel ? drawn.with_panel : drawn.without_panel) = render.counts.render_compiled;
            if (panel)
                drawn.middle = render.Pixel(110, 60);
            rml.context->UnloadDocument(document);
            rml.context->Update();
        }
        return drawn;
    }
};

TEST_F(OcclusionTest, WhatOpaqueRectanglesDrawnLaterCoverWholeIsNotDrawn)
{
    render.sources["opaque.png"] = {1, 1, {0, 0, 255, 255}};
    render.sources["translucent.png"] = {1, 1, {0, 0, 255, 128}};
    const Rml::Colourb blue{0, 0, 255, 255};
    struct Case
    {
        const char* what;
        std::string style, cover;
        bool panel_drawn;
        Rml::Colourb middle;
    };
    const Case cases[] = {
        {"an opaque picture", "width: 200px; height: 100px;", "<img id='cover' src='opaque.png'/>", false, blue},
        {"an opaque colour", "width: 200px; height: 100px; background-color: #0000ff;", "<div id='cover'/>", false,
         blue},
        {"a larger one", "left: -5px; width: 300px; height: 110px; background-color: #0000ff;", "<div id='cover'/>",
         false, blue},
        {"a picture with alpha", "width: 200px; height: 100px;", "<img id='cover' src='translucent.png'/>", true,
         {127, 0, 128, 255}},
        {"a translucent colour", "width: 200px; height: 100px; background-color: rgba(0, 0, 255, 0.5);",
         "<div id='cover'/>", true, {127, 0, 128, 255}},
        {"a faded element", "width: 200px; height: 100px; background-color: #0000ff; opacity: 0.5;",
         "<div id='cover'/>", true, {127, 0, 128, 255}},
        {"rounded corners", "width: 200px; height: 100px; background-color: #0000ff; border-radius: 8px;",
         "<div id='cover'/>", true, blue},
        {"part of it", "width: 150px; height: 100px; background-color: #0000ff;", "<div id='cover'/>", true, blue},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Drawn drawn = Draw(c.style, c.cover);
        EXPECT_EQ(drawn.with_panel - drawn.without_panel, c.panel_drawn ? 1 : 0);
        EXPECT_NEAR(drawn.middle.red, c.middle.red, 1);
        EXPECT_NEAR(drawn.middle.blue, c.middle.blue, 1);
    }
}

TEST_F(OcclusionTest, ACoverInsideALayerHidesOnlyWhatIsInTheLayer)
{
    // A translucent group drawn as a layer: its opaque child covers the panel in the layer, but
    // the panel outside the group shows through the faded layer.
    render.layers = true;
    const Drawn inside = Draw("width: 200px; height: 100px; background-color: #0000ff;",
                              "<div style='opacity: 0.5'><div id='cover'/></div>");
    EXPECT_EQ(inside.with_panel - inside.without_panel, 1);
    EXPECT_NEAR(inside.middle.red, 128, 1);
    EXPECT_NEAR(inside.middle.blue, 127, 1);
}

TEST_F(OcclusionTest, WhatLiesOutsideItsClippingBoxIsNotDrawn)
{
    Show("#clip { position: absolute; left: 0; top: 0; width: 50px; height: 50px; overflow: hidden; } "
         "#inside, #outside { position: absolute; width: 20px; height: 20px; background-color: #00ff00; } "
         "#inside { left: 10px; top: 10px; } #outside { left: 60px; top: 10px; }",
         "<div id='clip'><div id='inside'/><div id='outside'/></div>");
    render.counts = {};
    Frame();
    EXPECT_EQ(render.counts.render_compiled, 1);
    EXPECT_EQ(render.Pixel(15, 15), Rml::Colourb(0, 255, 0, 255));
    EXPECT_EQ(render.Pixel(65, 15), Rml::Colourb(0, 0, 0, 255));
}

}  // namespace
