// What a frame draws as a whole: translucent elements with children as one layer when the
// render interface has layers, and whether anything changed since the last frame.
#include <gtest/gtest.h>

#include "FrameNeedSteps.h"
#include "RenderFixture.h"

using namespace rmltest;

namespace
{

class FrameTest : public RenderTest
{
};

// Drawn through an interface with layers (true) and one without.
class GroupOpacity : public RenderTest, public testing::WithParamInterface<bool>
{
protected:
    GroupOpacity() { render.layers = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(LayersOrNot, GroupOpacity, testing::Bool());

TEST_P(GroupOpacity, TranslucentElementWithChildrenIsOneLayerWhenTheInterfaceHasLayers)
{
    // With a layer the child covers the panel and the two fade together; without, the panel
    // shows through the half-transparent child.
    const Rml::Colourb overlap = GetParam() ? Rml::Colourb(0, 128, 0, 255) : Rml::Colourb(64, 128, 0, 255);
    {
        Show("#panel { position: absolute; left: 0; top: 0; width: 100px; height: 100px; background-color: #ff0000; "
             "opacity: 0.5; } "
             "#child { position: absolute; left: 50px; top: 0; width: 100px; height: 50px; "
             "background-color: #00ff00; } "
             "#alone { position: absolute; left: 200px; top: 0; width: 50px; height: 50px; "
             "background-color: #0000ff; opacity: 0.5; }",
             "<div id='panel'><div id='child'/></div><div id='alone'/><div id='opaque'><div/></div>");
        Frame();
        EXPECT_EQ(render.Pixel(75, 25), overlap);
        EXPECT_EQ(render.Pixel(125, 25), Rml::Colourb(0, 128, 0, 255));  // the child alone
        EXPECT_EQ(render.Pixel(25, 75), Rml::Colourb(128, 0, 0, 255));   // the panel alone
        EXPECT_EQ(render.Pixel(225, 25), Rml::Colourb(0, 0, 128, 255));  // no children: no layer
        // One layer a frame (and an empty one when the interface was first asked).
        EXPECT_EQ(render.counts.push_layer, GetParam() ? 2 : 0);
        Frame();
        EXPECT_EQ(render.Pixel(75, 25), overlap);
        EXPECT_EQ(render.counts.push_layer, GetParam() ? 3 : 0);
    }
}

TEST_F(FrameTest, RenderIsNeededOnlyAfterSomethingShownChanged)
{
    auto* document = Show("#box { width: 50px; height: 20px; background-color: #808080; } "
                          "#hover { width: 50px; height: 20px; } #hover:hover { background-color: #ffffff; } "
                          "#list { width: 50px; height: 20px; overflow: auto; } #list div { height: 15px; } "
                          "#dot { width: 5px; height: 5px; background-color: #ff0000; } "
                          "#dot.blinking { animation: blink 1s infinite; }",
                          "<div id='box'/><div id='hover'/><div id='list'><div/><div/><div/></div><div id='dot'/>");
    Rml::Element* box = document->GetElementById("box");
    const FrameNeedStep steps[] = {
        {"nothing", [] {}, false},
        {"time passes", [&] { rml.system.time += 5.0; }, false},
        {"a colour", [&] { box->SetProperty("background-color", "#ff0000"); }, true},
        {"the same colour again", [&] { box->SetProperty("background-color", "#ff0000"); }, false},
        {"hover", [&] { rml.context->ProcessMouseMove(10, 30, 0); }, true},
        {"a move within the hovered box", [&] { rml.context->ProcessMouseMove(12, 30, 0); }, false},
        {"scrolling", [&] { document->GetElementById("list")->SetScrollTop(10.0f); }, true},
        {"a class that blinks", [&] { document->GetElementById("dot")->SetClass("blinking", true); }, true},
        {"half a blink", [&] { rml.system.time += 0.5; }, true},
        {"a whole blink", [&] { rml.system.time += 1.0; }, false},
        {"a hidden document", [&] { document->Hide(); }, true},
    };
    Frame();
    ExpectFramesOnlyAfterChanges(
        steps,
        [&] {
            // A document's update may itself cause a frame to be needed.
            rml.context->Update();
            return rml.context->RenderNeeded();
        },
        [&] { Frame(); });
}

TEST_F(FrameTest, AnUnchangedFrameBuildsNoGeometry)
{
    Show("div { height: 10px; background-color: #808080; border-radius: 3px; box-shadow: 0 2px 4px #000000; }",
         "<div/><div/><div/>");
    Frame();
    const auto first = render.counts;
    for (int i = 0; i < 3; ++i)
    {
        rml.context->Update();
        EXPECT_FALSE(rml.context->RenderNeeded());
    }
    EXPECT_EQ(render.counts.compile, first.compile);
    EXPECT_EQ(render.counts.render_compiled, first.render_compiled);
}

}  // namespace
