// The window's own frame, as a user works it with the pointer: the title bar moves the window,
// follows the focus and closes the program.
#include <gtest/gtest.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AppTest.h"
#include "Rocket.h"
#include "SdlHelpers.h"
#include "SdlInput.h"
#include "ViewMessagebox.h"

namespace multiviewer
{
namespace
{

// At the desktop scale of 1.5 and a 1920x1080 window the title bar's buttons stand where their
// layout puts them; in a smaller window they are scaled up about the bar's right end, so a press
// aimed at a button's laid-out middle lands on one of the buttons all the same.
class WindowFrame : public CAppTest
{
protected:
    // Past the distance a press travels before the GUI takes it for a drag, at every window size
    // these tests use.
    static constexpr int kFirstStep = 12;

    ScopedDesktopScale m_scale{"1.5"};

    SDL_Point WindowPosition() const
    {
        SDL_Point position{};
        SDL_GetWindowPosition(Window(), &position.x, &position.y);
        return position;
    }

    SDL_Point WindowSize() const
    {
        SDL_Point size{};
        SDL_GetWindowSize(Window(), &size.x, &size.y);
        return size;
    }

    // A press at a point of the window, a first step of the pointer to the right, the pointer
    // taken to a point of the screen, the release there: as a hand drags. The GUI starts a drag
    // of an element at the first move that goes far enough from the press, so where that step
    // ends is where the resize handle measures the pointer's travel from.
    void Drag(SDL_Point pressAt, SDL_Point releaseOnScreen, Uint8 button = SDL_BUTTON_LEFT)
    {
        const SDL_Point window = WindowPosition();
        WarpPointer(window.x + pressAt.x, window.y + pressAt.y);
        PushMouseButton(Window(), pressAt.x, pressAt.y, button, true);
        Turn();
        WarpPointer(window.x + pressAt.x + kFirstStep, window.y + pressAt.y);
        MoveTo(pressAt.x + kFirstStep, pressAt.y);
        Turn();
        WarpPointer(releaseOnScreen.x, releaseOnScreen.y);
        MoveTo(releaseOnScreen.x - window.x, releaseOnScreen.y - window.y);
        Turn();
        PushMouseButton(Window(), releaseOnScreen.x - window.x, releaseOnScreen.y - window.y, button, false);
        Turn();
    }

    // A point of the window where the GUI's own hit test finds the element itself under the
    // pointer (not a child of it). The buttons are drawn scaled about the bar's right end, so
    // their laid-out boxes are not where they show; the bar is probed from its right end.
    SDL_Point DrawnPointOf(Rml::Element* element)
    {
        CRocket& gui = *App().GetRocket();
        const SDL_Point size = WindowSize();
        for (int y = 0; y < size.y / 4; y += 2)
        {
            for (int x = size.x - 1; x >= 0; x -= 2)
            {
                gui.ProcessMouseMove(x, y);
                if (gui.GetContext()->GetHoverElement() == element)
                {
                    gui.ProcessMouseMove(-1, -1);
                    return {x, y};
                }
            }
        }
        ADD_FAILURE() << "no point of the window shows #" << element->GetId();
        return {-1, -1};
    }

