#include "GuiTestContext.h"
#include "Rocket.h"
#include "RocketRenderInterface.h"
#include "SdlHelpers.h"
#include "SdlInput.h"
#include "ThemeDocumentFixture.h"

#include <Rml/Core.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace multiviewer;

namespace
{

// The base theme's controls in a document of their own, driven by SDL events through the
// event pump, the bus and the GUI context, as a user's clicks and typing arrive.
class GalleryTest : public CThemeDocumentTest
{
protected:
    void SetUp() override
    {
        CThemeDocumentTest::SetUp();
        m_document = m_rocket->GetContext()->LoadDocument("gallery.rml");
        ASSERT_NE(m_document, nullptr);
        m_document->Show();
        Render();
    }

    void Render()
    {
        m_rocket->GetRenderInterface()->Clear();
        m_rocket->UpdateAndRender();
    }

    // A left click at the middle of the element, as SDL reports it.
    void ClickOn(const char* id)
    {
        Rml::Element* element = m_document->GetElementById(id);
        ASSERT_NE(element, nullptr) << id;
        PushClickOn(Window(), element);
        ProcessSdlEvents();
        Render();
    }

    void Type(const char* text)
    {
        PushText(Window(), text);
        ProcessSdlEvents();
        Render();
    }

    bool IsOn(const char* id) { return m_document->GetElementById(id)->IsClassSet("on"); }

    Rml::ElementDocument* m_document = nullptr;
};

TEST_F(GalleryTest, ClicksAndTypingFromSdlReachTheControls)
{
    ClickOn("check");
    ClickOn("switch");
    ClickOn("radio2");
    EXPECT_TRUE(IsOn("check"));
    EXPECT_TRUE(IsOn("switch"));
    EXPECT_TRUE(IsOn("radio2"));
    EXPECT_FALSE(IsOn("radio1"));

    ClickOn("name");
    Type("Studio ");
    Type("\xc3\xa9");
    EXPECT_EQ(m_document->GetElementById("name")->GetAttribute<Rml::String>("value", ""), "Studio \xc3\xa9");

    // Clicking the check again switches it off; the radio that is on stays on.
    ClickOn("check");
    ClickOn("radio2");
    EXPECT_FALSE(IsOn("check"));
    EXPECT_TRUE(IsOn("radio2"));
}

// What the user sees, kept as an artefact and compared with the reference picture: channels
// within 24 levels for all but 1 % of the pixels (text edges differ between renderers).
TEST_F(GalleryTest, LooksLikeTheReference)
{
    ClickOn("check");
    ClickOn("radio2");
    ClickOn("name");
    Type("Studio ");
    Type("\xc3\xa9");
    const std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, GlTestWindowWidth, GlTestWindowHeight);
    SavePng(std::string(MV_TEST_ARTEFACTS) + "/gallery.png", pixels, GlTestWindowWidth, GlTestWindowHeight);

    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> reference(
        stbi_load((std::string(MV_GUI_TEST_DATA) + "/gallery-reference.png").c_str(), &width, &height, &channels, 4),
        stbi_image_free);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(width, GlTestWindowWidth);
    ASSERT_EQ(height, GlTestWindowHeight);
    size_t different = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        for (size_t c = 0; c < 3; ++c)
        {
            if (std::abs(int(pixels[i + c]) - int(reference.get()[i + c])) > 24)
            {
                ++different;
                break;
            }
        }
    }
    EXPECT_LE(different, pixels.size() / 4 / 100) << "pixels differing from the reference";
}

}  // namespace
