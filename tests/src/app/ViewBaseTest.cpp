// The view base and the message box in the application's window: documents loaded by views
// follow the document rules, boxes answer once and go, and slots' preview pictures reach the
// screen one a turn.
#include <gtest/gtest.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <Rml/Event.h>

#include <GL/glew.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AppTest.h"
#include "NdiTestSupport.h"
#include "Rocket.h"
#include "RocketRenderInterface.h"
#include "SdlInput.h"
#include "TestCompositors.h"
#include "View.h"
#include "ViewMessagebox.h"

namespace multiviewer
{
namespace
{

// A screen of a test document that uploads slot 0's preview every turn when asked to.
class CTestView : public CView
{
public:
    using CView::CView;
    void Update() override
    {
        CView::Update();
        if (Uploads)
            UpdateVevizerorTexture(0);
    }
    bool Uploads = false;
};

class ViewBase : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        Seams().ExtraAssetFolder = MV_APP_TEST_DOCUMENTS;
    }

    // The answers the boxes gave, in order.
    std::function<void(int)> Record()
    {
        return [this](int answer) { m_answers.push_back(answer); };
    }

    // The front shown document.
    Rml::ElementDocument* FrontDocument() const
    {
        Rml::Context* context = AppInstance->GetRocket()->GetContext();
        for (int i = context->GetNumDocuments() - 1; i >= 0; --i)
        {
            if (context->GetDocument(i)->IsVisible())
                return context->GetDocument(i);
        }
        return nullptr;
    }

    static std::vector<Rml::Element*> Buttons(Rml::ElementDocument* document)
    {
        Rml::ElementList buttons;
        document->GetElementsByTagName(buttons, "button");
        return buttons;
    }

    // Opens a box as CViewMessagebox::Open does, handing back the box.
    const CView* OpenBox(const std::string& title, const std::vector<std::string>& buttons, int defaultButton)
    {
        auto box = std::make_unique<CViewMessagebox>(title, "A message.", buttons, defaultButton, Record());
        CViewMessagebox* shown = box.get();
        AppInstance->KeepOpenView(std::move(box));
        shown->Show();
        return shown;
    }

    // The colour (0xRRGGBB) of the first texel of the slot's video texture.
    static Rml::Vector2i TextureSize(int slot)
    {
        const Rml::TextureHandle* handle = AppInstance->GetRocket()->GetRenderInterface()->GetVideoTexture(slot);
        GLint width = 0;
        GLint height = 0;
        if (handle && *handle != 0)
        {
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(*handle));
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        }
        return {width, height};
    }

    static uint32_t TextureColour(int slot)
    {
        // TextureSize leaves the slot's texture bound.
        const Rml::Vector2i size = TextureSize(slot);
        std::vector<uint8_t> rgba(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        if (rgba.empty())
            return 0xffffffff;
        return static_cast<uint32_t>(rgba[0]) << 16 | static_cast<uint32_t>(rgba[1]) << 8 | rgba[2];
    }

    std::vector<int> m_answers;
};

// A view's document stands with its templates expanded, and its dismiss-modal elements close
// their dialogs when clicked in the window.
TEST_F(ViewBase, ViewsExpandTemplatesAndCloseDialogsOnClicks)
{
    Start();
    Turn();
    auto view = std::make_unique<CTestView>("test/rules.rml");
    Rml::ElementList cards;
    view->GetDocument()->GetElementsByClassName(cards, "card");
    ASSERT_EQ(cards.size(), 6u);
    for (Rml::Element* card : cards)
        EXPECT_EQ(card->GetNumChildren(), 2) << "the nested template in every copy";

    view->Show();
    Turn();
    EXPECT_EQ(view->GetElementById("cards")->GetNumChildren(), 6);
    EXPECT_EQ(view->GetElementById("nothing"), nullptr);
    ClickOn("close");
    Turn();
    EXPECT_TRUE(view->GetElementById("dialog")->IsClassSet("hidden"));
    EXPECT_TRUE(view->GetElementById("modal")->IsClassSet("hidden"));
    view->Hide();
}

