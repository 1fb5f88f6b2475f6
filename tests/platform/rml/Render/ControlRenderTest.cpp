#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "RenderFixture.h"

using namespace rmltest;

namespace
{

class ControlRenderTest : public RenderTest
{
protected:
    // Pixels of a colour inside and outside a rectangle of the image.
    std::pair<int, int> CountInAndOut(int left, int top, int right, int bottom, bool (*is)(Rml::Colourb))
    {
        int inside = 0, outside = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                if (is(render.Pixel(x, y)))
                    (x >= left && x < right && y >= top && y < bottom ? inside : outside) += 1;
        return {inside, outside};
    }
};

std::string ReadFont(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Yellow(Rml::Colourb p)
{
    return p.red > 128 && p.green > 128 && p.blue < 64;
}

TEST_F(ControlRenderTest, InputValueStaysInItsContentBoxAndScrollsToTheCaret)
{
    rml.files.files["gui/font/Lato-Bold.ttf"] = ReadFont("/usr/share/fonts/truetype/lato/Lato-Bold.ttf");
    ASSERT_TRUE(Rml::LoadFontFace("gui/font/Lato-Bold.ttf", true));
    // The content box: x 15 to 115, y 15 to 45.
    auto* document = Show("input { position: absolute; left: 10px; top: 10px; width: 100px; height: 30px; "
                          "padding: 5px; font-size: 20px; color: #ffff00; }",
                          "<input id='path' type='text' value='/media/recordings/studio/WWWWWWWW'/>");
    Frame();
    auto [inside, outside] = CountInAndOut(15, 15, 115, 45, Yellow);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);

    // Focused with the caret at the end: the text's end and the caret at the right edge.
    document->GetElementById("path")->Focus();
    rml.context->ProcessKeyDown(Rml::Input::KI_END, 0);
    Frame();
    std::tie(inside, outside) = CountInAndOut(15, 15, 115, 45, Yellow);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    for (int y = 16; y < 44; y += 4)
        EXPECT_TRUE(Yellow(render.Pixel(114, y))) << "caret at y " << y;
}

TEST_F(ControlRenderTest, SelectTextStopsShortOfItsArrow)
{
    rml.files.files["gui/font/Lato-Bold.ttf"] = ReadFont("/usr/share/fonts/truetype/lato/Lato-Bold.ttf");
    ASSERT_TRUE(Rml::LoadFontFace("gui/font/Lato-Bold.ttf", true));
    // Content box x 10 to 110; the text stops 20px (one em) before its end.
    auto* document = Show("select { position: absolute; left: 10px; top: 10px; width: 100px; height: 30px; "
                          "font-size: 20px; color: #ffff00; }",
                          "<select id='s'/>");
    auto* select = dynamic_cast<Rml::ElementFormControlSelect*>(document->GetElementById("s"));
    select->Add("WWWWWWWWWWWW", "wide");
    select->SetSelection(0);
    Frame();
    auto [inside, outside] = CountInAndOut(10, 10, 90, 40, Yellow);
    EXPECT_GT(inside, 200);
    // Outside the text's room only the arrow: a small triangle, no letters.
    EXPECT_LT(outside, 60);
    EXPECT_EQ(CountInAndOut(10, 10, 110, 40, Yellow).second, 0);
}

TEST_F(ControlRenderTest, SelectListNearTheBottomOpensUpwardsWithinTheWindow)
{
    struct Case
    {
        int options;  // 30px each
        int list_top;
        int checked_top;  // where the chosen (third) option shows
    };
    // Below the select are 20px, above it 260px: five options fit above it whole; ten are cut
    // to the window and scrolled to show the chosen one.
    for (const Case& c : {Case{5, 110, 170}, Case{10, 0, 60}})
    {
        SCOPED_TRACE(c.options);
        auto* document = Show("select { position: absolute; left: 10px; top: 260px; width: 100px; height: 20px; "
                              "background-color: #0000ff; } option { height: 30px; background-color: #00ff00; } "
                              "option:checked { background-color: #ff0000; }",
                              "<select id='s'/>");
        auto* select = dynamic_cast<Rml::ElementFormControlSelect*>(document->GetElementById("s"));
        for (int i = 0; i < c.options; ++i)
            select->Add("", std::to_string(i));
        select->SetSelection(2);
        select->ShowSelectBox();
        Frame();
        auto green = [](Rml::Colourb p) { return p == Rml::Colourb(0, 255, 0, 255); };
        auto red = [](Rml::Colourb p) { return p == Rml::Colourb(255, 0, 0, 255); };
        // Counted left of the scroll bar's 6px, which the longer list shows at its right edge.
        auto [inside, outside] = CountInAndOut(10, c.list_top, 104, 260, green);
        EXPECT_EQ(inside, 94 * (260 - c.list_top - 30));
        std::tie(inside, outside) = CountInAndOut(10, c.list_top, 110, 260, green);
        EXPECT_EQ(outside, 0);
        std::tie(inside, outside) = CountInAndOut(10, c.checked_top, 104, c.checked_top + 30, red);
        EXPECT_EQ(inside, 94 * 30);
        std::tie(inside, outside) = CountInAndOut(10, c.checked_top, 110, c.checked_top + 30, red);
        EXPECT_EQ(outside, 0);
        const Rml::Colourb bar = render.Pixel(107, c.list_top + 2);
        EXPECT_EQ(bar.red > 100 && bar.green > 100 && bar.blue > 100, c.options == 10) << "scroll bar";
        EXPECT_EQ(render.Pixel(50, 270), Rml::Colourb(0, 0, 255, 255));  // the select itself stays
        rml.context->UnloadDocument(document);
    }
}

}  // namespace
