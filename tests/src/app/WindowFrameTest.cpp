// The window's own frame, as a user works it with the pointer: the title bar moves the window,
// follows the focus and closes the program.
#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "AppTest.h"
#include "SdlHelpers.h"
#include "SdlInput.h"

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

    // Turns until the condition holds: the window manager places and sizes windows in its own
    // time. The condition's last value.
    bool TurnUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Turn();
        }
        return true;
    }

    // A press at a point of the window, the pointer taken to a point of the screen, the release
    // there: as a hand drags.
    void Drag(SDL_Point pressAt, SDL_Point releaseOnScreen, Uint8 button = SDL_BUTTON_LEFT)
    {
        const SDL_Point window = WindowPosition();
        WarpPointer(window.x + pressAt.x, window.y + pressAt.y);
        PushMouseButton(Window(), pressAt.x, pressAt.y, button, true);
        // A drag starts at the first move, where the press was.
        MoveTo(pressAt.x, pressAt.y);
        Turn();
        WarpPointer(releaseOnScreen.x, releaseOnScreen.y);
        MoveTo(releaseOnScreen.x - window.x, releaseOnScreen.y - window.y);
        Turn();
        PushMouseButton(Window(), releaseOnScreen.x - window.x, releaseOnScreen.y - window.y, button, false);
        Turn();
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

}  // namespace
}  // namespace multiviewer
