/*
 * Runs one application for the dialog tests on a 3840 x 2160 Xvfb display, with the dialog host
 * shown and the test's documents placed in front of the program's own assets. Get builds the
 * instance on first call through a function-local holder, and End destroys it; a gtest global
 * environment calls End at teardown. The constructor keeps an order: the display and environment
 * variables are set before SDL starts, the settings before the app, and the asset cascade before
 * the host is made. Click and Type push synthetic SDL events and handle them at once, and Turn
 * runs input, host update and one drawn frame. Shot repeats Turn after a resize before it grabs
 * the pixels.
 */
#include "DialogTestApp.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>

#include <cstdlib>
#include <filesystem>

#include "App.h"
#include "CascadingVfs.h"
#include "DialogHostView.h"
#include "FileSystemVfs.h"
#include "GuiTestContext.h"
#include "RocketRenderInterface.h"
#include "Rocket.h"
#include "SdlHelpers.h"
#include "Settings.h"
#include "TempFolder.h"
#include "VirtualFileSystem.h"
#include "XvfbDisplay.h"

namespace multiviewer
{

namespace
{

// A function-local static, so the holder exists on first use whatever the static initialisation
// order; Get and End both go through it.
std::unique_ptr<CDialogTestApp>& TheApp()
{
    static std::unique_ptr<CDialogTestApp> app;
    return app;
}

// A screen as large as the largest window the tests draw.
void UseLargeXvfbDisplay()
{
    // Started once per process, when the first instance is built, and kept until the process
    // exits. The variables are set before the app initialises SDL, so SDL uses X11 on this display
    // and a dummy audio driver. LP_NUM_THREADS is set with overwrite 0, so a value already in the
    // environment wins.
    static const std::unique_ptr<CXvfbDisplay> display = [] {
        auto started = std::make_unique<CXvfbDisplay>(3840, 2160);
        setenv("DISPLAY", started->Name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LP_NUM_THREADS", "0", 0);
        return started;
    }();
}

}  // namespace

// What lives beside the application: its folders and the asset file system with the test
// documents in front of the program's own.
struct CDialogTestApp::Parts
{
    CTempFolder settingsFolder;
    CTempFolder registry;
    CFileSystemVfs testDocuments{MV_DIALOG_TEST_DATA};
    // Holds the program's own file system while the cascade is installed; the destructor hands it
    // back.
    std::unique_ptr<CVirtualFileSystem> programAssets;
};

CDialogTestApp& CDialogTestApp::Get()
{
    // After End, the next call builds a fresh instance with new temporary folders.
    if (!TheApp())
        TheApp().reset(new CDialogTestApp());
    return *TheApp();
}

void CDialogTestApp::End()
{
    TheApp().reset();
}

CDialogTestApp::CDialogTestApp() : m_parts(std::make_unique<Parts>())
{
    UseLargeXvfbDisplay();
    KeepSoftwareGlDriverLoaded();
    // Set before CApp is created, so anything reading it during Init sees the temporary folder.
    setenv("NDI_LAYER_DIR", m_parts->registry.Path().c_str(), 1);
    m_settings = std::make_unique<CSettings>(m_parts->settingsFolder.Path());
    m_settings->FullScreen = false;
    m_settings->Window = WindowPlacement{0, 0, 1280, 720};
    m_app = std::make_unique<CApp>(*m_settings);
    m_app->Init();
    // The window's corner handle would stand in front of the host's dialogs.
    m_app->ShowResizeHandle(false);
    // The test documents are added first, so they are searched first. ExchangeInstance installs
    // the cascade and returns the previous instance, which is then appended as the fallback. The
    // raw pointer is taken before the move because assets is empty afterwards.
    auto assets = std::make_unique<CCascadingVfs>();
    assets->Add(&m_parts->testDocuments);
    CCascadingVfs* cascade = assets.get();
    m_parts->programAssets = CVirtualFileSystem::ExchangeInstance(std::move(assets));
    cascade->Add(m_parts->programAssets.get());
    m_host = std::make_unique<CDialogHostView>();
    m_host->Show();
    // One turn, so the host's first frame is laid out before a test reads any element.
    Turn();
}

CDialogTestApp::~CDialogTestApp()
{
    // The host is released before the app, and the app before the file system is restored, since
    // both may still read through the cascade.
    m_host->Hide();
    m_host.reset();
    m_app.reset();
    // The program's assets go back before the cascade that refers to them would outlive them.
    CVirtualFileSystem::SetInstance(std::move(m_parts->programAssets));
}

const std::string& CDialogTestApp::SettingsFolder() const
{
    return m_parts->settingsFolder.Path();
}

VevizerorSettings& CDialogTestApp::Slot(int slot)
{
    return m_app->GetVevizerorSettings(slot);
}

Rml::Element* CDialogTestApp::Element(const std::string& id)
{
    return m_host->GetElementById(id);
}

void CDialogTestApp::Click(Rml::Element* element)
{
    // The centre of the client box, truncated to int: left 100 with client width 51 gives x = 125.
    const int x = static_cast<int>(element->GetAbsoluteLeft() + element->GetClientWidth() / 2);
    const int y = static_cast<int>(element->GetAbsoluteTop() + element->GetClientHeight() / 2);
    // Motion comes first, so the UI has the pointer over the element before the press and release.
    // All three are queued, then handled by one ProcessSdlEvents.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.windowID = SDL_GetWindowID(m_app->GetWindow());
            event.motion.x = x;
            event.motion.y = y;
        }
        else
        {
            event.button.windowID = SDL_GetWindowID(m_app->GetWindow());
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    }
    ProcessSdlEvents();
}

void CDialogTestApp::Click(const std::string& id)
{
    Click(Element(id));
}

void CDialogTestApp::Type(const std::string& text)
{
    SDL_Event event{};
    event.text.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(m_app->GetWindow());
    // SDL_strlcpy cuts text longer than the event's fixed buffer and always terminates it.
    SDL_strlcpy(event.text.text, text.c_str(), sizeof(event.text.text));
    SDL_PushEvent(&event);
    ProcessSdlEvents();
}

void CDialogTestApp::Turn()
{
    ProcessSdlEvents();
    m_host->Update();
    CRocketRenderInterface* renderInterface = m_app->GetRocket()->GetRenderInterface();
    renderInterface->Clear();
    m_app->GetRocket()->UpdateAndRender();
    renderInterface->SwapBuffers(m_app->GetWindow());
}

ScreenPicture CDialogTestApp::Shot(const std::string& name, int width, int height)
{
    SDL_SetWindowSize(m_app->GetWindow(), width, height);
    // The window manager-less server applies the size at once; the next turns see it.
    for (int turn = 0; turn < 3; ++turn)
        Turn();
    ScreenPicture picture = GrabWindow(m_app->GetWindow());
    // The name is used as given under MV_TEST_ARTEFACTS, so it must carry its own extension.
    SavePng(std::string(MV_TEST_ARTEFACTS) + "/" + name, picture.rgba, picture.width, picture.height);
    return picture;
}

std::string CDialogTestApp::BoxMessage()
{
    Rml::Context* context = m_app->GetRocket()->GetContext();
    // Walks the documents from last to first and returns on the first visible message box found.
    // It returns "" when that box has no element with id "message".
    for (int i = context->GetNumDocuments() - 1; i >= 0; --i)
    {
        Rml::ElementDocument* document = context->GetDocument(i);
        if (!document->IsVisible() || document->GetSourceURL().find("messagebox.rml") == std::string::npos)
            continue;
        Rml::Element* message = document->GetElementById("message");
        return message ? message->GetInnerRML() : std::string();
    }
    return {};
}

void CDialogTestApp::AnswerBoxes()
{
    Rml::Context* context = m_app->GetRocket()->GetContext();
    for (int i = context->GetNumDocuments() - 1; i >= 0; --i)
    {
        Rml::ElementDocument* document = context->GetDocument(i);
        if (!document->IsVisible() || document->GetSourceURL().find("messagebox.rml") == std::string::npos)
            continue;
        Rml::ElementList buttons;
        document->GetElementsByTagName(buttons, "button");
        // A box without buttons stays open; the Turn after the loop lets the clicks take effect.
        if (!buttons.empty())
            buttons.front()->Click();
    }
    Turn();
}

void CDialogTestApp::Reset()
{
    AnswerBoxes();
    // Each id must exist in the host document, since Element's result is used without a check.
    for (const char* id : {"modal", "modal2", "modal-edit-multiviewer", "modal-edit-custom-source-name",
                           "modal-synchronized-recording"})
        Element(id)->SetClass("hidden", true);
    // Slots 0 to 5 are each replaced by VevizerorSettings(0).
    for (int slot = 0; slot < 6; ++slot)
        m_app->SetVevizeror(slot, VevizerorSettings(0));
    Turn();
}

}  // namespace multiviewer

namespace
{

// The application ends before the process does, while everything it uses still lives.
class CDialogTestAppEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { multiviewer::CDialogTestApp::End(); }
};

// Registered during static initialisation; gtest takes ownership of the environment and calls
// TearDown after all tests.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new CDialogTestAppEnvironment);

}  // namespace
