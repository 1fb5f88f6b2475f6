/*
 * Tests the RmlUi-based GUI layer on the shared GL test window. It covers the pixel ratio formula,
 * context setup, how key, text, wheel and drawable-size messages published on the global bus reach
 * the context, radio, check, switch and label behaviour, the file and system interfaces, and when
 * a new frame is needed. RocketTest builds a CRocket on the window from CGlTest with its own
 * render interface, and Load wraps markup in an rml body and shows it. Input is driven only
 * through PublishMessage, so these tests rely on CRocket being subscribed to the bus for exactly
 * its lifetime.
 */
#include "FileSystemVfs.h"
#include "FrameNeedSteps.h"
#include "GuiTestContext.h"
#include "LogLines.h"
#include "MessageDispatcher.h"
#include "Rocket.h"
#include "RocketFileInterface.h"
#include "RocketRenderInterface.h"
#include "RocketSystemInterface.h"
#include "TempFolder.h"

#include <Rml/Core.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace multiviewer;

namespace
{

// Records the events of one kind that reach an element, as "type key ctrl alt" or "type text".
class CEventLog : public Rml::EventListener
{
public:
    // Text input entries carry only the text; every other event records key identifier, ctrl and
    // alt, with -1 when no key identifier is present and 0 when a modifier is absent.
    void ProcessEvent(Rml::Event& event) override
    {
        if (event.GetType() == "textinput")
        {
            entries.push_back("textinput " + event.GetParameter<Rml::String>("text", ""));
            return;
        }
        entries.push_back(event.GetType() + " " + std::to_string(event.GetParameter<int>("key_identifier", -1)) + " " +
                          std::to_string(event.GetParameter<int>("ctrl_key", 0)) + " " +
                          std::to_string(event.GetParameter<int>("alt_key", 0)));
    }
    // Entries keep arrival order across all listened event types, so a test checks ordering as
    // well as content.
    std::vector<std::string> entries;
};

// The GUI context on the shared test window, with a render interface of the test's own (the
// GUI program is not needed to route input).
class RocketTest : public CGlTest
{
protected:
    void SetUp() override
    {
        CGlTest::SetUp();
        // An empty font list is enough here; the render interface is the fixture's own member
        // rather than one made by CRocket.
        m_rocket = std::make_unique<CRocket>(Window(), std::vector<FontFaceEntry>{}, &m_renderInterface);
    }

    // Each call adds another document to the context without closing earlier ones; Show is needed
    // so the document takes part in input and focus.
    Rml::ElementDocument* Load(const std::string& body)
    {
        Rml::ElementDocument* document =
            m_rocket->GetContext()->LoadDocumentFromMemory("<rml><head></head><body>" + body + "</body></rml>");
        document->Show();
        return document;
    }

    CRocketRenderInterface m_renderInterface{{GlTestWindowWidth, GlTestWindowHeight}};
    // Declared after m_renderInterface, so it is destroyed first and never outlives the render
    // interface it points to.
    std::unique_ptr<CRocket> m_rocket;
};

// The expected values match the smaller of width/1920 and height/1080, e.g. 2560x1080 gives
// min(1.333, 1) = 1 and 1280x1024 gives min(0.6667, 0.948) = 0.6667.
TEST(RocketPixelRatioTest, IsOneAt1080pAndFollowsTheSmallerSide)
{
    EXPECT_FLOAT_EQ(CRocket::PixelRatio(1920, 1080), 1.0f);
    EXPECT_FLOAT_EQ(CRocket::PixelRatio(3840, 2160), 2.0f);
    EXPECT_FLOAT_EQ(CRocket::PixelRatio(2560, 1080), 1.0f);
    EXPECT_NEAR(CRocket::PixelRatio(1280, 1024), 0.6667f, 0.0001f);
}

// The context is found by the name RocketGUI elsewhere in this file, and its size and ratio follow
// the window.
TEST_F(RocketTest, SetsUpTheContextForTheWindow)
{
    Rml::Context* context = m_rocket->GetContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetName(), "RocketGUI");
    EXPECT_EQ(context->GetDimensions(), Rml::Vector2i(GlTestWindowWidth, GlTestWindowHeight));
    EXPECT_FLOAT_EQ(context->GetDensityIndependentPixelRatio(),
                    CRocket::PixelRatio(GlTestWindowWidth, GlTestWindowHeight));
    EXPECT_EQ(m_rocket->GetRenderInterface(), &m_renderInterface);
    EXPECT_NE(Rml::GetSystemInterface(), nullptr);
}

