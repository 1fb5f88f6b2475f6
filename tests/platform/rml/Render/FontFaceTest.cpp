// Face choice by family, weight and slant among the registered Lato faces, and characters
// none of them has (CJK, symbols) drawn from installed fonts found through fontconfig.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "RenderFixture.h"

using namespace rmltest;

namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class FontFaceTest : public RenderTest
{
protected:
    void SetUp() override
    {
        // Bold first, as a fallback: the default face is the first that is not a fallback.
        for (const auto& [name, fallback] : {std::pair{"Bold", true}, std::pair{"Regular", false},
                                             std::pair{"Italic", false}, std::pair{"Medium", false}})
        {
            const std::string path = std::string("gui/font/Lato-") + name + ".ttf";
            rml.files.files[path] = ReadFile(std::string("/usr/share/fonts/truetype/lato/Lato-") + name + ".ttf");
            ASSERT_TRUE(Rml::LoadFontFace(path, fallback));
        }
    }

    // The width of a span of the text in the style.
    float Width(const std::string& style, const std::string& text)
    {
        rml.context->UnloadAllDocuments();
        auto* document =
            Show("#t { display: inline-block; font-size: 24px; " + style + " }", "<span id='t'>" + text + "</span>");
        return document->GetElementById("t")->GetOffsetWidth();
    }
};

TEST_F(FontFaceTest, FamilyWeightAndSlantChooseTheFace)
{
    const std::string text = "Hamburgefonstiv";
    std::map<std::string, float> faces = {{"regular", Width("", text)},
                                          {"bold", Width("font-weight: bold;", text)},
                                          {"medium", Width("font-weight: 500;", text)},
                                          {"italic", Width("font-style: italic;", text)}};
    // Four faces of four different widths.
    for (const auto& [a, width_a] : faces)
        for (const auto& [b, width_b] : faces)
            if (a < b)
            {
                EXPECT_NE(width_a, width_b) << a << " and " << b;
            }
    struct Case
    {
        const char* style;
        const char* face;
    };
    const Case cases[] = {
        {"font-weight: normal;", "regular"},
        {"font-weight: 700;", "bold"},
        {"font-weight: 900;", "bold"},
        {"font-weight: 600;", "bold"},     // as near as medium: a bold request goes heavier
        {"font-weight: 450;", "regular"},  // as near as medium: a light request goes lighter
        {"font-weight: 100;", "regular"},
        {"font-style: italic; font-weight: bold;", "italic"},  // the slant before the weight
        {"font-family: Lato;", "regular"},
        {"font-family: \"No Such Face\", 'lato'; font-weight: bold;", "bold"},
        {"font-family: nosuchface;", "regular"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(Width(c.style, text), faces[c.face]);
    }
}

TEST_F(FontFaceTest, WeightAndSlantAreInherited)
{
    auto* document = Show("#outer { font-weight: bold; font-style: italic; }",
                          "<div id='outer'><span id='a' style='display: inline-block'>Wave</span></div>"
                          "<span id='b' style='display: inline-block; font-weight: bold; font-style: italic'>Wave</span>");
    EXPECT_EQ(document->GetElementById("a")->GetOffsetWidth(), document->GetElementById("b")->GetOffsetWidth());
}

TEST_F(FontFaceTest, CharactersTheFacesLackComeFromInstalledFonts)
{
    // U+10FFFD is a private character no font has: it shows as the face's missing-glyph box.
    const float box = Width("", "\xF4\x8F\xBF\xBD");
    ASSERT_GT(box, 0.0f);
    struct Case
    {
        const char* text;
        int characters;
    };
    const Case cases[] = {
        {"日本語", 3},
        {"★✓⚠", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const float width = Width("", c.text);
        EXPECT_NE(width, c.characters * box);
        // Each character is drawn, and no two alike (boxes would be).
        std::vector<std::vector<Rml::byte>> drawn;
        for (size_t offset = 0; offset < std::string(c.text).size(); offset += 3)
        {
            Width("color: #ffffff;", std::string(c.text).substr(offset, 3));
            Frame();
            std::vector<Rml::byte> ink;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    ink.push_back(render.Pixel(x, y).red);
            EXPECT_GT(std::count_if(ink.begin(), ink.end(), [](Rml::byte v) { return v > 128; }), 10);
            for (const auto& other : drawn)
                EXPECT_NE(ink, other);
            drawn.push_back(ink);
        }
    }
    // CJK faces draw each ideograph one em wide.
    EXPECT_NEAR(Width("", "日本語"), 3 * 24.0f, 1.0f);
}

}  // namespace
