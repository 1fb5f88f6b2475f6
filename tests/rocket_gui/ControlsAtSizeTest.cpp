#include "GuiTestContext.h"
#include "Rocket.h"
#include "RocketRenderInterface.h"
#include "ThemeDocumentFixture.h"

#include <GL/glew.h>
#include <Rml/Core.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace multiviewer;

namespace
{

// The base theme's text input and select as an operator meets them at the window sizes the
// program runs at: a long recording folder in a box too narrow for it, and a list of
// resolution presets opened near the window's bottom. Drawn through the program's render
// interface into a framebuffer of each size; the pictures are kept as artefacts.
class ControlsAtSizeTest : public CThemeDocumentTest
{
protected:
    void TearDown() override
    {
        CThemeDocumentTest::TearDown();
        MakeGlTestContextCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, GlTestWindowWidth, GlTestWindowHeight);
    }

    // Renders the context into an offscreen framebuffer of that size; its RGBA rows, top first.
    std::vector<uint8_t> Draw(int width, int height)
    {
        GLuint framebuffer = 0, colour = 0;
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        m_rocket->GetRenderInterface()->Clear();
        m_rocket->UpdateAndRender();
        const size_t row = static_cast<size_t>(width) * 4;
        std::vector<uint8_t> bottom_up(row * static_cast<size_t>(height)), top_down(bottom_up.size());
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
        for (int y = 0; y < height; ++y)
            std::copy_n(bottom_up.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)), row,
                        top_down.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y)));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &colour);
        glDeleteFramebuffers(1, &framebuffer);
        return top_down;
    }
};

TEST_F(ControlsAtSizeTest, LongPathStaysInItsInputAndPresetsOpenUpwardsNearTheBottom)
{
    const char* presets[] = {"3840 x 2160", "2560 x 1440", "1920 x 1200", "1920 x 1080", "1680 x 1050",
                             "1600 x 900",  "1440 x 900",  "1366 x 768",  "1280 x 1024", "1280 x 800",
                             "1280 x 720",  "1024 x 768",  "1024 x 576",  "960 x 540",   "854 x 480",
                             "800 x 600",   "720 x 576",   "720 x 480",   "640 x 480",   "640 x 360",
                             "480 x 270",   "426 x 240",   "320 x 240",   "320 x 180"};
    for (Rml::Vector2i size : {Rml::Vector2i{1280, 720}, Rml::Vector2i{1920, 1080}, Rml::Vector2i{3840, 2160}})
    {
        SCOPED_TRACE(size.x);
        m_rocket->Resize(size.x, size.y);
        Rml::Context* context = m_rocket->GetContext();
        Rml::ElementDocument* document = context->LoadDocument("controls-at-size.rml");
        ASSERT_NE(document, nullptr);
        document->Show();
        auto* select = dynamic_cast<Rml::ElementFormControlSelect*>(document->GetElementById("presets"));
        auto* input = dynamic_cast<Rml::ElementFormControlInput*>(document->GetElementById("folder"));
        ASSERT_NE(select, nullptr);
        ASSERT_NE(input, nullptr);
        for (int i = 0; i < 24; ++i)
            select->Add(presets[i], std::to_string(i));
        select->SetSelection(10);

        // The folder's end in view with the caret after it; the preset list open and hovered.
        input->Focus();
        input->SetSelectionRange(1000, 1000);
        select->ShowSelectBox();
        context->Update();
        Rml::Element* hovered = select->GetOption(12);
        context->ProcessMouseMove(static_cast<int>(hovered->GetAbsoluteLeft() + 20),
                                  static_cast<int>(hovered->GetAbsoluteTop() + 4), 0);
        ASSERT_EQ(context->GetHoverElement(), hovered);
        const std::vector<uint8_t> pixels = Draw(size.x, size.y);
        SavePng(std::string(MV_TEST_ARTEFACTS) + "/controls-" + std::to_string(size.x) + "x" +
                    std::to_string(size.y) + ".png",
                pixels, size.x, size.y);

        // The list opened upwards, within the window, the chosen option in view.
        const float select_top = select->GetAbsoluteTop();
        EXPECT_LT(select->GetOption(10)->GetAbsoluteTop(), select_top);
        EXPECT_GE(select->GetOption(10)->GetAbsoluteTop(), 0.0f);
        // The long folder stops at the input's edge: just right of it, the page's own colour
        // from top to bottom of the box.
        const int right = static_cast<int>(input->GetAbsoluteLeft() + input->GetOffsetWidth()) + 2;
        const uint8_t* page = &pixels[(static_cast<size_t>(input->GetAbsoluteTop()) * size.x + right) * 4];
        int differing = 0;
        for (int y = static_cast<int>(input->GetAbsoluteTop());
             y < static_cast<int>(input->GetAbsoluteTop() + input->GetOffsetHeight()); ++y)
        {
            const uint8_t* pixel = &pixels[(static_cast<size_t>(y) * size.x + right) * 4];
            differing += std::equal(pixel, pixel + 3, page) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0);
        context->UnloadDocument(document);
        context->Update();
    }
}

// The base theme's hover shade of buttons must not cover the active state: an active button
// under the pointer keeps its accent.
TEST_F(ControlsAtSizeTest, HoveredActiveButtonKeepsItsAccent)
{
    m_rocket->Resize(GlTestWindowWidth, GlTestWindowHeight);
    Rml::Context* context = m_rocket->GetContext();
    Rml::ElementDocument* document =
        context->LoadDocument("controls-at-size.rml");
    ASSERT_NE(document, nullptr);
    document->Show();
    Rml::Element* live = document->GetElementById("live");
    ASSERT_NE(live, nullptr);
    const int x = static_cast<int>(live->GetAbsoluteLeft() + 3);
    const int y = static_cast<int>(live->GetAbsoluteTop() + 3);
    for (bool hovered : {false, true})
    {
        context->ProcessMouseMove(hovered ? x : 1, hovered ? y : GlTestWindowHeight - 1, 0);
        const std::vector<uint8_t> pixels = Draw(GlTestWindowWidth, GlTestWindowHeight);
        const uint8_t* pixel = &pixels[(static_cast<size_t>(y) * GlTestWindowWidth + x) * 4];
        EXPECT_GT(pixel[2], 200) << "hovered " << hovered;
        EXPECT_LT(pixel[0], 120) << "hovered " << hovered;
    }
    context->UnloadDocument(document);
    context->Update();
}

}  // namespace
