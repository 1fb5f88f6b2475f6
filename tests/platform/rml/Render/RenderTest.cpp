/*
 * Exercises the library end to end against the in-memory render interface of RenderTest. Each test
 * shows an RML document with Show, draws it with Frame, then reads pixels and call counters from
 * render. Pixels check borders, images, opacity, transforms, animations, the input caret, drag
 * copies and document stacking. Counters such as compile, render_compiled, load_texture and
 * live_geometry accumulate across frames and show whether geometry and textures are reused,
 * released and rebuilt. Time is set through rml.system.time before a Frame, so animations and
 * blinking are deterministic. TextRenderTest registers a font from disk, and one test recomputes
 * text width with FreeType.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>

#include "RenderFixture.h"

using namespace rmltest;

namespace
{

// The same file is copied into the fixture's file table and opened directly by FreeType, so the
// text tests need it on the machine.
constexpr const char* font_path = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";

// Reads the whole file in binary mode through the stream buffer, so font bytes are not altered by
// newline translation; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Content of 36 x 26 plus a 2px border on each side covers x 10 to 49 and y 10 to 39. The outer
// corners are blue, 2px in is red, and x 50 or 9,9 is the black background.
TEST_F(RenderTest, BorderedBox)
{
    Show("#box { position: absolute; left: 10px; top: 10px; width: 36px; height: 26px; "
         "background-color: #ff0000; border: 2px #0000ff; }",
         "<div id='box'/>");
    Frame();
    EXPECT_EQ(render.Pixel(10, 10), Rml::Colourb(0, 0, 255, 255));
    EXPECT_EQ(render.Pixel(49, 39), Rml::Colourb(0, 0, 255, 255));
    EXPECT_EQ(render.Pixel(12, 12), Rml::Colourb(255, 0, 0, 255));
    EXPECT_EQ(render.Pixel(47, 37), Rml::Colourb(255, 0, 0, 255));
    EXPECT_EQ(render.Pixel(50, 20), Rml::Colourb(0, 0, 0, 255));
    EXPECT_EQ(render.Pixel(9, 9), Rml::Colourb(0, 0, 0, 255));
}

// The image has no width of its own, so it takes its texture size in dp: 2 texels at ratio 10 give
// 20px. Each texel then fills 10 x 10 pixels from 100,100, which is why 105 and 115 sample the
// four colours.
TEST_F(RenderTest, ImageSizedByItsTextureAndSharedBetweenDocuments)
{
    render.sources["gui/img/quad.png"] = {2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    rml.context->SetDensityIndependentPixelRatio(10.0f);
    // The other document loads the same absolute source first. load_texture staying at 1 after
    // both documents are drawn shows they share one texture.
    Show("", "<img src='/gui/img/quad.png' style='width: 4px'/>", "gui/view/other.rml");
    auto* document = Show("img { position: absolute; left: 100px; top: 100px; }",
                          "<img id='a' src='/gui/img/quad.png'/>", "gui/view/doc.rml");
    Frame();
    EXPECT_EQ(document->GetElementById("a")->GetOffsetWidth(), 20.0f);
    EXPECT_EQ(render.Pixel(105, 105), Rml::Colourb(255, 0, 0, 255));
    EXPECT_EQ(render.Pixel(115, 105), Rml::Colourb(0, 255, 0, 255));
    EXPECT_EQ(render.Pixel(105, 115), Rml::Colourb(0, 0, 255, 255));
    EXPECT_EQ(render.Pixel(115, 115), Rml::Colourb(255, 255, 255, 255));
    EXPECT_EQ(render.counts.load_texture, 1);

    // Releasing drops every texture, and the next Frame must load it again, making the running
    // count 2 with the same pixels drawn.
    Rml::ReleaseTextures();
    EXPECT_EQ(render.live_textures, 0);
    Frame();
    EXPECT_EQ(render.counts.load_texture, 2);
    EXPECT_EQ(render.Pixel(115, 115), Rml::Colourb(255, 255, 255, 255));

    // A relative source resolves against the document's directory, giving gui/view/missing.png.
    // With no data registered for it, the image area stays black.
    document->GetElementById("a")->SetAttribute("src", "missing.png");
    Frame();
    EXPECT_EQ(render.loaded_sources.back(), "gui/view/missing.png");
    EXPECT_EQ(render.Pixel(115, 115), Rml::Colourb(0, 0, 0, 255));
}

// Vector images are drawn from a texture rasterised at the size they are shown, in whole dp,
// asked for through the source's "w" and "h" query; the plain texture gives the layout size.
TEST_F(RenderTest, VectorImagesAreRasterisedAtTheSizeTheyAreShown)
{
    // Builds a width x height image of one opaque colour with blue 0, four bytes per pixel in row
    // order.
    auto solid = [](int width, int height, Rml::byte red, Rml::byte green) {
        MemoryRenderInterface::Image image{width, height, {}};
        for (int i = 0; i < width * height; ++i)
            image.rgba.insert(image.rgba.end(), {red, green, 0, 255});
        return image;
    };
    // Red for the image at its own size, green at the size asked for; a render interface
    // reports an SVG's size in dp, whatever its pixels.
    const Rml::Colourb plain(255, 0, 0, 255), sized(0, 255, 0, 255);
    render.sources["icon.svg"] = solid(16, 8, 255, 0);
    render.sources["icon.svg?w=32&h=16"] = solid(32, 16, 0, 255);
    render.sources["icon.svg?w=8"] = solid(8, 4, 255, 0);
    // The request for the sized texture keeps the source's own query and appends w and h, hence w
    // appears twice in this key.
    render.sources["icon.svg?w=8&w=24&h=12"] = solid(24, 12, 0, 255);
    // What the program's render interface gives for a size it refuses: its 4 x 4 missing image.
    render.sources["icon.svg?w=64&h=32"] = solid(4, 4, 0, 255);
    render.sources["photo.png"] = solid(16, 8, 255, 0);
    struct Case
    {
        const char* src;
        const char* style;
        float dp_ratio;
        const char* sized_source;  // loaded for the drawing; none when the plain one fits
        Rml::Colourb shown;
    };
    // In the first case, 32dp at ratio 2 is 64px. The query still asks for w=32 in dp and h=16,
    // the plain 16 x 8 texture's aspect applied to 32. Where the sized texture is missing (40 x
    // 20), or its size differs from the request (4 x 4 for 64 x 32), the plain red texture stays
    // on screen. A PNG is never asked for again.
    const Case cases[] = {
        {"icon.svg", "width: 32dp", 2.0f, "icon.svg?w=32&h=16", sized},
        {"icon.svg?w=8", "width: 24dp", 1.5f, "icon.svg?w=8&w=24&h=12", sized},
        {"icon.svg", "", 2.0f, nullptr, plain},
        {"icon.svg", "width: 64dp", 1.0f, "icon.svg?w=64&h=32", plain},
        {"icon.svg", "width: 40dp", 1.0f, "icon.svg?w=40&h=20", plain},
        {"photo.png", "width: 32dp", 2.0f, nullptr, plain},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.src) + " " + c.style + " at " + std::to_string(c.dp_ratio));
        // Each case starts with no textures, an empty load log and no documents, so loaded_sources
        // lists only this case's loads in order, the plain source first.
        Rml::ReleaseTextures();
        render.loaded_sources.clear();
        rml.context->UnloadAllDocuments();
        rml.context->SetDensityIndependentPixelRatio(c.dp_ratio);
        Show("", std::string("<img src='") + c.src + "' style='" + c.style + "'/>", "");
        Frame();
        EXPECT_EQ(render.loaded_sources.front(), c.src);
        if (c.sized_source)
            EXPECT_EQ(render.loaded_sources, (std::vector<std::string>{c.src, c.sized_source}));
        else
            EXPECT_EQ(render.loaded_sources.size(), 1u);
        // Pixel 2,2 lies inside the image's top-left corner at any of the shown sizes.
        EXPECT_EQ(render.Pixel(2, 2), c.shown);
    }
}

// White at opacity 0.5 over the black background gives red near 128. The 20px green box, scaled by
// 2 about its top-left corner, spans 200 to 239, so 235 is green and 245 is black.
TEST_F(RenderTest, OpacityAndScaledTransform)
{
    Show("#half { position: absolute; left: 0; top: 0; width: 10px; height: 10px; background-color: #ffffff; "
         "opacity: 0.5; } "
         "#big { position: absolute; left: 200px; top: 200px; width: 20px; height: 20px; "
         "background-color: #00ff00; transform: scale(2); transform-origin: 0 0; }",
         "<div id='half'/><div id='big'/>");
    Frame();
    EXPECT_NEAR(render.Pixel(5, 5).red, 128, 1);
    EXPECT_EQ(render.Pixel(235, 235), Rml::Colourb(0, 255, 0, 255));
    EXPECT_EQ(render.Pixel(245, 245), Rml::Colourb(0, 0, 0, 255));
}

TEST_F(RenderTest, UnchangedFrameReusesCompiledGeometry)
{
    auto* document = Show("div { height: 10px; background-color: #808080; }", "<div/><div id='b'/><div/>");
    Frame();
    const auto first = render.counts;
    // An unchanged frame compiles nothing and draws the same geometry again, so the cumulative
    // render_compiled doubles.
    Frame();
    EXPECT_EQ(render.counts.compile, first.compile);
    EXPECT_EQ(render.counts.render_compiled, 2 * first.render_compiled);
    EXPECT_EQ(render.counts.generate_texture, first.generate_texture);

    // Only b's geometry is rebuilt, so compile rises by exactly one. b is the second 10px row, so
    // y 15 lies in it.
    document->GetElementById("b")->SetProperty("background-color", "#ff0000");
    Frame();
    EXPECT_EQ(render.counts.compile, first.compile + 1);
    EXPECT_EQ(render.Pixel(5, 15), Rml::Colourb(255, 0, 0, 255));

    // With all compiled geometry released, the next frame must rebuild it and still show b in red.
    Rml::ReleaseCompiledGeometry();
    EXPECT_EQ(render.live_geometry, 0);
    Frame();
    EXPECT_EQ(render.Pixel(5, 15), Rml::Colourb(255, 0, 0, 255));
}

TEST_F(RenderTest, BlinkShowsHalfOfEachPeriod)
{
    Show("#dot { position: absolute; left: 0; top: 0; width: 10px; height: 10px; background-color: #ffffff; "
         "animation: blink 1s infinite; }",
         "<div id='dot'/>");
    // The two sample times are half of the 1s period apart, so one falls in the shown half and the
    // other in the hidden half.
    rml.system.time = 10.25;
    Frame();
    EXPECT_EQ(render.Pixel(5, 5), Rml::Colourb(255, 255, 255, 255));
    rml.system.time = 10.75;
    Frame();
    EXPECT_EQ(render.Pixel(5, 5), Rml::Colourb(0, 0, 0, 255));
}

TEST_F(RenderTest, FocusedInputCaretBlinksAndShowsAgainAfterEachEdit)
{
    auto* document = Show("input { position: absolute; left: 10px; top: 10px; width: 100px; height: 20px; "
                          "font-size: 20px; color: #00ff00; }",
                          "<input id='name' type='text' value=''/>");
    const Rml::Colourb green(0, 255, 0, 255), black(0, 0, 0, 255);
    // The caret is drawn at x 10 in the text colour, green.
    Frame();
    EXPECT_EQ(render.Pixel(10, 20), black);  // no caret without the focus
    rml.system.time = 10.0;
    document->GetElementById("name")->Focus();
    Frame();
    EXPECT_EQ(render.Pixel(10, 20), green);
    const struct
    {
        double time;
        bool shown;
    } blink[] = {{10.2, true}, {10.6, false}, {10.9, false}, {11.1, true}, {12.7, false}};
    for (const auto& at : blink)
    {
        rml.system.time = at.time;
        const int compiles = render.counts.compile;
        Frame();
        EXPECT_EQ(render.Pixel(10, 20), at.shown ? green : black) << at.time;
        // 10.2 and 10.9 fall in the same half as the frame before them, so nothing should be
        // compiled for them.
        if (at.time == 10.2 || at.time == 10.9)
        {
            EXPECT_EQ(render.counts.compile, compiles) << "nothing to rebuild within one half of the blink";
        }
    }
    // An edit moves the caret one character on and shows it at once.
    rml.context->ProcessTextInput("x");
    Frame();
    EXPECT_EQ(render.Pixel(20, 20), green);
    // The edit came at 12.7, so 13.3 is 0.6 into a restarted cycle, in its hidden half.
    rml.system.time = 13.3;
    Frame();
    EXPECT_EQ(render.Pixel(20, 20), black);
    // Home moves the caret back to x 10 and shows it at once, although 13.3 falls in the hidden
    // half.
    rml.context->ProcessKeyDown(Rml::Input::KI_HOME, 0);
    Frame();
    EXPECT_EQ(render.Pixel(10, 20), green);
    // Focusing the document takes focus from the input, so no caret is drawn.
    document->Focus();
    Frame();
    EXPECT_EQ(render.Pixel(10, 20), black);
}

TEST_F(RenderTest, CloneDragDrawsACopyThatFollowsThePointerAndGoesAtTheEnd)
{
    // The entry covers 10 to 49 x 10 to 29 with its dot at 10 to 19 x 10 to 19. The cell covers
    // 200 to 299 x 100 to 199.
    auto* document = Show("#entry { position: absolute; left: 10px; top: 10px; width: 40px; height: 20px; "
                          "background-color: #ff0000; drag: clone; } "
                          "#dot { width: 10px; height: 10px; background-color: #00ff00; } "
                          "#cell { position: absolute; left: 200px; top: 100px; width: 100px; height: 100px; "
                          "background-color: #0000ff; }",
                          "<div id='entry'><div id='dot'/></div><div id='cell'/>");
    std::vector<std::string> events;
    // Logs each event as type:target id. The listener sits on the document, so it sees events
    // whose targets are the entry and the cell.
    auto* log = CountedListener::Create(
        [&](Rml::Event& event) { events.push_back(event.GetType() + ":" + event.GetTargetElement()->GetId()); });
    for (const char* type : {"dragstart", "drag", "dragend", "dragover", "dragmove", "dragout", "dragdrop"})
        document->AddEventListener(type, log);
    const Rml::Colourb red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    Frame();
    // Read after the first frame, so the check after the drop shows that the copy's geometry was
    // freed.
    const int geometry_before = render.live_geometry;

    rml.context->ProcessMouseMove(15, 15, 0);  // 5px into the entry
    rml.context->ProcessMouseButtonDown(0, 0);
    // The pointer moved by 200,100, so the copy spans 210 to 249 x 110 to 129: its dot at 212,112,
    // red at 245,125, and the cell at 251,131, just past the copy.
    rml.context->ProcessMouseMove(215, 115, 0);
    Frame();
    // The copy stands where the entry was taken, moved as far as the pointer; the entry stays.
    EXPECT_EQ(render.Pixel(212, 112), green);
    EXPECT_EQ(render.Pixel(245, 125), red);
    EXPECT_EQ(render.Pixel(251, 131), blue);
    EXPECT_EQ(render.Pixel(12, 12), green);
    EXPECT_EQ(render.Pixel(45, 25), red);
    // A further 20,20 move brings the copy's dot to 232,132 and uncovers the cell at 212,112.
    rml.context->ProcessMouseMove(235, 135, 0);
    Frame();
    EXPECT_EQ(render.Pixel(232, 132), green);
    EXPECT_EQ(render.Pixel(212, 112), blue);

    // Releasing the button ends the drag, and the copy is no longer drawn: the cell shows at
    // 232,132.
    rml.context->ProcessMouseButtonUp(0, 0);
    Frame();
    EXPECT_EQ(render.Pixel(232, 132), blue);
    EXPECT_EQ(render.live_geometry, geometry_before);
    // The copy under the pointer is never a drop target: the cell below it is.
    EXPECT_EQ(events, (std::vector<std::string>{"dragstart:entry", "drag:entry", "dragover:cell", "dragmove:cell",
                                                "drag:entry", "dragmove:cell", "dragdrop:cell", "dragend:entry"}));
}

TEST_F(RenderTest, OpacityChangeEasesOverItsTransition)
{
    auto* document = Show("#fade { position: absolute; left: 0; top: 0; width: 10px; height: 10px; "
                          "background-color: #ffffff; transition: opacity 1s; }",
                          "<div id='fade'/>");
    // The first frame at 5.0 draws the box fully opaque before any change.
    rml.system.time = 5.0;
    Frame();
    EXPECT_EQ(render.Pixel(5, 5).red, 255);
    document->GetElementById("fade")->SetProperty("opacity", "0");
    Frame();  // the change starts here
    EXPECT_EQ(render.Pixel(5, 5).red, 255);
    // Halfway through the 1s transition, red is near 128. By 6.5 the transition has ended at
    // opacity 0.
    rml.system.time = 5.5;
    Frame();
    EXPECT_NEAR(render.Pixel(5, 5).red, 128, 2);
    rml.system.time = 6.5;
    Frame();
    EXPECT_EQ(render.Pixel(5, 5).red, 0);
}

TEST_F(RenderTest, DocumentsStackByZIndexThenByRaiseOrder)
{
    const std::string box = "#b { position: absolute; left: 0; top: 0; width: 10px; height: 10px; background-color: ";
    // Without z-index or raising, the document shown later is drawn on top, so green wins at
    // first.
    auto* red = Show(box + "#ff0000; }", "<div id='b'/>", "red.rml");
    auto* green = Show(box + "#00ff00; }", "<div id='b'/>", "green.rml");
    Frame();
    EXPECT_EQ(render.Pixel(5, 5), Rml::Colourb(0, 255, 0, 255));
    red->PullToFront();
    Frame();
    EXPECT_EQ(render.Pixel(5, 5), Rml::Colourb(255, 0, 0, 255));
    // A z-index of 1 puts green above red even though red was raised last. Hiding green then
    // uncovers red.
    green->SetProperty("z-index", "1");
    Frame();
    EXPECT_EQ(render.Pixel(5, 5), Rml::Colourb(0, 255, 0, 255));
    green->Hide();
    Frame();
    EXPECT_EQ(render.Pixel(5, 5), Rml::Colourb(255, 0, 0, 255));
}

class TextRenderTest : public RenderTest
{
protected:
    // Registers the font from the fixture's file table, so every TextRenderTest document can use
    // it.
    void SetUp() override
    {
        rml.files.files["gui/font/Lato-Bold.ttf"] = ReadFile(font_path);
        ASSERT_TRUE(Rml::LoadFontFace("gui/font/Lato-Bold.ttf", true));
    }
};

// Expected width sums, over each character, the kerning against the previous glyph and the glyph's
// advance. Both are in 26.6 fixed point, hence the division by 64. The lower bound catches both
// widths coming out empty.
TEST_F(TextRenderTest, TextWidthIsTheSumOfFreeTypeAdvancesWithKerning)
{
    const std::string text = "AVATARWave";
    auto* document = Show("#t { display: inline-block; font-size: 30px; }", "<span id='t'>" + text + "</span>");
    float width = document->GetElementById("t")->GetOffsetWidth();

    FT_Library library;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, font_path, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, 30);
    float expected = 0;
    FT_UInt previous = 0;
    for (char c : text)
    {
        FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(c));
        // previous is 0 only before the first glyph, which has no pair to kern.
        if (previous)
        {
            FT_Vector kerning;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning);
            expected += kerning.x / 64.0f;
        }
        FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
        expected += face->glyph->advance.x / 64.0f;
        previous = index;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    EXPECT_NEAR(width, expected, 0.01f);
    EXPECT_GT(width, 100.0f);
}

// Six W's at 32px run well past the 30px box. Yellow ink (red and green over 128, blue under 64)
// must appear inside 10 to 39 x 10 to 49 and nowhere else in the scanned 200 x 60 area.
TEST_F(TextRenderTest, TextIsDrawnAndClippedByItsBox)
{
    Show("#clip { position: absolute; left: 10px; top: 10px; width: 30px; height: 40px; overflow: hidden; "
         "font-size: 32px; color: #ffff00; white-space: nowrap; }",
         "<div id='clip'>WWWWWW</div>");
    Frame();
    int inside = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
        {
            Rml::Colourb p = render.Pixel(x, y);
            bool inked = p.red > 128 && p.green > 128 && p.blue < 64;
            bool in_box = x >= 10 && x < 40 && y >= 10 && y < 50;
            (in_box ? inside : outside) += inked ? 1 : 0;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    // At least one texture was generated for the drawn text.
    EXPECT_GE(render.counts.generate_texture, 1);
}

}  // namespace
