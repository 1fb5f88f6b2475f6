#pragma once

// The application in its own window on a private X server, for tests of the views.
//
// Each test case runs in a process of its own (CTest starts one per case), and a process holds
// one application (the shader manager and the GUI library are per process). The X screen is
// 1920x1080 with a window manager (openbox), so the window can be maximised and restored; the
// window starts restored over the whole screen unless the test places it elsewhere.
//
//   class MyViewTest : public CAppTest {};
//
//   TEST_F(MyViewTest, ClosingAsksFirst)
//   {
//       Settings().Vevizerors[0].Name = "studio";   // before Start: settings ...
//       Seams().Displays = {{0, "Screen A"}};        // ... and replaceable parts (AppSeams)
//       Seams().MakeCompositor = IdleCompositors();  // compositors fed by the test (TestCompositors.h)
//       Start();                                     // CApp::Init: window, views, compositors
//       Turn();                                      // one frame-loop turn: the overview is in front
//       ClickOn("btn-close");                        // queued; the next turn delivers it
//       Turn();
//       EXPECT_TRUE(Find("message") != nullptr);     // elements of the documents on screen
//       ScreenPicture shown = Grab();                // what the window shows after the last turn
//       SaveArtefact(shown, "my-view-closing.png");  // build/<tree>/test-artefacts/
//   }
//
// TearDown ends the run as the program does; a test that reads what the end leaves behind ends
// it itself with RunToEnd once it asked to quit (QuitRequested).
//
// Input (SdlInput.h has the lower-level forms): ClickOn, Type, PressKey (Return, Escape...),
// HoldShift, WarpPointer (the system's pointer, read by window moves and resizes), MoveTo.
// Scale: set MV_DESKTOP_SCALE before Start (ScopedDesktopScale). Test documents: put them in a
// folder of the test program and name it in Seams().ExtraAssetFolder; the views load them by
// path like the program's own. NDI sources: StartTestSource runs ndi-testsrc in the process's
// registry folder, which the application's source discovery watches.
// Tests of other screen sizes (4K screenshots) override ScreenSize.

#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "ScreenGrab.h"
#include "Settings.h"
#include "TempFolder.h"

namespace Rml
{
class Element;
}

namespace ndi_test
{
class ToolProcess;
}

namespace multiviewer
{

class CAppTest : public ::testing::Test
{
protected:
    CAppTest();
    ~CAppTest() override;

    void SetUp() override;
    // Ends the application as the program does: shut-down, window closed.
    void TearDown() override;
    virtual SDL_Point ScreenSize() const { return {1920, 1080}; }

    CSettings& Settings() { return m_settings; }
    AppSeams& Seams() { return m_seams; }
    // CApp::Init with the settings and seams as they are now. Throws, failing the test, when the
    // window manager does not show the window (WindowWatchdog.h).
    void Start();
    // Turns of the frame loop; each ends with the picture on screen.
    void Turn(int count = 1);
    // Turns until the condition holds; false after a minute, which only a fault takes.
    bool TurnUntil(const std::function<bool()>& condition);
    // The program's run from here to its end: turns until something asked to quit (the title
    // bar's close, a quit event), then the shut-down. The test reads what is left after it.
    void RunToEnd();
    CApp& App() { return *m_app; }
    SDL_Window* Window() const;

    // What the window shows: the picture of the last turn.
    ScreenPicture Grab() const;
    // A PNG under test-artefacts in the build folder.
    static void SaveArtefact(const ScreenPicture& picture, const std::string& name);
    // Grabs the window and keeps it as an artefact named after the screen size too
    // ("name-1920x1080.png"), for pictures taken at several sizes; the grabbed picture.
    ScreenPicture Keep(const std::string& name) const;

    // The visible element with the id in the shown documents, the front one first; null when none
    // has it.
    Rml::Element* Find(const std::string& id) const;
    // Queued input, delivered by the next turn.
    void ClickOn(const std::string& id, Uint8 button = SDL_BUTTON_LEFT);
    void ClickOn(Rml::Element* element, Uint8 button = SDL_BUTTON_LEFT);
    void MoveTo(int x, int y);
    void Type(const std::string& utf8);
    void PressKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE);

    // An ndi-testsrc process publishing in this process's registry folder, as its arguments say
    // ("-n", "CAM 1", "--pattern", "solid", ...); ended with the returned object.
    static std::unique_ptr<ndi_test::ToolProcess> StartTestSource(const std::vector<std::string>& arguments);

private:
    CTempFolder m_folder;
    CSettings m_settings;
    AppSeams m_seams;
    std::unique_ptr<CApp> m_app;
    bool m_ended = false;  // the run and its shut-down are over
};

// The screens an operator uses, for tests that take pictures at each size (a TEST_P whose
// fixture returns GetParam() as ScreenSize), and the name of each case: its size, "1920x1080".
inline constexpr SDL_Point kOperatorScreens[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
std::string ScreenSizeName(const ::testing::TestParamInfo<SDL_Point>& info);

// MV_DESKTOP_SCALE for the scope, the desktop scale the application reads at start.
class ScopedDesktopScale
{
public:
    explicit ScopedDesktopScale(const std::string& scale);
    ~ScopedDesktopScale();
    ScopedDesktopScale(const ScopedDesktopScale&) = delete;
    ScopedDesktopScale& operator=(const ScopedDesktopScale&) = delete;
};

}  // namespace multiviewer