    // The image the maximise button shows.
    std::string MaximizeImage() const
    {
        return Find("btn-maximize")->GetFirstChild()->GetAttribute<std::string>("src", "");
    }

};

// A left drag on the bar's background moves the window by the pointer's travel, also when the
// pointer leaves the window on the way; a press on a button, on a button's image, or with the
// right button moves nothing.
TEST_F(WindowFrame, DraggingTheBarsBackgroundMovesTheWindow)
{
    Settings().Window = WindowPlacement{200, 150, 200 + 800, 150 + 450};
    Start();
    ASSERT_TRUE(TurnUntil([&] { return WindowPosition().x == 200 && WindowPosition().y == 150; }));
    // The title bar on screen before it is pressed.
    Turn();

    struct Case
    {
        const char* name;
        std::function<SDL_Point()> pressAt;
        Uint8 button;
        bool moves;
    };
    const auto centreOf = [&](const char* id) { return [this, id] { return ElementCentre(Find(id)); }; };
    const auto imageOf = [&](const char* id) { return [this, id] { return ElementCentre(Find(id)->GetFirstChild()); }; };
    const std::vector<Case> cases{
        {"minimise button", centreOf("btn-minimize"), SDL_BUTTON_LEFT, false},
        {"maximise button's image", imageOf("btn-maximize"), SDL_BUTTON_LEFT, false},
        {"close button", centreOf("btn-close"), SDL_BUTTON_LEFT, false},
        {"background, right button", [] { return SDL_Point{300, 10}; }, SDL_BUTTON_RIGHT, false},
        {"background", [] { return SDL_Point{300, 10}; }, SDL_BUTTON_LEFT, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SDL_Point before = WindowPosition();
        const SDL_Point press = c.pressAt();
        // Far beyond the window's right and bottom edges.
        const SDL_Point target{before.x + press.x + 900, before.y + press.y + 500};
        Drag(press, target, c.button);
        if (c.moves)
        {
            EXPECT_TRUE(TurnUntil([&] {
                return WindowPosition().x == before.x + 900 && WindowPosition().y == before.y + 500;
            })) << WindowPosition().x << "," << WindowPosition().y;
        }
        else
        {
            Turn(3);
            EXPECT_EQ(WindowPosition().x, before.x);
            EXPECT_EQ(WindowPosition().y, before.y);
        }
    }
    EXPECT_FALSE(QuitRequested) << "a press on close released elsewhere is no click";
}

// The buttons are bright while the window has the focus; close ends the run after the turn.
TEST_F(WindowFrame, FocusTintsTheButtonsAndCloseEndsTheRun)
{
    Start();
    Turn();
    Rml::Element* buttons = Find("buttons");
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->IsClassSet("right"));
    for (const bool focused : {false, true, false})
    {
        PushWindowEvent(Window(), focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
        Turn();
        EXPECT_EQ(buttons->IsClassSet("active"), focused);
    }
    ClickOn("btn-close");
    EXPECT_FALSE(QuitRequested);
    Turn();
    EXPECT_TRUE(QuitRequested) << "the run ends after this turn";
}

// Maximise shows the restore image, hides the handle and stores the state; a maximised window
// refuses moves; restore brings back the stored placement and the handle. A click beside the
// button's image counts as much as one on it.
TEST_F(WindowFrame, MaximiseAndRestore)
{
    Settings().Window = WindowPlacement{200, 150, 200 + 800, 150 + 450};
    Start();
    ASSERT_TRUE(TurnUntil([&] { return WindowPosition().x == 200; }));
    // The title bar on screen before it is clicked.
    Turn();
    EXPECT_EQ(MaximizeImage(), "/gui/img/maximize.svg");
    EXPECT_NE(Find("resizer"), nullptr);

    const SDL_Point besideImage = DrawnPointOf(Find("btn-maximize"));
    PushClick(Window(), besideImage.x, besideImage.y);
    Turn();
    EXPECT_TRUE(TurnUntil([&] { return WindowSize().x == 1920 && WindowSize().y == 1080; }))
        << WindowSize().x << "x" << WindowSize().y;
    EXPECT_EQ(MaximizeImage(), "/gui/img/restore.svg");
    EXPECT_EQ(Find("resizer"), nullptr) << "the handle hidden";
    EXPECT_TRUE(Settings().FullScreen);
    CSettings stored(Settings().PrefPath);
    stored.Load();
    EXPECT_TRUE(stored.FullScreen) << "saved at once";

    Drag({600, 10}, {900, 400});
    Turn(3);
    EXPECT_EQ(WindowPosition().x, 0) << "a maximised window stays";
    EXPECT_EQ(WindowSize().x, 1920) << "made not resizable, the window keeps its maximised size";
    EXPECT_FALSE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_RESIZABLE);

    const SDL_Point onImage = DrawnPointOf(Find("btn-maximize")->GetFirstChild());
    PushClick(Window(), onImage.x, onImage.y);
    Turn();
    EXPECT_TRUE(TurnUntil([&] {
        return WindowSize().x == 800 && WindowSize().y == 450 && WindowPosition().x == 200 && WindowPosition().y == 150;
    })) << WindowSize().x << "x" << WindowSize().y << " at " << WindowPosition().x << "," << WindowPosition().y;
    EXPECT_EQ(MaximizeImage(), "/gui/img/maximize.svg");
    EXPECT_NE(Find("resizer"), nullptr);
    EXPECT_FALSE(Settings().FullScreen);
    EXPECT_FALSE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_RESIZABLE);
}

// Dragging the handle sizes the window as the pointer's travel says, at 16:9 and not below the
// minimum of the desktop scale. A screen larger than the window's largest size keeps the
// pointer's travel unclipped.
class WindowResize : public WindowFrame
{
protected:
    SDL_Point ScreenSize() const override { return {2560, 1600}; }
};

TEST_F(WindowResize, DraggingTheHandleGivesSixteenByNineSizes)
{
    Settings().Window = WindowPlacement{0, 0, 1280, 720};
    Start();
    ASSERT_TRUE(TurnUntil([&] { return WindowSize().x == 1280 && WindowPosition().x == 0; }));
    Rml::Element* resizer = Find("resizer");
    ASSERT_NE(resizer, nullptr);

    struct Case
    {
        int rawWidth, rawHeight, width, height;
    };
    for (const Case& c : std::vector<Case>{{1600, 1200, 1600, 900},
                                           {2000, 900, 1600, 900},
                                           {1921, 1080, 1920, 1080},
                                           {1000, 500, 1568, 882}})
    {
        SCOPED_TRACE(testing::Message() << c.rawWidth << "x" << c.rawHeight);
        // The documents follow the window's last size first.
        Turn(2);
        const SDL_Point start = WindowSize();
        const SDL_Point press = ElementCentre(Find("resizer"));
        // The pointer travels, from where the drag starts, by what the raw size differs from the
        // size at the press. The window stands at the screen's origin.
        Drag(press, {press.x + kFirstStep + c.rawWidth - start.x, press.y + c.rawHeight - start.y});
        EXPECT_TRUE(TurnUntil([&] { return WindowSize().x == c.width && WindowSize().y == c.height; }))
            << WindowSize().x << "x" << WindowSize().y;
    }
}


// What a user sees of the frame on the screens an operator uses, kept as artefacts: the bar in
// the focused, unfocused, hovered and maximised states, the grip, and message boxes over two
// views. The window fills the screen, at the desktop scale such a screen usually has.
struct FrameScreen
{
    SDL_Point size;
    const char* scale;
};

class WindowPictures : public WindowFrame, public ::testing::WithParamInterface<FrameScreen>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam().size; }

    // The brightest channel value in the rectangle.
    static int Brightest(const ScreenPicture& picture, int left, int top, int width, int height)
    {
        int brightest = 0;
        for (int y = std::max(0, top); y < std::min(picture.height, top + height); ++y)
            for (int x = std::max(0, left); x < std::min(picture.width, left + width); ++x)
                for (int channel = 0; channel < 3; ++channel)
                    brightest = std::max(brightest, static_cast<int>(picture.At(x, y)[channel]));
        return brightest;
    }
};

