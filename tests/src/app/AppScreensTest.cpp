// The application's screens in its own window on a private X server: what each turn of the frame
// loop puts on screen, and how the screen in front changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <Rml/Event.h>

#include "App.h"
#include "GuiTestContext.h"
#include "LogLines.h"
#include "Rocket.h"
#include "ScreenGrab.h"
#include "SdlHelpers.h"
#include "Settings.h"
#include "TempFolder.h"
#include "View.h"

namespace multiviewer
{
namespace
{

constexpr int kWidth = 960;
constexpr int kHeight = 540;

// Leftmost and rightmost column of light (text) pixels in the rows [top, bottom) and the columns
// left of right (all when negative), if any.
std::optional<std::pair<int, int>> TextColumns(const ScreenPicture& picture, int top, int bottom, int right = -1)
{
    std::optional<std::pair<int, int>> columns;
    for (int y = top; y < bottom; ++y)
    {
        for (int x = 0; x < (right < 0 ? picture.width : right); ++x)
        {
            const uint8_t* pixel = picture.At(x, y);
            if (pixel[0] < 150 || pixel[1] < 150 || pixel[2] < 150)
                continue;
            if (!columns)
                columns = std::pair{x, x};
            columns->first = std::min(columns->first, x);
            columns->second = std::max(columns->second, x);
        }
    }
    return columns;
}

// The rows of the centred sentence of a whole-window screen.
std::optional<std::pair<int, int>> CentreSentence(const ScreenPicture& picture)
{
    return TextColumns(picture, kHeight / 2 - 20, kHeight / 2 + 20);
}

// Whether the resize handle's grip stands in the window's lower right corner: pixels there that
// are not the page's background.
bool CornerHasGrip(const ScreenPicture& picture)
{
    for (int y = kHeight - 12; y < kHeight; ++y)
    {
        for (int x = kWidth - 12; x < kWidth; ++x)
        {
            if (!picture.IsNear(x, y, 0x15171a, 8))
                return true;
        }
    }
    return false;
}

// The light text of the overview's tool bar below the title bar (36 pixels at a desktop scale of
// 1): the heading and the reset button on the left half, where the full-screen view's tool bar at
// the top right never reaches.
std::optional<std::pair<int, int>> OverviewToolbar(const ScreenPicture& picture)
{
    return TextColumns(picture, 37, 72, kWidth / 2);
}

void SaveArtefact(const ScreenPicture& picture, const std::string& name)
{
    SavePng(std::string(MV_TEST_ARTEFACTS) + "/" + name, picture.rgba, picture.width, picture.height);
}

// A test's own settings folder and NDI registry; the window at the top left corner of the screen,
// not maximised, so the resize handle is shown.
class AppScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseXvfbDisplay();
        KeepSoftwareGlDriverLoaded();
        setenv("NDI_LAYER_DIR", Registry().Path().c_str(), 1);
        m_settings.FullScreen = false;
        m_settings.Window = WindowPlacement{0, 0, kWidth, kHeight};
    }

    // Source discovery lives for the whole process, and so does the folder it watches.
    static const CTempFolder& Registry()
    {
        static const CTempFolder registry;
        return registry;
    }

    CTempFolder m_folder;
    CSettings m_settings{m_folder.Path()};
};