// A fragment file becomes the children of a new element for the caller to place; a missing one
// ends the start-up like a missing document.
TEST_F(ViewBase, FragmentsComeFromFilesAndAMissingOneIsAnError)
{
    Start();
    auto view = std::make_unique<CTestView>("test/rules.rml");
    Rml::ElementPtr fragment = view->CreateElementFromRmlFile("test/fragment.rml");
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(fragment->GetTagName(), "div");
    EXPECT_EQ(fragment->GetParentNode(), nullptr);
    ASSERT_NE(fragment->GetElementById("fragment-dialog"), nullptr);
    view->GetElementById("modal")->AppendChild(std::move(fragment));
    EXPECT_NE(view->GetElementById("fragment-text"), nullptr);

    EXPECT_THROW(view->CreateElementFromRmlFile("test/no-such-fragment.rml"), std::runtime_error);
    EXPECT_THROW(CTestView("test/no-such-document.rml"), std::runtime_error);
}

// The default button, marked "accent", answers Return and keypad Enter, and the box leaves the
// shown views; Escape and other keys leave it open. A default past the last button is the last,
// one below 0 the first.
TEST_F(ViewBase, TheDefaultButtonAnswersReturnAndKeypadEnter)
{
    Start();
    Turn();
    struct Case
    {
        int defaultButton;
        SDL_Keycode key;
        int expectedDefault;
    };
    for (const Case& c : std::vector<Case>{{7, SDLK_RETURN, 2}, {7, SDLK_KP_ENTER, 2}, {-1, SDLK_RETURN, 0}})
    {
        SCOPED_TRACE(testing::Message() << "default " << c.defaultButton << ", key " << c.key);
        m_answers.clear();
        const CView* box = OpenBox("Error", {"one", "two", "three"}, c.defaultButton);
        Turn();
        Rml::ElementDocument* document = box->GetDocument();
        EXPECT_EQ(FrontDocument(), document);
        const std::vector<Rml::Element*> buttons = Buttons(document);
        ASSERT_EQ(buttons.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(buttons[i]->IsClassSet("accent"), i == c.expectedDefault) << i;
            EXPECT_TRUE(buttons[i]->IsClassSet("uc"));
            EXPECT_EQ(buttons[i]->GetAttribute<int>("data-i", -1), i);
        }

        PressKey(SDLK_ESCAPE);
        PressKey(SDLK_a);
        Turn();
        EXPECT_TRUE(m_answers.empty());
        EXPECT_TRUE(AppInstance->IsViewShown(box));

        PressKey(c.key);
        Turn();
        EXPECT_EQ(m_answers, std::vector<int>{c.expectedDefault});
        EXPECT_FALSE(AppInstance->IsViewShown(box));
        EXPECT_FALSE(document->IsVisible());
        const int documents = AppInstance->GetRocket()->GetContext()->GetNumDocuments();
        Turn();
        EXPECT_EQ(AppInstance->GetRocket()->GetContext()->GetNumDocuments(), documents - 1) << "the box is gone";
    }
}

// A box without a title has no "title" element; one opened over the full-screen view carries
// "max", one over another view does not.
TEST_F(ViewBase, TheBoxFollowsItsTitleAndTheScreenBehindIt)
{
    Start();
    Turn();
    const CView* titled = OpenBox("Error", {"ok"}, 0);
    EXPECT_NE(titled->GetElementById("title"), nullptr);
    EXPECT_FALSE(titled->GetDocument()->IsClassSet("max"));
    EXPECT_FALSE(titled->GetDocument()->IsClassSet("hidden"));

    AppInstance->ShowFullscreen(0);
    Turn();
    ASSERT_TRUE(AppInstance->IsFullscreenViewActive());
    const CView* untitled = OpenBox("", {"yes", "no"}, 0);
    EXPECT_EQ(untitled->GetElementById("title"), nullptr);
    EXPECT_NE(untitled->GetElementById("message"), nullptr);
    EXPECT_TRUE(untitled->GetDocument()->IsClassSet("max"));
}