TEST_P(WindowPictures, BarGripAndBoxes)
{
    constexpr uint32_t kPage = 0x15171a;
    constexpr uint32_t kPanel = 0x1f2226;
    constexpr uint32_t kRaised = 0x272b30;
    constexpr uint32_t kRed = 0xe5484d;
    ScopedDesktopScale scale(GetParam().scale);
    const SDL_Point screen = GetParam().size;
    Settings().Window = WindowPlacement{0, 0, screen.x, screen.y};
    Start();
    Turn(3);
    PushWindowEvent(Window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    Turn();
    const int bar = static_cast<int>(Find("buttons")->GetOwnerDocument()->GetOffsetHeight());
    ASSERT_GT(bar, 0);
    // The buttons take about three bar heights at the right end.
    const int buttonsLeft = screen.x - 4 * bar;

    const ScreenPicture focused = Keep("frame-focused");
    EXPECT_TRUE(focused.IsNear(screen.x / 2, bar / 2, kPanel)) << "the bar";
    EXPECT_TRUE(focused.IsNear(screen.x / 2, bar + 3, kPage)) << "the page below the bar";
    EXPECT_TRUE(focused.IsNear(screen.x - 2, bar + 3, kPage)) << "the buttons end with the bar";
    const int grip = bar;  // the grip is smaller than the bar is tall
    EXPECT_GT(Brightest(focused, screen.x - grip, screen.y - grip, grip, grip), 0x40) << "the grip";

    PushWindowEvent(Window(), SDL_WINDOWEVENT_FOCUS_LOST);
    Turn();
    const ScreenPicture unfocused = Keep("frame-unfocused");
    EXPECT_LT(Brightest(unfocused, buttonsLeft, 0, screen.x - buttonsLeft, bar),
              Brightest(focused, buttonsLeft, 0, screen.x - buttonsLeft, bar))
        << "the icons dim without the focus";

    PushWindowEvent(Window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    const SDL_Point close = DrawnPointOf(Find("btn-close"));
    MoveTo(close.x, close.y);
    Turn(2);
    const ScreenPicture hovered = Keep("frame-close-hover");
    EXPECT_TRUE(hovered.IsNear(screen.x - 2, bar * 3 / 4, kRed)) << "close turns red under the pointer";
    EXPECT_TRUE(hovered.IsNear(screen.x - 2, bar + 3, kPage));
    MoveTo(screen.x / 2, screen.y / 2);

    const auto expectBoxWholeOnDimmedPage = [&](const ScreenPicture& picture) {
        Rml::Element* box = Find("box");
        ASSERT_NE(box, nullptr);
        const int left = static_cast<int>(box->GetAbsoluteLeft());
        const int top = static_cast<int>(box->GetAbsoluteTop());
        EXPECT_GE(left, 0);
        EXPECT_GE(top, bar) << "below the title bar";
        EXPECT_LE(left + static_cast<int>(box->GetOffsetWidth()), picture.width);
        EXPECT_LE(top + static_cast<int>(box->GetOffsetHeight()), picture.height);
        EXPECT_TRUE(picture.IsNear(left + 12, top + 12, kRaised)) << "the box's panel";
        EXPECT_LT(Brightest(picture, 0, picture.height / 2, 8, 8), 0x15) << "the page dimmed";
    };
    CViewMessagebox::Open("Error", "The recording could not be started: the folder /srv/recordings is not writable.",
                          {"ok"}, 0, [](int) {});
    Turn(4);
    expectBoxWholeOnDimmedPage(Keep("box-error-over-overview"));
    PressKey(SDLK_RETURN);
    Turn();
    AppInstance->ShowFullscreen(0);
    Turn();
    CViewMessagebox::Open("", "Delete the session \"evening news\"?", {"yes", "no", "cancel"}, 0, [](int) {});
    Turn(4);
    expectBoxWholeOnDimmedPage(Keep("box-confirm-over-fullscreen"));
    PressKey(SDLK_RETURN);
    Turn();
    AppInstance->ShowOverview();
    Turn();

    const SDL_Point maximise = DrawnPointOf(Find("btn-maximize"));
    PushClick(Window(), maximise.x, maximise.y);
    ASSERT_TRUE(TurnUntil([&] { return Settings().FullScreen && Find("resizer") == nullptr; }));
    Turn(2);
    const ScreenPicture maximised = Keep("frame-maximised");
    EXPECT_EQ(MaximizeImage(), "/gui/img/restore.svg");
    EXPECT_TRUE(maximised.IsNear(screen.x - 4, screen.y - 4, kPage)) << "no grip on a maximised window";
}

// A message box over the full-screen view stands below the frame: the bar's minimise button and
// the handle's grip are where the pointer finds them, and both act.
TEST_P(WindowPictures, ABoxOverTheFullScreenViewLeavesTheFrameWorking)
{
    ScopedDesktopScale scale(GetParam().scale);
    const SDL_Point screen = GetParam().size;
    Settings().Window = WindowPlacement{0, 0, screen.x, screen.y};
    Start();
    Turn(2);
    AppInstance->ShowFullscreen(0);
    Turn();
    CViewMessagebox::Open("Error", "Recording terminated unexpectedly.", {"ok"}, 0, [](int) {});
    Turn(4);
    ASSERT_NE(Find("box"), nullptr);
    ASSERT_TRUE(Find("box")->GetOwnerDocument()->IsClassSet("max"));
    Keep("box-under-frame-fullscreen");

    // The grip: the pointer finds it in front of the box's dimmed page, and a drag sizes the window.
    const SDL_Point grip = ElementCentre(Find("resizer"));
    App().GetRocket()->ProcessMouseMove(grip.x, grip.y);
    Rml::Element* hovered = App().GetRocket()->GetContext()->GetHoverElement();
    ASSERT_TRUE(hovered == Find("resizer") || (hovered && hovered->GetParentNode() == Find("resizer")))
        << "the box covers the grip";
    const int shrink = screen.x / 8;
    Drag(grip, {grip.x + kFirstStep - shrink, grip.y - shrink * 9 / 16});
    EXPECT_TRUE(TurnUntil([&] { return WindowSize().x < screen.x; })) << "the drag did not resize";
    ASSERT_NE(Find("box"), nullptr) << "the box is still open";

    // Minimise, found where it is drawn in front of the box.
    const SDL_Point minimise = DrawnPointOf(Find("btn-minimize"));
    PushClick(Window(), minimise.x, minimise.y);
    EXPECT_TRUE(TurnUntil([&] { return (SDL_GetWindowFlags(Window()) & SDL_WINDOW_MINIMIZED) != 0; }))
        << "the window was not minimised";
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowPictures,
                         ::testing::Values(FrameScreen{{1280, 720}, "1"}, FrameScreen{{1920, 1080}, "1"},
                                           FrameScreen{{3840, 2160}, "2"}),
                         [](const ::testing::TestParamInfo<FrameScreen>& info) {
                             return std::to_string(info.param.size.x) + "x" + std::to_string(info.param.size.y);
                         });

}  // namespace
}  // namespace multiviewer
