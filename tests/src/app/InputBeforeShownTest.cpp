// Presses and keys belong to the screen the user saw when making them. A screen switch, a box or
// a dialog takes a while to come up; what was pressed meanwhile does nothing on the new front,
// and the same presses made once it is on screen act as before.
#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>
#include <Rml/Event.h>
#include <Rml/EventListener.h>
#include <Rml/Input.h>

#include <functional>
#include <string>
#include <vector>

#include "OverviewFixture.h"
#include "TempFolder.h"
#include "ViewFullscreen.h"
#include "ViewMessagebox.h"

namespace multiviewer
{
namespace
{

class InputBeforeShown : public Overview
{
protected:
    // A click at a point of the window, queued for the next turn.
    void ClickAt(SDL_Point point) { PushClick(Window(), point.x, point.y); }

    bool FullscreenInFront() { return App().IsFullscreenViewActive(); }
    bool OverviewInFront() { return View() != nullptr; }
    bool DialogOpen() { return !View()->GetElementById("modal")->IsClassSet("hidden"); }

    // Opens slot 0's "New multiview" and gives the layout whose middle lies over another card's
    // "New multiview", and that card's slot; null when none does.
    Rml::Element* OpenNewMultiviewAtALayoutOverACard(int& slotBelow)
    {
        ClickOn(Part(0, "placeholder"));
        Turn(2);
        EXPECT_TRUE(DialogOpen());
        Rml::ElementList layouts;
        View()->GetElementById("modal-new-multiviewer")->GetElementsByClassName(layouts, "aspect-item");
        for (Rml::Element* layout : layouts)
            for (slotBelow = 1; slotBelow < 6; ++slotBelow)
                if (Contains(Part(slotBelow, "placeholder"), ElementCentre(layout)))
                    return layout;
        return nullptr;
    }