TEST_F(RocketTest, KeysReachTheDocumentMappedAndEnterAlsoTypesALineFeed)
{
    Rml::ElementDocument* document = Load("<p>keys</p>");
    CEventLog log;
    for (const char* type : {"keydown", "keyup", "textinput"})
        document->AddEventListener(type, &log);

    // Return down yields a keydown plus a line-feed textinput, while its release yields only a
    // keyup.
    PublishMessage(MakeKeyMessage(SDLK_RETURN, KMOD_NONE, true));
    PublishMessage(MakeKeyMessage(SDLK_RETURN, KMOD_NONE, false));
    PublishMessage(MakeKeyMessage(SDLK_KP_ENTER, KMOD_NONE, true));
    // F12 press and release leave no entry at all, so they never reach the document.
    PublishMessage(MakeKeyMessage(SDLK_F12, KMOD_NONE, true));
    PublishMessage(MakeKeyMessage(SDLK_F12, KMOD_NONE, false));
    // KMOD_MODE is expected to arrive as both ctrl and alt set.
    PublishMessage(MakeKeyMessage(SDLK_F11, KMOD_MODE, true));
    // Multi-byte UTF-8 text is expected to pass through unchanged as one textinput entry.
    PublishMessage(MakeTextInputMessage("\xc3\xa9t\xc3\xa9"));

    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"keydown 72 0 0", "textinput \n", "keyup 72 0 0", "keydown 61 0 0",
                                        "textinput \n", "keydown 117 1 1", "textinput \xc3\xa9t\xc3\xa9"}));
    // The listener is a local, so it is removed before the document, which outlives this test
    // body, could call it.
    for (const char* type : {"keydown", "keyup", "textinput"})
        document->RemoveEventListener(type, &log);
}

TEST_F(RocketTest, WheelStepsScrollBothWays)
{
    Rml::ElementDocument* document =
        Load(R"(<div id="pane" style="position: absolute; left: 0; top: 0; width: 100px; height: 100px; )"
             R"(overflow: auto;"><div style="width: 400px; height: 400px;"/></div>)");
    Rml::Element* pane = document->GetElementById("pane");
    // The pointer is first placed inside the 100px pane so the following wheel steps scroll that
    // pane.
    PublishMessage(MakeMouseMoveMessage({0, 0, 0, 0}, {50, 50, 0, 0}, 0));
    PublishMessage(MakeMouseMoveMessage({0, 0, 1, 0}, {50, 50, 1, 0}, 0));  // one step down
    EXPECT_GT(pane->GetScrollTop(), 0.0f);
    // A vertical step must leave the horizontal offset untouched.
    EXPECT_EQ(pane->GetScrollLeft(), 0.0f);
    PublishMessage(MakeMouseMoveMessage({0, 0, 0, 1}, {50, 50, 1, 1}, 0));  // one step right
    EXPECT_GT(pane->GetScrollLeft(), 0.0f);
}

TEST_F(RocketTest, ADrawableSizeChangeResizesTheGuiAndAZeroSizeIsIgnored)
{
    // 3840x2160 gives a pixel ratio of 2, matching PixelRatio above, and the GL viewport is
    // expected to cover the whole drawable.
    PublishMessage(MakeDrawableSizeMessage(3840, 2160));
    EXPECT_EQ(m_rocket->GetContext()->GetDimensions(), Rml::Vector2i(3840, 2160));
    EXPECT_FLOAT_EQ(m_rocket->GetContext()->GetDensityIndependentPixelRatio(), 2.0f);
    EXPECT_EQ(m_renderInterface.GetResolutionClass(), 3);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 3840, 2160}));

    // A minimised window reports no area.
    PublishMessage(MakeDrawableSizeMessage(0, 0));
    // The zero size is dropped, so the dimensions and ratio keep their previous values instead of
    // collapsing to 0.
    EXPECT_EQ(m_rocket->GetContext()->GetDimensions(), Rml::Vector2i(3840, 2160));
    EXPECT_FLOAT_EQ(m_rocket->GetContext()->GetDensityIndependentPixelRatio(), 2.0f);
}