// Clicks: the clicked button answers with its index, once, however many clicks reach it in one
// turn; the click's way on through the box's document after the box closed must not touch it.
TEST_F(ViewBase, AClickAnswersOnceAndTheBoxGoes)
{
    Start();
    Turn();
    CViewMessagebox::Open("", "Delete the session?", {"yes", "no"}, 0, Record());
    Turn();
    Rml::Element* no = Buttons(FrontDocument()).at(1);
    const SDL_Point centre = ElementCentre(no);
    PushClick(Window(), centre.x, centre.y);
    PushClick(Window(), centre.x, centre.y);
    Turn();
    EXPECT_EQ(m_answers, std::vector<int>{1});
    Turn(2);
    EXPECT_EQ(m_answers, std::vector<int>{1});
}

// The pointer rests where the box's default button comes up: the button is hovered as soon as
// the box is shown, without a move. Hover is worked out again three turns later, when the box's
// layout has settled.
TEST_F(ViewBase, HoverIsRefreshedWhenTheBoxIsShownAndThreeTurnsLater)
{
    Start();
    Turn();
    OpenBox("", {"ok"}, 0);
    Turn();
    const SDL_Point centre = ElementCentre(Buttons(FrontDocument()).at(0));
    PressKey(SDLK_RETURN);
    MoveTo(centre.x, centre.y);
    Turn(2);

    const CView* box = OpenBox("", {"ok"}, 0);
    Rml::Element* ok = Buttons(box->GetDocument()).at(0);
    EXPECT_TRUE(ok->IsPseudoClassSet("hover")) << "hovered at once";
    // The button moves away from the resting pointer.
    box->GetElementById("box")->SetProperty("margin-left", "600px");
    Turn(3);
    EXPECT_FALSE(ok->IsPseudoClassSet("hover")) << "hover worked out again by the third turn";
}

// Slot 0's queued previews reach its texture one a turn, oldest first, and each is given back.
TEST_F(ViewBase, QueuedPreviewsAreUploadedOneATurnOldestFirst)
{
    Settings().Vevizerors[0] = VevizerorSettings(5);
    Settings().Vevizerors[0].Name = "studio";
    Seams().MakeCompositor = IdleCompositors();
    Start();
    Turn();
    // The overview takes the slots' previews too: this test's view is to be the only taker.
    App().GetCurrentView()->Hide();
    auto view = std::make_unique<CTestView>("test/video.rml");
    view->Show();
    Turn();
    CMultiTransmitter* compositor = AppInstance->GetTransmitter(0);
    ASSERT_NE(compositor, nullptr);
    const std::vector<uint32_t> colours{0xff0000, 0x00ff00, 0x0000ff};
    std::vector<std::weak_ptr<uint8_t[]>> pictures;
    for (uint32_t colour : colours)
    {
        VideoFrame frame = SolidPreviewFrame(64, 36, colour);
        pictures.push_back(frame.Pixels);
        ASSERT_TRUE(PushPreview(*compositor, frame));
    }
    view->Uploads = true;
    for (size_t turn = 0; turn < colours.size(); ++turn)
    {
        Turn();
        EXPECT_EQ(TextureColour(0), colours[turn]) << "turn " << turn;
        EXPECT_TRUE(pictures[turn].expired()) << "the uploaded picture is given back";
        if (turn + 1 < colours.size())
        {
            EXPECT_FALSE(pictures[turn + 1].expired()) << "only one a turn";
        }
    }
    EXPECT_TRUE(Grab().IsNear(320, 180, 0x0000ff)) << "the last picture on screen";
    view->Hide();
}