    static bool Contains(Rml::Element* element, SDL_Point point)
    {
        const float left = element->GetAbsoluteLeft();
        const float top = element->GetAbsoluteTop();
        return point.x >= left && point.x < left + element->GetOffsetWidth() && point.y >= top &&
               point.y < top + element->GetOffsetHeight();
    }
};

// A double click on the full-screen view's OVERVIEW: the second click, made before the overview
// was on screen, lands where the overview has RESET ALL and must not ask to reset.
TEST_F(InputBeforeShown, AClickMadeBeforeTheOverviewIsShownDoesNotResetAll)
{
    NameSlot(0, "Studio A");
    StartShown();
    const SDL_Point resetAll = ElementCentre(View()->GetElementById("btn-reset-session"));
    const SDL_Point newMultiview = ElementCentre(Part(1, "placeholder"));
    App().ShowFullscreen(0);
    Turn(2);
    ASSERT_TRUE(FullscreenInFront());

    ClickOn("btn-exit");
    Turn();
    // Queued while the full-screen view is still on screen; the switch comes with the next turn.
    ClickAt(resetAll);
    Turn(3);
    ASSERT_TRUE(OverviewInFront());
    EXPECT_EQ(BoxMessage(), "");

    // Escape in the full-screen view, then a click on an empty card's "New multiview" before the
    // overview came up.
    App().ShowFullscreen(0);
    Turn(2);
    ASSERT_TRUE(FullscreenInFront());
    PressKey(SDLK_ESCAPE);
    Turn();
    ClickAt(newMultiview);
    Turn(3);
    ASSERT_TRUE(OverviewInFront());
    EXPECT_FALSE(DialogOpen());

    // The same clicks on the overview once it is on screen.
    ClickAt(newMultiview);
    Turn(2);
    EXPECT_TRUE(DialogOpen());
    EXPECT_EQ(View()->GetModalSlot(), 1);
    ClickOn(View()->GetElementById("modal"));
    Turn(2);
    ASSERT_FALSE(DialogOpen());
    ClickAt(resetAll);
    Turn(3);
    EXPECT_EQ(BoxMessage(), "Are you sure you want reset all multiviews? ");
}

// Return pressed before the reset question was on screen does not answer it; pressed once the
// question shows, it does.
TEST_F(InputBeforeShown, AKeyMadeBeforeABoxIsShownDoesNotAnswerIt)
{
    NameSlot(0, "Studio A");
    StartShown();
    ClickOn("btn-reset-session");
    PressKey(SDLK_RETURN);
    Turn(3);
    EXPECT_EQ(BoxMessage(), "Are you sure you want reset all multiviews? ");
    EXPECT_EQ(App().GetVevizerorSettings(0).Layout, 2);

    PressKey(SDLK_RETURN);
    Turn(3);
    EXPECT_EQ(BoxMessage(), "");
    EXPECT_EQ(App().GetVevizerorSettings(0).Layout, 0);
}

// A double click on a layout of "New multiview" makes one multiview; its second click, which
// lands on the next empty card's "New multiview" once the dialog is gone, opens nothing.
TEST_F(InputBeforeShown, ADoubleClickOnALayoutMakesOneMultiviewAndOpensNoDialog)
{
    StartShown();
    int slotBelow = -1;
    Rml::Element* chosen = OpenNewMultiviewAtALayoutOverACard(slotBelow);
    ASSERT_NE(chosen, nullptr) << "no layout of the dialog lies over another card's placeholder";
    const SDL_Point spot = ElementCentre(chosen);
    const int layout = chosen->GetAttribute<int>("data-layout", 0);

    ClickAt(spot);
    ClickAt(spot);
    Turn(3);
    EXPECT_EQ(App().GetVevizerorSettings(0).Layout, layout);
    EXPECT_EQ(CompositorsMade(0), 1);
    EXPECT_EQ(App().GetVevizerorSettings(slotBelow).Layout, 0);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(BoxMessage(), "");

    // Clicked again a while later, now that the card below shows, it opens that card's dialog.
    ClickAt(spot);
    Turn(2);
    EXPECT_TRUE(DialogOpen());
    EXPECT_EQ(View()->GetModalSlot(), slotBelow);
}

// The second click of a double click on a button that switches the screen, closes a dialog or
// leaves an editor: the new front is drawn before the second click comes (screens switch in a
// fraction of a second), and the click must not press what the new front has at that spot.
// The same click a while later acts. Cases for several times between the two clicks.
class DoubleClickThroughASwitch : public InputBeforeShown, public ::testing::WithParamInterface<Uint32>
{
protected:
    // The user's clock runs a minute ahead of the machine's: every click of the test counts as
    // made after the pictures the machine draws meanwhile, however slowly a loaded machine draws
    // them, as when the machine is quicker than the user. The spacing of the clicks is the test's.
    void StartUserClock() { m_userTime = SDL_GetTicks() + 60'000; }

    void ClickAfter(Uint32 milliseconds, SDL_Point point, Uint8 clicks = 1)
    {
        m_userTime += milliseconds;
        PushClickMadeAt(Window(), point, m_userTime, clicks);
    }

    // A double click with the time between its clicks the case's; the first click acts and what
    // it brings to the front is drawn before the second comes.
    void DoubleClick(SDL_Point point)
    {
        StartUserClock();
        ClickAfter(0, point);
        Turn(2);
        ClickAfter(GetParam(), point, 2);
        Turn(3);
    }

    // The same click once the user has seen the new front.
    void ClickAWhileLater(SDL_Point point)
    {
        ClickAfter(800, point);
        Turn(3);
    }

    bool SessionsShown() { return Find("session-list") != nullptr; }

    // The button of the screen brought up double-clicked; it leads back to the overview.
    void DoubleClickOverLoadSession(const std::function<void()>& bringUp, const std::string& button)
    {
        NameSlot(0, "Studio A");
        StartShown();
        Rml::Element* loadSession = View()->GetElementById("btn-load-session");
        bringUp();
        Turn(2);
        ASSERT_FALSE(OverviewInFront());
        const SDL_Point spot = ElementCentre(Find(button));
        ASSERT_TRUE(Contains(loadSession, spot)) << "LOAD SESSION no longer lies under " << button;

        DoubleClick(spot);
        ASSERT_TRUE(OverviewInFront());
        EXPECT_FALSE(SessionsShown());

        ClickAWhileLater(spot);
        EXPECT_TRUE(SessionsShown());
    }

    Uint32 m_userTime = 0;
};

// Full screen, OVERVIEW double-clicked, and the source editor's CANCEL: LOAD SESSION lies under
// the same spot of the overview.
TEST_P(DoubleClickThroughASwitch, OnOverviewInFullScreenOpensNoSessions)
{
    DoubleClickOverLoadSession([this] { App().ShowFullscreen(0); }, "btn-exit");
}

TEST_P(DoubleClickThroughASwitch, OnCancelInTheEditorOpensNoSessions)
{
    DoubleClickOverLoadSession([this] { App().EditVevizeror(0); }, "btn-cancel");
}

// A layout of "New multiview" double-clicked: the layout makes the multiview and the dialog
// closes; the next empty card's "New multiview" lies under the spot.
TEST_P(DoubleClickThroughASwitch, OnALayoutOpensNoDialogOfTheCardBelow)
{
    StartShown();
    int slotBelow = -1;
    Rml::Element* chosen = OpenNewMultiviewAtALayoutOverACard(slotBelow);
    ASSERT_NE(chosen, nullptr) << "no layout of the dialog lies over another card's placeholder";
    const SDL_Point spot = ElementCentre(chosen);

    DoubleClick(spot);
    EXPECT_EQ(App().GetVevizerorSettings(0).Layout, chosen->GetAttribute<int>("data-layout", 0));
    EXPECT_EQ(CompositorsMade(0), 1);
    EXPECT_FALSE(DialogOpen());

    ClickAWhileLater(spot);
    EXPECT_TRUE(DialogOpen());
    EXPECT_EQ(View()->GetModalSlot(), slotBelow);
}

// A box the program raises by itself (a recording failure) comes up as the user double-clicks on
// the overview: the first click, made before the box was drawn, is dropped, and the second, made
// once the box shows, must not press the box's "ok" that came up under it.
TEST_P(DoubleClickThroughASwitch, OnTheOverviewAnswersNoBoxThatOpenedByItself)
{
    StartShown();
    const std::string failure = "Recording of Studio A stopped: the disk is full.";
    std::vector<int> answers;
    const auto openBox = [&] {
        CViewMessagebox::Open("Error", failure, {"ok"}, 0, [&answers](int answer) { answers.push_back(answer); });
    };
    // Where the box's "ok" comes up; the box is answered with Return and gone.
    openBox();
    Turn(2);
    ASSERT_NE(BoxButton("ok"), nullptr);
    const SDL_Point ok = ElementCentre(BoxButton("ok"));
    PressKey(SDLK_RETURN);
    Turn(2);
    ASSERT_EQ(BoxMessage(), "");
    answers.clear();

    openBox();
    StartUserClock();
    ClickAfter(0, ok);
    Turn(2);
    ASSERT_EQ(BoxMessage(), failure);
    ClickAfter(GetParam(), ok, 2);
    Turn(3);
    EXPECT_EQ(BoxMessage(), failure);
    EXPECT_EQ(answers, std::vector<int>{});

    ClickAWhileLater(ok);
    EXPECT_EQ(BoxMessage(), "");
    EXPECT_EQ(answers, std::vector<int>{0});
}

INSTANTIATE_TEST_SUITE_P(Milliseconds, DoubleClickThroughASwitch, ::testing::Values(100u, 250u, 450u),
                         [](const ::testing::TestParamInfo<Uint32>& info) { return std::to_string(info.param) + "ms"; });

// Escape in the full-screen view, held: the overview comes up while the keyboard repeats the key.
// Neither the repeats nor the release reach the overview; Escape pressed anew a while later does.
class KeysReaching : public Rml::EventListener
{
public:
    void ProcessEvent(Rml::Event& event) override { keys.push_back(event.GetParameter<int>("key_identifier", 0)); }
    std::vector<int> keys;
};

TEST_F(InputBeforeShown, AHeldEscapeRepeatsNothingIntoTheOverview)
{
    NameSlot(0, "Studio A");
    StartShown();
    KeysReaching reaching;
    View()->GetDocument()->AddEventListener(Rml::EventId::Keydown, &reaching);
    View()->GetDocument()->AddEventListener(Rml::EventId::Keyup, &reaching);
    App().ShowFullscreen(0);
    Turn(2);
    ASSERT_TRUE(FullscreenInFront());

    // Ahead of the machine's clock, as in DoubleClickThroughASwitch.
    Uint32 userTime = SDL_GetTicks() + 60'000;
    PushKeyMadeAt(Window(), SDLK_ESCAPE, true, userTime);
    Turn(2);
    ASSERT_TRUE(OverviewInFront());
    // The keyboard repeats after half a second, thirty times a second.
    for (Uint32 repeat = 0; repeat < 4; ++repeat)
        PushKeyMadeAt(Window(), SDLK_ESCAPE, true, userTime + 500 + repeat * 33, true);
    PushKeyMadeAt(Window(), SDLK_ESCAPE, false, userTime + 650);
    Turn(3);
    EXPECT_TRUE(OverviewInFront());
    EXPECT_EQ(reaching.keys, std::vector<int>{});

    userTime += 650 + 800;
    PushKeyMadeAt(Window(), SDLK_ESCAPE, true, userTime);
    PushKeyMadeAt(Window(), SDLK_ESCAPE, false, userTime + 100);
    Turn(2);
    EXPECT_EQ(reaching.keys, (std::vector<int>{Rml::Input::KI_ESCAPE, Rml::Input::KI_ESCAPE}));
    View()->GetDocument()->RemoveEventListener(Rml::EventId::Keydown, &reaching);
    View()->GetDocument()->RemoveEventListener(Rml::EventId::Keyup, &reaching);
}

// Beside the gate, RESET ALL stands where no button of the full-screen view (its toolbar with
// the recording buttons shown) or of the source editor sits, at the sizes operators use.
class DestructiveButtonPlace : public CAppTest, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }

    struct Box
    {
        std::string id;
        float left, top, right, bottom;
    };

    Box BoxOf(const std::string& id)
    {
        Rml::Element* element = Find(id);
        EXPECT_NE(element, nullptr) << id << " is not on screen";
        if (!element)
            return {id, 0, 0, 0, 0};
        const float left = element->GetAbsoluteLeft();
        const float top = element->GetAbsoluteTop();
        return {id, left, top, left + element->GetOffsetWidth(), top + element->GetOffsetHeight()};
    }

    static bool Overlap(const Box& a, const Box& b)
    {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }

    CTempFolder m_recordings;
};

TEST_P(DestructiveButtonPlace, ResetAllLiesUnderNoButtonOfTheOtherScreens)
{
    VevizerorSettings& slot = Settings().Vevizerors[0];
    slot = VevizerorSettings(2);
    slot.Name = "Studio A";
    slot.SynchronizedRecording = true;
    slot.RecordingDirectory = m_recordings.Path();
    Start();
    Turn(2);
    const Box resetAll = BoxOf("btn-reset-session");

    std::vector<Box> others;
    App().ShowFullscreen(0);
    Turn(2);
    for (const char* id : {"btn-synchronized-record", "btn-menu", "btn-exit"})
        others.push_back(BoxOf(id));
    App().EditVevizeror(0);
    Turn(2);
    for (const char* id : {"btn-cancel", "btn-save"})
        others.push_back(BoxOf(id));

    for (const Box& other : others)
        EXPECT_FALSE(Overlap(resetAll, other)) << "RESET ALL lies under " << other.id;
}

constexpr SDL_Point kPlaceScreens[] = {{1280, 720}, {1920, 1080}};
INSTANTIATE_TEST_SUITE_P(Screens, DestructiveButtonPlace, ::testing::ValuesIn(kPlaceScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