TEST_F(RocketTest, LeavesTheBusWhenItGoes)
{
    // Destroying CRocket must unsubscribe its handlers; the two messages below then reach nothing
    // of it.
    m_rocket.reset();
    // Under the address sanitizer a handler still subscribed would touch freed memory here.
    PublishMessage(MakeKeyMessage(SDLK_a, 0, true));
    PublishMessage(MakeDrawableSizeMessage(800, 600));
    m_rocket = std::make_unique<CRocket>(Window(), std::vector<FontFaceEntry>{}, &m_renderInterface);
    // A fresh CRocket registers a context under the same name again after the earlier one was
    // destroyed.
    EXPECT_NE(Rml::GetContext("RocketGUI"), nullptr);
}

TEST_F(RocketTest, RadiosAreExclusivePerNameWithinTheirDocument)
{
    // a3 sits inside a div yet still belongs to group a; u1 and u2 have no name.
    const std::string form = R"(<radio id="a1" name="a"/><radio id="a2" name="a" class="on"/>
        <div><radio id="a3" name="a"/></div><radio id="b1" name="b" class="on"/>
        <radio id="u1"/><radio id="u2" class="on"/>)";
    Rml::ElementDocument* first = Load(form);
    // A second identical document shows that a name group does not span documents.
    Rml::ElementDocument* second = Load(form);
    const auto on = [](Rml::ElementDocument* document, const char* id) {
        return document->GetElementById(id)->IsClassSet("on");
    };

    first->GetElementById("a3")->Click();
    EXPECT_FALSE(on(first, "a1"));
    EXPECT_FALSE(on(first, "a2"));
    EXPECT_TRUE(on(first, "a3"));
    EXPECT_TRUE(on(first, "b1"));
    EXPECT_TRUE(on(second, "a2")) << "another document's group is its own";

    // A radio that is on stays on; radios without a name form no group.
    first->GetElementById("a3")->Click();
    EXPECT_TRUE(on(first, "a3"));
    // Turning on a nameless radio leaves every other radio as it was.
    first->GetElementById("u1")->Click();
    EXPECT_TRUE(on(first, "u1"));
    EXPECT_TRUE(on(first, "u2"));
    EXPECT_TRUE(on(first, "a3"));
}

TEST_F(RocketTest, ChecksAndSwitchesToggleOncePerClickEvenOnTheirImage)
{
    Rml::ElementDocument* document = Load(R"(<check id="c"/><switch id="s" class="on"/>)");
    Rml::Element* check = document->GetElementById("c");
    Rml::Element* toggle = document->GetElementById("s");
    // Each check and switch gets exactly one img child, with an svg chosen per control type.
    ASSERT_EQ(check->GetNumChildren(), 1);
    EXPECT_EQ(check->GetFirstChild()->GetTagName(), "img");
    EXPECT_EQ(check->GetFirstChild()->GetAttribute<Rml::String>("src", ""), "/gui/img/circle-checkradio.svg");
    EXPECT_EQ(toggle->GetFirstChild()->GetAttribute<Rml::String>("src", ""), "/gui/img/circle-switch.svg");

    // The click on the image bubbles to the check, yet the class flips only once, ending on rather
    // than back to off.
    check->GetFirstChild()->Click();
    EXPECT_TRUE(check->IsClassSet("on"));
    check->Click();
    EXPECT_FALSE(check->IsClassSet("on"));
    toggle->GetFirstChild()->Click();
    EXPECT_FALSE(toggle->IsClassSet("on"));
}

