#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FixtureFiles.h"
#include "MemoryRenderInterface.h"
#include "RmlTestSupport.h"

using namespace rmltest;

namespace
{

// The gallery of every control, drawn by the memory rasteriser at 960x540. The picture is
// written beside the test binaries (rml-gallery.png) for people and later GUI tests to look at.
class GalleryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::ifstream font("/usr/share/fonts/truetype/lato/Lato-Bold.ttf", std::ios::binary);
        std::stringstream bytes;
        bytes << font.rdbuf();
        rml.files.files["gui/font/Lato-Bold.ttf"] = bytes.str();
        ASSERT_TRUE(Rml::LoadFontFace("gui/font/Lato-Bold.ttf", true));
        rml.files.files["gui/view/gallery.rcss"] = ReadFixture("gallery.rcss");
        const Rml::Colourb colours[6] = {{200, 40, 40, 255},  {40, 200, 40, 255},  {40, 40, 200, 255},
                                         {200, 200, 40, 255}, {200, 40, 200, 255}, {40, 200, 200, 255}};
        for (int k = 0; k < 6; ++k)
        {
            MemoryRenderInterface::Image image{4, 4, {}};
            for (int i = 0; i < 16; ++i)
                image.rgba.insert(image.rgba.end(), {colours[k].red, colours[k].green, colours[k].blue, 255});
            render.sources["video://" + std::to_string(k)] = image;
        }
        rml.context->SetDensityIndependentPixelRatio(0.5f);
        document = rml.Load(ReadFixture("gallery.rml"), "gui/view/gallery.rml");
        document->Show();
    }

    void Frame()
    {
        render.Clear();
        rml.context->Update();
        rml.context->Render();
    }

    void Save(const std::string& name)
    {
        const char* folder = std::getenv("MV_TEST_BINARY_DIR");
        std::vector<unsigned char> rgba;
        for (int y = 0; y < 540; ++y)
            for (int x = 0; x < 960; ++x)
            {
                Rml::Colourb p = render.Pixel(x, y);
                rgba.insert(rgba.end(), {p.red, p.green, p.blue, 255});
            }
        stbi_write_png((std::string(folder ? folder : ".") + "/" + name).c_str(), 960, 540, 4, rgba.data(), 960 * 4);
    }

    MemoryRenderInterface render{960, 540};
    RmlFixture rml{{960, 540}, &render};
    Rml::ElementDocument* document = nullptr;
};

TEST_F(GalleryTest, EveryControlIsDrawn)
{
    Frame();
    Save("rml-gallery.png");
    EXPECT_TRUE(rml.system.log.empty()) << rml.system.log.front().message;
    // Video cells show their slot's texture; each video source was loaded once.
    EXPECT_EQ(render.Pixel(100, 100), Rml::Colourb(200, 40, 40, 255));
    EXPECT_EQ(render.Pixel(560, 400), Rml::Colourb(40, 200, 200, 255));
    EXPECT_EQ(render.counts.load_texture, 6);
    // The panel's background right of the cells.
    EXPECT_EQ(render.Pixel(950, 530), Rml::Colourb(0x20, 0x20, 0x20, 255));

    // Opening the select draws its list over what lies below it.
    auto* select = dynamic_cast<Rml::ElementFormControlSelect*>(document->GetElementById("device"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->GetValue(), "gpu");
    int x = static_cast<int>(select->GetAbsoluteLeft() + select->GetOffsetWidth() - 8);
    int below = static_cast<int>(select->GetAbsoluteTop() + select->GetOffsetHeight() + 3);
    Rml::Colourb before = render.Pixel(x, below);
    select->ShowSelectBox();
    Frame();
    Save("rml-gallery-select.png");
    EXPECT_NE(render.Pixel(x, below), before);
    EXPECT_EQ(render.Pixel(x, below), Rml::Colourb(0x30, 0x30, 0x30, 255));

    // A focused input shows its caret after the text; typing moves it on.
    auto* input = dynamic_cast<Rml::ElementFormControlInput*>(document->GetElementById("name"));
    ASSERT_NE(input, nullptr);
    auto ink_columns = [&]() {
        int right = -1;
        int top = static_cast<int>(input->GetAbsoluteTop() + 3), bottom = static_cast<int>(top + 6);
        for (int px = static_cast<int>(input->GetAbsoluteLeft()); px < input->GetAbsoluteLeft() + 150; ++px)
            for (int py = top; py < bottom; ++py)
                if (render.Pixel(px, py).red > 150)
                    right = px;
        return right;
    };
    Frame();
    int unfocused = ink_columns();
    input->Focus();
    input->SetSelectionRange(9, 9);
    Frame();
    int focused = ink_columns();
    EXPECT_GT(focused, unfocused);  // the caret stands right of the last letter
    rml.context->ProcessTextInput("!!");
    Frame();
    EXPECT_GT(ink_columns(), focused);
}

// Characters beyond ASCII reach the picture: each one typed (two- and three-byte UTF-8) adds a
// glyph to the atlas that earlier text was already drawn from, and is drawn after the others.
TEST_F(GalleryTest, TypedAccentsAndSymbolsAreDrawn)
{
    auto* input = dynamic_cast<Rml::ElementFormControlInput*>(document->GetElementById("name"));
    ASSERT_NE(input, nullptr);
    // The rightmost column of the value's ink, measured without the caret.
    auto text_right = [&]() {
        document->Focus();
        Frame();
        int right = -1;
        const int top = static_cast<int>(input->GetAbsoluteTop()),
                  bottom = top + static_cast<int>(input->GetOffsetHeight());
        for (int px = static_cast<int>(input->GetAbsoluteLeft()) + 2;
             px < input->GetAbsoluteLeft() + input->GetOffsetWidth() - 2; ++px)
            for (int py = top + 2; py < bottom - 2; ++py)
                if (render.Pixel(px, py).red > 150)
                    right = px;
        return right;
    };
    int right = text_right();
    for (const char* typed : {"\xC3\xA9", "\xE2\x82\xAC", "\xC3\x9F"})  // é, €, ß
    {
        input->Focus();
        input->SetSelectionRange(1000, 1000);
        rml.context->ProcessTextInput(typed);
        const int now = text_right();
        EXPECT_GE(now, right + 3) << typed;  // each glyph is about half the 8px font wide
        right = now;
    }
    EXPECT_EQ(input->GetValue(), "Main room\xC3\xA9\xE2\x82\xAC\xC3\x9F");
    EXPECT_TRUE(rml.system.log.empty());
    Save("rml-gallery-typed.png");
}

}  // namespace