// A GPU compositor puts its own texture in the slot's place: nothing is taken from the queue.
TEST_F(ViewBase, TheGpuRenderDeviceUploadsNothing)
{
    setenv("MV_CUEMU_DEVICES", "7.5:40:1500000", 1);
    Settings().RenderDevice = 1;
    Settings().Vevizerors[0] = VevizerorSettings(5);
    Settings().Vevizerors[0].Name = "studio";
    Seams().MakeCompositor = IdleCompositors();
    Start();
    ASSERT_EQ(AppInstance->GetRenderDevice(), 1) << "the emulated GPU is the render device";
    Turn();
    auto view = std::make_unique<CTestView>("test/video.rml");
    view->Show();
    view->Uploads = true;
    Turn();
    VideoFrame frame = SolidPreviewFrame(64, 36, 0xff0000);
    std::weak_ptr<uint8_t[]> picture = frame.Pixels;
    ASSERT_TRUE(PushPreview(*AppInstance->GetTransmitter(0), frame));
    frame = VideoFrame();
    Turn(2);
    EXPECT_FALSE(picture.expired()) << "still queued";
    view->Hide();
}

// A solid red source on the network, composed by the slot's compositor, shows red where a
// document shows the slot's picture.
TEST_F(ViewBase, ASourceOnTheNetworkShowsWhereTheDocumentShowsItsSlot)
{
    auto source = StartTestSource({"-n", "RED", "--width", "320", "--height", "180", "--fps", "10", "--pattern",
                                   "solid", "--color", "81,90,240"});
    const std::string name = source->WaitForLine("ready ", std::chrono::seconds(30)).substr(6);
    ASSERT_FALSE(name.empty());
    VevizerorSettings& slot = Settings().Vevizerors[0];
    slot = VevizerorSettings(5);
    slot.Name = "studio";
    slot.VevizerorResolution = 2;  // 720p10: a small picture suffices
    slot.Sources[0].SourceName = name;
    Start();
    Turn();
    auto view = std::make_unique<CTestView>("test/video.rml");
    view->Show();
    view->Uploads = true;
    // Until the first composed picture of the source arrives, the texture shows nothing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ScreenPicture shown;
    do
    {
        Turn();
        shown = Grab();
    } while (!shown.IsNear(320, 180, 0xff0000, 2) && std::chrono::steady_clock::now() < deadline);
    SaveArtefact(shown, "view-base-red-source.png");
    EXPECT_TRUE(shown.IsNear(320, 180, 0xff0000, 2));
    // Once it has been shown, the compositor makes the slot's pictures at the size the document
    // shows them (640 x 360), not at its output size (1280 x 720).
    while (TextureSize(0) != Rml::Vector2i(640, 360) && std::chrono::steady_clock::now() < deadline)
        Turn();
    EXPECT_EQ(TextureSize(0), Rml::Vector2i(640, 360));
    EXPECT_TRUE(Grab().IsNear(320, 180, 0xff0000, 2));
    view->Hide();
}

// A message of several lines shows each on a line of its own, at each size operators use: a
// report of a recording that could not start names the multiview and the source on lines below
// the sentence, not run together with it.
class MessageLines : public CAppTest, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }

    // The height the box's message takes, laid out and drawn.
    float MessageHeight(const std::string& message)
    {
        auto box = std::make_unique<CViewMessagebox>("Error", message, std::vector<std::string>{"ok"}, 0,
                                                     [](int) {});
        CViewMessagebox* shown = box.get();
        AppInstance->KeepOpenView(std::move(box));
        shown->Show();
        Turn();
        return shown->GetElementById("message")->GetClientHeight();
    }
};

TEST_P(MessageLines, EachLineOfAMessageStandsOnALineOfItsOwn)
{
    Start();
    Turn();
    const float oneLine = MessageHeight("Recording could not be started:");
    ASSERT_GT(oneLine, 0.0f);
    PressKey(SDLK_RETURN);
    Turn(2);
    const float threeLines = MessageHeight("Recording could not be started:\nStudio A\nCamera 2 (STUDIO-PC)");
    Keep("message-box-three-lines");
    EXPECT_NEAR(threeLines, 3 * oneLine, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Screens, MessageLines, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