TEST_F(RocketTest, ALabelForwardsItsClickToItsOneControl)
{
    // Label one names a missing id and holds one switch, label two holds two checks, and label
    // named points at the text field and holds one check.
    Rml::ElementDocument* document = Load(R"(<div id="outer">
        <label id="one" for="nothing"><span id="text1">Loop</span><switch id="s"/></label>
        <label id="two"><span id="text2">Both</span><check id="c1"/><check id="c2"/></label>
        <label id="named" for="field"><span id="text3">Name</span><check id="c3"/></label>
        <input id="field" type="text"/></div>)");
    CEventLog clicks;
    document->GetElementById("outer")->AddEventListener("click", &clicks);

    document->GetElementById("text1")->Click();
    EXPECT_TRUE(document->GetElementById("s")->IsClassSet("on"));
    // The label forwards the click to the switch, but outer still records only one click event.
    EXPECT_EQ(clicks.entries.size(), 1u) << "the label's ancestors see one click";

    // A click on the control itself is the control's own.
    document->GetElementById("s")->GetFirstChild()->Click();
    EXPECT_FALSE(document->GetElementById("s")->IsClassSet("on"));

    // A label with two controls forwards the click to neither of them.
    document->GetElementById("text2")->Click();
    EXPECT_FALSE(document->GetElementById("c1")->IsClassSet("on"));
    EXPECT_FALSE(document->GetElementById("c2")->IsClassSet("on"));

    // With for naming the field, the inner check is still toggled, and focus moves to the field.
    document->GetElementById("text3")->Click();
    EXPECT_TRUE(document->GetElementById("c3")->IsClassSet("on"));
    EXPECT_EQ(m_rocket->GetContext()->GetFocusElement(), document->GetElementById("field"));
    document->GetElementById("outer")->RemoveEventListener("click", &clicks);
}

TEST(RocketFileInterfaceTest, ReadsThroughTheVirtualFileSystem)
{
    CTempFolder folder;
    folder.Write("gui/doc.rml", "0123456789");
    // The global file system is swapped for one rooted at the temp folder and put back at the end
    // of the test.
    auto previous = CVirtualFileSystem::ExchangeInstance(std::make_unique<CFileSystemVfs>(folder.Path() + "/"));
    CRocketFileInterface files;
    // A missing file yields handle 0.
    EXPECT_EQ(files.Open("gui/missing.rml"), 0u);
    const Rml::FileHandle file = files.Open("gui/doc.rml");
    ASSERT_NE(file, 0u);
    EXPECT_EQ(files.Length(file), 10u);
    char buffer[16] = {};
    // Seeking -4 from the end of 10 bytes lands at 6, so a 16-byte read returns only the 4
    // remaining bytes.
    EXPECT_TRUE(files.Seek(file, -4, SEEK_END));
    EXPECT_EQ(files.Tell(file), 6u);
    EXPECT_EQ(files.Read(buffer, sizeof buffer, file), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // SEEK_SET 2 then SEEK_CUR 1 gives 3, so reading 2 bytes returns "34" and leaves the position
    // at 5.
    EXPECT_TRUE(files.Seek(file, 2, SEEK_SET));
    EXPECT_TRUE(files.Seek(file, 1, SEEK_CUR));
    EXPECT_EQ(files.Read(buffer, 2, file), 2u);
    EXPECT_EQ(std::string(buffer, 2), "34");
    // Origin 3 is none of SEEK_SET, SEEK_CUR or SEEK_END, so the seek fails and the position stays
    // at 5.
    EXPECT_FALSE(files.Seek(file, 0, 3));
    EXPECT_EQ(files.Tell(file), 5u);
    std::string whole;
    EXPECT_TRUE(files.LoadFile("gui/doc.rml", whole));
    EXPECT_EQ(whole, "0123456789");
    files.Close(file);
    // Closing handle 0 is expected to be harmless.
    files.Close(0);
    CVirtualFileSystem::ExchangeInstance(std::move(previous));
}

TEST(RocketSystemInterfaceTest, LogsAtTheLevelOfEachMessageType)
{
    CRocketSystemInterface system;
    CLogLines log;
    // LT_ALWAYS is logged at INFO level; each other known type logs at its own level.
    EXPECT_TRUE(system.LogMessage(Rml::Log::LT_ALWAYS, "always"));
    EXPECT_TRUE(system.LogMessage(Rml::Log::LT_ERROR, "error"));
    EXPECT_TRUE(system.LogMessage(Rml::Log::LT_WARNING, "warning"));
    EXPECT_TRUE(system.LogMessage(Rml::Log::LT_INFO, "info"));
    EXPECT_TRUE(system.LogMessage(Rml::Log::LT_DEBUG, "debug"));
    // A type value outside the known ones returns false and logs no line.
    EXPECT_FALSE(system.LogMessage(static_cast<Rml::Log::Type>(6), "unknown"));
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"INFO always", "ERROR error", "WARNING warning", "INFO info", "DEBUG debug"}));
    // LT_ASSERT ends the process, which the death test checks in a child process.
    EXPECT_DEATH(system.LogMessage(Rml::Log::LT_ASSERT, "assertion"), "");
}

