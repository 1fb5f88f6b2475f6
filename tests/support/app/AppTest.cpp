#include "AppTest.h"

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "GuiTestContext.h"
#include "NdiTestSupport.h"
#include "Rocket.h"
#include "SdlHelpers.h"
#include "SdlInput.h"
#include "WindowManager.h"
#include "WindowWatchdog.h"

namespace multiviewer
{

namespace
{

// Source discovery lives for the whole process, and so does the registry folder it watches.
const CTempFolder& ProcessRegistry()
{
    static const CTempFolder registry;
    return registry;
}

}  // namespace

CAppTest::CAppTest() : m_settings(m_folder.Path()) {}

CAppTest::~CAppTest() = default;

void CAppTest::SetUp()
{
    const SDL_Point screen = ScreenSize();
    UseXvfbDisplay(screen.x, screen.y);
    UseWindowManager();
    // The application closes its window at the end; the GL driver must stay for the leak check.
    KeepSoftwareGlDriverLoaded();
    setenv("NDI_LAYER_DIR", ProcessRegistry().Path().c_str(), 1);
    m_settings.FullScreen = false;
    m_settings.Window = WindowPlacement{0, 0, screen.x, screen.y};
}

void CAppTest::TearDown()
{
    if (!m_app)
        return;
    QuitRequested = true;
    if (!m_ended)
        m_app->Run(false);
    m_app.reset();
    QuitRequested = false;
}

void CAppTest::Start()
{
    if (m_app)
        throw std::logic_error("one application per test");
    QuitRequested = false;
    m_app = std::make_unique<CApp>(m_settings, m_seams);
    ShowWindowWatched(XvfbDisplayName(), [this] { m_app->Init(); });
}

void CAppTest::Turn(int count)
{
    for (int i = 0; i < count; ++i)
        m_app->RunTurn();
}

bool CAppTest::TurnUntil(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        Turn();
    }
    return true;
}

void CAppTest::RunToEnd()
{
    m_app->Run(false);
    m_ended = true;
}

SDL_Window* CAppTest::Window() const
{
    return m_app->GetWindow();
}

ScreenPicture CAppTest::Grab() const
{
    return GrabWindow(Window());
}

void CAppTest::SaveArtefact(const ScreenPicture& picture, const std::string& name)
{
    const char* binaryDir = std::getenv("MV_TEST_BINARY_DIR");
    SavePng(std::string(binaryDir ? binaryDir : ".") + "/test-artefacts/" + name, picture.rgba, picture.width,
            picture.height);
}

ScreenPicture CAppTest::Keep(const std::string& name) const
{
    ScreenPicture picture = Grab();
    const SDL_Point size = ScreenSize();
    SaveArtefact(picture, name + "-" + std::to_string(size.x) + "x" + std::to_string(size.y) + ".png");
    return picture;
}

Rml::Element* CAppTest::Find(const std::string& id) const
{
    Rml::Context* context = m_app->GetRocket()->GetContext();
    // Documents are kept back to front. A document's page may be invisible while the element
    // is not (the resize handle's grip): the element's own visibility decides.
    for (int i = context->GetNumDocuments() - 1; i >= 0; --i)
    {
        Rml::Element* element = context->GetDocument(i)->GetElementById(id);
        if (element && element->IsVisible())
            return element;
    }
    return nullptr;
}

void CAppTest::ClickOn(const std::string& id, Uint8 button)
{
    Rml::Element* element = Find(id);
    ASSERT_NE(element, nullptr) << "no shown element \"" << id << "\"";
    ClickOn(element, button);
}

void CAppTest::ClickOn(Rml::Element* element, Uint8 button)
{
    PushClickOn(Window(), element, button);
}

void CAppTest::MoveTo(int x, int y)
{
    // A pointer reports a stream of moves, and the event pump drops the first one after the
    // window changed its size (X reports a stale position then): two moves, as a hand makes.
    PushMouseMove(Window(), x, y);
    PushMouseMove(Window(), x, y);
}

void CAppTest::Type(const std::string& utf8)
{
    PushText(Window(), utf8);
}

void CAppTest::PressKey(SDL_Keycode key, Uint16 modifiers)
{
    PushKey(Window(), key, modifiers);
}

std::unique_ptr<ndi_test::ToolProcess> CAppTest::StartTestSource(const std::vector<std::string>& arguments)
{
    setenv("NDI_LAYER_DIR", ProcessRegistry().Path().c_str(), 1);
    return std::make_unique<ndi_test::ToolProcess>("ndi-testsrc", arguments);
}

std::string ScreenSizeName(const ::testing::TestParamInfo<SDL_Point>& info)
{
    return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
}

ScopedDesktopScale::ScopedDesktopScale(const std::string& scale)
{
    setenv("MV_DESKTOP_SCALE", scale.c_str(), 1);
}

ScopedDesktopScale::~ScopedDesktopScale()
{
    unsetenv("MV_DESKTOP_SCALE");
}

}  // namespace multiviewer