// Each turn draws the screen in front; a screen asked for comes to the front at the start of the
// next turn, and the one it replaces is hidden. The session manager stands over the screen in
// front without replacing it. The shown screens advance the recordings of the live records once
// a turn: a recorder that never started is given up in the first turn, not before. One scripted
// step per turn, each looking at the picture the previous turn left on screen.
TEST_F(AppScreens, EachTurnSwitchesUpdatesAndDrawsTheScreens)
{
    m_settings.Vevizerors[0].Name = "studio";
    m_settings.Vevizerors[0].Sources = {SourceSettings("CAM 1")};
    SourceRecording& recording = *m_settings.Vevizerors[0].Sources[0].Recording;
    recording.State = RecordingState::Launched;
    recording.StartTimeMs = 0;
    CLogLines log;
    const auto givenUpLines = [&] {
        int lines = 0;
        for (const std::string& line : log.Lines())
            lines += line == "ERROR Recording could not be started:\nstudio\nCAM 1";
        return lines;
    };

    std::vector<std::function<void(const ScreenPicture&)>> steps;
    ScreenPicture overview;
    CView* overviewView = nullptr;
    steps.push_back([&](const ScreenPicture&) {
        EXPECT_EQ(AppInstance->GetCurrentView(), nullptr);
        EXPECT_EQ(recording.State, RecordingState::Launched);
    });
    steps.push_back([&](const ScreenPicture&) {
        EXPECT_EQ(recording.State, RecordingState::Idle);
        EXPECT_EQ(givenUpLines(), 1);
        // The full-screen view reports the failure in an error box over the screen in front.
        Rml::Element* box = nullptr;
        Rml::Context* context = AppInstance->GetRocket()->GetContext();
        for (int i = 0; i < context->GetNumDocuments() && !box; ++i)
        {
            Rml::Element* title = context->GetDocument(i)->GetElementById("title");
            if (context->GetDocument(i)->IsVisible() && title && title->GetInnerRML() == "Error")
                box = context->GetDocument(i);
        }
        ASSERT_NE(box, nullptr) << "no error box";
        Rml::Element* buttons = box->GetElementById("buttons");
        ASSERT_EQ(buttons->GetNumChildren(), 1);
        EXPECT_EQ(buttons->GetChild(0)->GetInnerRML(), "ok");
        buttons->GetChild(0)->DispatchEvent(Rml::EventId::Click, Rml::Dictionary());
    });
    steps.push_back([&](const ScreenPicture& shown) {
        overview = shown;
        overviewView = AppInstance->GetCurrentView();
        ASSERT_NE(overviewView, nullptr);
        SaveArtefact(shown, "app-overview.png");
        EXPECT_TRUE(shown.IsNear(5, 200, 0x15171a)) << "page background";
        EXPECT_TRUE(shown.IsNear(5, 5, 0x1f2226)) << "title bar strip";
        EXPECT_TRUE(CornerHasGrip(shown)) << "resize handle corner";
        ASSERT_TRUE(OverviewToolbar(shown).has_value()) << "no overview tool bar";

        AppInstance->ShowFullscreen(0);
        EXPECT_FALSE(AppInstance->IsFullscreenViewActive()) << "switched before the next turn";
    });
    steps.push_back([&](const ScreenPicture& shown) {
        SaveArtefact(shown, "app-fullscreen.png");
        EXPECT_TRUE(AppInstance->IsFullscreenViewActive());
        EXPECT_FALSE(overviewView->GetDocument()->IsVisible()) << "the screen it replaced still shown";
        // An empty slot full screen: no picture, no cells, no sentence in the middle.
        EXPECT_TRUE(shown.IsNear(100, 200, 0x000000)) << "the slot's picture area";
        EXPECT_FALSE(CentreSentence(shown).has_value());
        EXPECT_FALSE(OverviewToolbar(shown).has_value()) << "the overview still drawn";
        AppInstance->ShowOverview();
    });
    steps.push_back([&](const ScreenPicture& shown) {
        EXPECT_EQ(AppInstance->GetCurrentView(), overviewView);
        EXPECT_EQ(shown.rgba, overview.rgba) << "the overview back as it was";
        AppInstance->ShowSessionManager(true);
    });
    steps.push_back([&](const ScreenPicture& shown) {
        SaveArtefact(shown, "app-session-manager.png");
        // The dialog over the overview: the page behind it dimmed, its panel in the middle.
        const auto brightness = [](const ScreenPicture& picture, int x, int y) {
            const uint8_t* pixel = picture.At(x, y);
            return pixel[0] + pixel[1] + pixel[2];
        };
        EXPECT_LT(brightness(shown, 5, 200), brightness(overview, 5, 200)) << "page behind not dimmed";
        EXPECT_GT(brightness(shown, kWidth / 2, kHeight / 2), brightness(shown, 5, 200)) << "no dialog";
        EXPECT_FALSE(AppInstance->IsFullscreenViewActive());
        QuitRequested = true;
    });

    size_t turn = 0;
    AppSeams seams;
    seams.OnTurn = [&] {
        const ScreenPicture shown = GrabWindow(AppInstance->GetWindow());
        if (turn == steps.size() || shown.width != kWidth || shown.height != kHeight)
        {
            ADD_FAILURE() << "turn " << turn + 1 << ": window of " << shown.width << "x" << shown.height;
            QuitRequested = true;
            return;
        }
        steps[turn++](shown);
    };
    CApp app(m_settings, seams);
    app.Init();
    QuitRequested = false;
    app.Run(false);
    EXPECT_EQ(turn, steps.size());
    EXPECT_EQ(app.GetWindow(), nullptr);
}

}  // namespace
}  // namespace multiviewer