// The program draws and swaps only when this says so: an idle window stays as it was.
TEST_F(RocketTest, AFrameIsNeededOnlyAfterADocumentOrATextureChanged)
{
    Rml::ElementDocument* document = Load("<div id='box' style='width: 20px; height: 20px; background-color: #ff0000'/>"
                                          "<img src='video://4' style='width: 16px; height: 9px'/>"
                                          "<span id='timer'>00:00:00</span>");
    Rml::Element* timer = document->GetElementById("timer");
    const uint8_t bgra[4] = {0, 0, 255, 255};
    // Each step gives a name, an action and whether a frame must be needed afterwards. Repeating
    // an identical crop, reset or caption is expected to need none, while the same words as markup
    // and then back as plain text each count as a change.
    const FrameNeedStep steps[] = {
        {"nothing", [] {}, false},
        {"a video frame", [&] { m_renderInterface.UploadVideoFrame(4, bgra, 1, 1); }, true},
        {"a crop", [&] { m_renderInterface.SetVideoTextureMatrix(4, Rml::Matrix4f::FromScale(0.5f, 1, 1)); }, true},
        {"the same crop", [&] { m_renderInterface.SetVideoTextureMatrix(4, Rml::Matrix4f::FromScale(0.5f, 1, 1)); },
         false},
        {"another crop", [&] { m_renderInterface.SetVideoTextureMatrix(4, Rml::Matrix4f::FromScale(0.25f, 1, 1)); },
         true},
        {"no crop", [&] { m_renderInterface.ResetVideoTextureMatrix(4); }, true},
        {"no crop again", [&] { m_renderInterface.ResetVideoTextureMatrix(4); }, false},
        {"a style", [&] { document->GetElementById("box")->SetProperty("background-color", "#00ff00"); }, true},
        {"a caption", [&] { timer->SetInnerRML("00:00:01"); }, true},
        {"the same caption", [&] { timer->SetInnerRML("00:00:01"); }, false},
        {"the same words as markup", [&] { timer->SetInnerRML("<b>00:00:01</b>"); }, true},
        {"the caption again", [&] { timer->SetInnerRML("00:00:01"); }, true},
        {"a new window size", [&] { m_rocket->Resize(GlTestWindowWidth, GlTestWindowHeight); }, true},
        {"nothing again", [] {}, false},
    };
    // The first check is true because nothing has been drawn yet, and rendering once makes the
    // steps start from a drawn state.
    EXPECT_TRUE(m_rocket->UpdateAndCheckChanged());  // nothing drawn yet
    m_rocket->Render();
    // The check and render calls are passed as lambdas so the helper can run each step against
    // this CRocket.
    ExpectFramesOnlyAfterChanges(
        steps, [&] { return m_rocket->UpdateAndCheckChanged(); }, [&] { m_rocket->Render(); });
}

}  // namespace
