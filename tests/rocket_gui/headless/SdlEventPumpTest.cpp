#include "MessageDispatcher.h"
#include "SdlEventPump.h"
#include "SdlHelpers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace multiviewer;

namespace
{

// Copies of everything published on the process-wide bus while it lives.
class CBusRecorder
{
public:
    CBusRecorder()
    {
        for (int32_t id : Ids)
            CMessageDispatcher::Global().Subscribe(id, this, &CBusRecorder::Record);
    }
    ~CBusRecorder() { CMessageDispatcher::Global().UnsubscribeAll(this); }

    std::vector<int32_t> ids;
    std::vector<MouseMessage> mouse;
    std::vector<KeyMessage> keys;
    std::vector<PenMessage> pens;
    std::vector<PenProximityMessage> proximity;
    std::vector<DrawableSizeMessage> sizes;
    std::vector<WindowFocusMessage> focus;

private:
    static constexpr int32_t Ids[] = {Key,     TextInput,    MouseButton,  MouseMove,  PenButton,
                                      PenMove, PenProximity, DrawableSize, WindowFocus};

    static void Record(void* self, const MessageHeader* message)
    {
        auto& recorder = *static_cast<CBusRecorder*>(self);
        recorder.ids.push_back(message->id);
        switch (message->id)
        {
        case Key:
        case TextInput:
            recorder.keys.push_back(*static_cast<const KeyMessage*>(message));
            break;
        case MouseButton:
        case MouseMove:
            recorder.mouse.push_back(*static_cast<const MouseMessage*>(message));
            break;
        case PenButton:
        case PenMove:
            recorder.pens.push_back(*static_cast<const PenMessage*>(message));
            break;
        case PenProximity:
            recorder.proximity.push_back(*static_cast<const PenProximityMessage*>(message));
            break;
        case DrawableSize:
            recorder.sizes.push_back(*static_cast<const DrawableSizeMessage*>(message));
            break;
        case WindowFocus:
            recorder.focus.push_back(*static_cast<const WindowFocusMessage*>(message));
            break;
        }
    }
};

// SDL's dummy video driver with one window; events are pushed into SDL's queue and the pump
// under test drains it.
class SdlEventPumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_window = SDL_CreateWindow("pump", 100, 50, 320, 200, 0);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        // Whatever SDL queued for the new window goes to a pump of its own.
        CSdlEventPump().ProcessEvents();
    }

    void TearDown() override
    {
        SDL_DestroyWindow(m_window);
        SDL_Quit();
    }

    // Queued as SDL queues what the window system reports, stamped now plus the time the user
    // is taken to have paused (SDL_PushEvent would stamp it with the time of the push alone).
    void Push(SDL_Event event)
    {
        event.common.timestamp = SDL_GetTicks() + m_userPause;
        ASSERT_EQ(SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0), 1) << SDL_GetError();
    }

    void PushMotion(int x, int y, int dx = 1, int dy = 1, Uint32 mouseId = 0)
    {
        SDL_Event event{};
        event.motion = {SDL_MOUSEMOTION, 0, SDL_GetWindowID(m_window), mouseId, 0, x, y, dx, dy};
        Push(event);
    }

    void PushButton(bool down, int x, int y, Uint32 mouseId = 0, Uint8 clicks = 1)
    {
        SDL_Event event{};
        event.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SDL_GetWindowID(m_window);
        event.button.which = mouseId;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        Push(event);
    }

    void PushWheel(int x, int y, int mouseX, int mouseY)
    {
        SDL_Event event{};
        event.wheel.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = SDL_GetWindowID(m_window);
        event.wheel.x = x;
        event.wheel.y = y;
        event.wheel.mouseX = mouseX;
        event.wheel.mouseY = mouseY;
        Push(event);
    }

    void PushWindowEvent(Uint8 kind)
    {
        SDL_Event event{};
        event.window.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(m_window);
        event.window.event = kind;
        Push(event);
    }

    SDL_Window* m_window = nullptr;
    CSdlEventPump m_pump;
    CBusRecorder m_bus;
    // Milliseconds added to the stamps of what is pushed from now on.
    Uint32 m_userPause = 0;
};

TEST_F(SdlEventPumpTest, DropsTheFirstTwoMotionsAfterStartAndTheFirstAfterEachResize)
{
    for (int i = 1; i <= 3; ++i)
        PushMotion(i, 10 * i);
    m_pump.ProcessEvents();
    ASSERT_EQ(m_bus.mouse.size(), 1u);
    EXPECT_EQ(m_bus.mouse[0].id, MouseMove);
    EXPECT_EQ(m_bus.mouse[0].state[0], 3);
    EXPECT_EQ(m_bus.mouse[0].state[1], 30);
    EXPECT_EQ(m_bus.mouse[0].button, -1);

    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    PushMotion(4, 40);
    PushMotion(5, 50, -2, 3);
    m_pump.ProcessEvents();
    ASSERT_EQ(m_bus.sizes.size(), 1u);
    EXPECT_EQ(m_bus.sizes[0].width, 320);
    EXPECT_EQ(m_bus.sizes[0].height, 200);
    ASSERT_EQ(m_bus.mouse.size(), 2u);
    EXPECT_EQ(m_bus.mouse[1].state[0], 5);
    EXPECT_EQ(m_bus.mouse[1].delta[0], -2);
    EXPECT_EQ(m_bus.mouse[1].delta[1], 3);
}

TEST_F(SdlEventPumpTest, WheelStepsAddUpAndTravelWithLaterMotion)
{
    PushWheel(0, -1, 7, 8);  // one step down
    PushWheel(0, -1, 7, 8);
    PushWheel(2, 0, 7, 8);  // two steps right
    PushMotion(1, 1);
    PushMotion(1, 1);
    PushMotion(9, 9);
    m_pump.ProcessEvents();
    ASSERT_EQ(m_bus.mouse.size(), 4u);
    const MouseMessage& down = m_bus.mouse[0];
    EXPECT_EQ((std::vector<int>(down.delta, down.delta + 4)), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ((std::vector<int>(down.state, down.state + 4)), (std::vector<int>{7, 8, 1, 0}));
    const MouseMessage& right = m_bus.mouse[2];
    EXPECT_EQ((std::vector<int>(right.delta, right.delta + 4)), (std::vector<int>{0, 0, 0, 2}));
    EXPECT_EQ((std::vector<int>(right.state, right.state + 4)), (std::vector<int>{7, 8, 2, 2}));
    const MouseMessage& motion = m_bus.mouse[3];
    EXPECT_EQ((std::vector<int>(motion.state, motion.state + 4)), (std::vector<int>{9, 9, 2, 0}));
}

TEST_F(SdlEventPumpTest, LeavingTheWindowGivesMinusOnePosition)
{
    PushWheel(0, -3, 0, 0);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    m_pump.ProcessEvents();
    ASSERT_EQ(m_bus.mouse.size(), 2u);
    const MouseMessage& leave = m_bus.mouse[1];
    EXPECT_EQ(leave.id, MouseMove);
    EXPECT_EQ(leave.mouseId, 0);
    EXPECT_EQ((std::vector<int>(leave.state, leave.state + 4)), (std::vector<int>{-1, -1, 3, 0}));
    EXPECT_EQ((std::vector<int>(leave.delta, leave.delta + 4)), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(SdlEventPumpTest, PositionsAreMultipliedByTheWholePartOfTheDrawableScale)
{
    struct Case
    {
        float scale;
        int expectedX;
        int expectedY;
    };
    for (const Case& c : {Case{1.0f, 10, 20}, Case{1.5f, 10, 20}, Case{2.0f, 20, 40}})
    {
        SCOPED_TRACE(c.scale);
        m_bus.mouse.clear();
        m_pump.SetDrawableScale(c.scale);
        PushButton(true, 10, 20, 4);
        PushButton(false, 10, 20, 4);
        m_pump.ProcessEvents();
        ASSERT_EQ(m_bus.mouse.size(), 2u);
        for (const MouseMessage& message : m_bus.mouse)
        {
            EXPECT_EQ(message.id, MouseButton);
            EXPECT_EQ(message.button, SDL_BUTTON_LEFT);
            EXPECT_EQ(message.mouseId, 4);
            EXPECT_EQ(message.state[0], c.expectedX);
            EXPECT_EQ(message.state[1], c.expectedY);
        }
        EXPECT_EQ(m_bus.mouse[0].pressed, 1);
        EXPECT_EQ(m_bus.mouse[1].pressed, 0);
    }
}

TEST_F(SdlEventPumpTest, MouseEventsSynthesisedFromTouchAreDropped)
{
    PushMotion(1, 1);
    PushMotion(1, 1);
    PushMotion(5, 5, 1, 1, SDL_TOUCH_MOUSEID);
    PushButton(true, 5, 5, SDL_TOUCH_MOUSEID);
    PushMotion(6, 6);
    m_pump.ProcessEvents();
    ASSERT_EQ(m_bus.mouse.size(), 1u);
    EXPECT_EQ(m_bus.mouse[0].state[0], 6);
}

TEST_F(SdlEventPumpTest, KeysTextFocusAndQuit)
{
    SDL_Event key{};
    key.key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    key.key.keysym.mod = KMOD_LCTRL;
    key.key.repeat = 1;  // auto-repeat passes like any press
    Push(key);
    key.key.type = SDL_KEYUP;
    Push(key);
    SDL_Event text{};
    text.text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "\xc3\xa9", sizeof(text.text.text));
    Push(text);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    QuitRequested = false;
    Push(quit);
    m_pump.ProcessEvents();

    EXPECT_EQ(m_bus.ids, (std::vector<int32_t>{Key, Key, TextInput, WindowFocus, WindowFocus}));
    EXPECT_EQ(m_bus.keys[0].keycode, SDLK_a);
    EXPECT_EQ(m_bus.keys[0].modifiers, KMOD_LCTRL);
    EXPECT_EQ(m_bus.keys[0].down, 1);
    EXPECT_EQ(m_bus.keys[1].down, 0);
    EXPECT_EQ(m_bus.keys[2].text, "\xc3\xa9");
    EXPECT_EQ(m_bus.keys[2].keycode, 0);
    EXPECT_EQ(m_bus.focus[0].focused, 0);
    EXPECT_EQ(m_bus.focus[1].focused, 1);
    EXPECT_TRUE(QuitRequested);
    QuitRequested = false;
}

TEST_F(SdlEventPumpTest, PenPointersGetSmallIndicesThatAreReused)
{
    using Kind = PointerEvent::Kind;
    // The window is at (100, 50) and 320 x 200 pixels.
    auto pointer = [](Kind kind, int id) {
        PointerEvent event;
        event.kind = kind;
        event.pointerId = id;
        event.screenX = 100 + 80;
        event.screenY = 50 + 150;
        return event;
    };
    m_pump.HandlePointerEvent(pointer(Kind::Down, 501), m_window);
    m_pump.HandlePointerEvent(pointer(Kind::Down, 502), m_window);
    m_pump.HandlePointerEvent(pointer(Kind::Up, 501), m_window);
    PointerEvent pressed = pointer(Kind::Update, 503);
    pressed.pressureValid = true;
    pressed.pressure = 512;
    m_pump.HandlePointerEvent(pressed, m_window);
    m_pump.HandlePointerEvent(pointer(Kind::Update, 502), m_window);

    ASSERT_EQ(m_bus.pens.size(), 5u);
    EXPECT_EQ(m_bus.ids, (std::vector<int32_t>{PenButton, PenButton, PenButton, PenMove, PenMove}));
    std::vector<int> indices;
    for (const PenMessage& pen : m_bus.pens)
        indices.push_back(pen.pointerIndex);
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 0, 0, 1}));
    EXPECT_EQ(m_bus.pens[0].down, 1);
    EXPECT_EQ(m_bus.pens[2].down, 0);
    EXPECT_FLOAT_EQ(m_bus.pens[0].x, 0.25f);
    EXPECT_FLOAT_EQ(m_bus.pens[0].y, 0.75f);
    EXPECT_FLOAT_EQ(m_bus.pens[0].pressure, 1.0f);
    EXPECT_FLOAT_EQ(m_bus.pens[3].pressure, 0.5f);
}

TEST_F(SdlEventPumpTest, OnlyPensReportProximity)
{
    PointerEvent enter;
    enter.kind = PointerEvent::Kind::Enter;
    m_pump.HandlePointerEvent(enter, m_window);
    PointerEvent touchLeave;
    touchLeave.kind = PointerEvent::Kind::Leave;
    touchLeave.isPen = false;
    m_pump.HandlePointerEvent(touchLeave, m_window);
    PointerEvent leave;
    leave.kind = PointerEvent::Kind::Leave;
    m_pump.HandlePointerEvent(leave, m_window);
    ASSERT_EQ(m_bus.proximity.size(), 2u);
    EXPECT_EQ(m_bus.proximity[0].entered, 1);
    EXPECT_EQ(m_bus.proximity[1].entered, 0);
}

TEST_F(SdlEventPumpTest, ShiftStateComesFromSdlsKeyboardState)
{
    SDL_SetModState(KMOD_RSHIFT);
    EXPECT_TRUE(IsShiftKeyDown());
    SDL_SetModState(KMOD_LCTRL);
    EXPECT_FALSE(IsShiftKeyDown());
    SDL_SetModState(KMOD_NONE);
}

TEST(DrawableScaleTest, IsTheSmallerRatioOfDrawableToWindowSize)
{
    EXPECT_FLOAT_EQ(DrawableScale(1280, 720, 640, 360), 2.0f);
    EXPECT_FLOAT_EQ(DrawableScale(960, 540, 640, 360), 1.5f);
    EXPECT_FLOAT_EQ(DrawableScale(1280, 540, 640, 360), 1.5f);
    EXPECT_FLOAT_EQ(DrawableScale(0, 0, 0, 0), 1.0f);
}

TEST(DisplayIndexTest, IsClampedToTheDisplaysPresent)
{
    EXPECT_EQ(ClampDisplayIndex(7, 2), 1);
    EXPECT_EQ(ClampDisplayIndex(1, 2), 1);
    EXPECT_EQ(ClampDisplayIndex(0, 2), 0);
    EXPECT_EQ(ClampDisplayIndex(-4, 2), 0);
    EXPECT_EQ(ClampDisplayIndex(3, 0), 0);
}

TEST(DesktopScaleTest, IsOneUnlessTheEnvironmentGivesAPositiveNumber)
{
    struct Case
    {
        const char* value;
        float expected;
    };
    for (const Case& c : {Case{nullptr, 1.0f}, Case{"1.5", 1.5f}, Case{"2", 2.0f}, Case{"0", 1.0f}, Case{"-2", 1.0f},
                          Case{"1.5x", 1.0f}, Case{"", 1.0f}})
    {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("MV_DESKTOP_SCALE", c.value, 1);
        else
            unsetenv("MV_DESKTOP_SCALE");
        EXPECT_FLOAT_EQ(GetDesktopScale(), c.expected);
    }
    unsetenv("MV_DESKTOP_SCALE");
}

}  // namespace

// The input gate: the pump told what is in front (a number the test changes) and when a picture
// of it is on screen.
class SdlEventGateTest : public SdlEventPumpTest
{
protected:
    void SetUp() override
    {
        SdlEventPumpTest::SetUp();
        m_pump.SetFrontSignature([this] { return m_front; });
        m_pump.FrameDrawn();
        // The motions the pump skips after start, out of the way of the counts below.
        PushMotion(1, 1);
        PushMotion(1, 1);
        m_pump.ProcessEvents();
    }

    void PushClick()
    {
        PushButton(true, 5, 5);
        PushButton(false, 5, 5);
    }

    // repeat: a key-down of the keyboard's auto-repeat while the key is held.
    void PushKey(bool down, SDL_Keycode key = SDLK_RETURN, bool repeat = false)
    {
        SDL_Event event{};
        event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        Push(event);
    }

    void PushText(const char* text)
    {
        SDL_Event event{};
        event.text.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
        Push(event);
    }

    // The ids of what reached the bus since the last call, motions left out.
    std::vector<int32_t> Delivered()
    {
        std::vector<int32_t> delivered;
        for (size_t i = m_seen; i < m_bus.ids.size(); ++i)
            if (m_bus.ids[i] != MouseMove)
                delivered.push_back(m_bus.ids[i]);
        m_seen = m_bus.ids.size();
        return delivered;
    }

    std::size_t m_front = 1;
    size_t m_seen = 0;
};

TEST_F(SdlEventGateTest, NothingPressedOrTypedReachesAChangedFrontBeforeItIsDrawn)
{
    const std::vector<int32_t> everything = {MouseButton, MouseButton, Key, TextInput, Key};
    const auto pushEverything = [this] {
        PushClick();
        PushKey(true);
        PushText("a");
        PushKey(false);
    };
    pushEverything();
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), everything);

    m_front = 2;
    pushEverything();
    PushMotion(7, 7);
    m_pump.ProcessEvents();
    // The pointer still moves; window events still arrive.
    EXPECT_EQ(Delivered(), std::vector<int32_t>{});
    EXPECT_EQ(m_bus.mouse.back().state[0], 7);

    m_pump.FrameDrawn();
    // Clicked again after a pause, not as the end of a double click.
    m_userPause = 800;
    pushEverything();
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), everything);
}

TEST_F(SdlEventGateTest, EventsWaitingWhenTheNewFrontIsDrawnWereMadeBeforeIt)
{
    m_front = 2;
    PushClick();
    PushKey(true);
    PushKey(false);
    m_pump.FrameDrawn();
    // Clicked again after a pause, not as the end of a double click begun by the dropped click.
    m_userPause = 800;
    PushClick();
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), (std::vector<int32_t>{MouseButton, MouseButton}));
    ASSERT_GE(m_bus.mouse.size(), 2u);
    EXPECT_EQ(m_bus.mouse[m_bus.mouse.size() - 2].pressed, 1);
}

TEST_F(SdlEventGateTest, AClickThatChangesTheFrontKeepsTheNextClickFromIt)
{
    struct Switcher
    {
        std::size_t* front;
        static void OnButton(void* self, const MessageHeader* message)
        {
            if (!static_cast<const MouseMessage*>(message)->pressed)
                *static_cast<Switcher*>(self)->front = 3;
        }
    } switcher{&m_front};
    CMessageDispatcher::Global().Subscribe(MouseButton, &switcher, &Switcher::OnButton);
    PushClick();
    PushClick();
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), (std::vector<int32_t>{MouseButton, MouseButton}));
    CMessageDispatcher::Global().UnsubscribeAll(&switcher);

    m_pump.FrameDrawn();
    m_userPause = 800;
    PushClick();
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), (std::vector<int32_t>{MouseButton, MouseButton}));
}

TEST_F(SdlEventGateTest, ReleasesFollowTheirPresses)
{
    // A key pressed for the old front and released over the new one: the release is dropped.
    PushKey(true, SDLK_ESCAPE);
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), std::vector<int32_t>{Key});
    m_front = 2;
    m_pump.FrameDrawn();
    PushKey(false, SDLK_ESCAPE);
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), std::vector<int32_t>{});

    // A press dropped before the new front was drawn takes its release with it, however late.
    m_front = 3;
    PushButton(true, 5, 5);
    PushKey(true);
    m_pump.ProcessEvents();
    m_pump.FrameDrawn();
    PushButton(false, 5, 5);
    PushKey(false);
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), std::vector<int32_t>{});

    // The same keys and buttons work again once pressed anew, after a pause.
    m_userPause = 800;
    PushClick();
    PushKey(true, SDLK_ESCAPE);
    PushKey(false, SDLK_ESCAPE);
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), (std::vector<int32_t>{MouseButton, MouseButton, Key, Key}));
}

// A double click on a button that changes the front: the second click must not press what the
// new front has at that spot, however quickly the new front was drawn. SDL's click count says
// when a press continues a multi-click; so do SDL's double-click time (500 ms) and radius (32
// pixels) from the button's previous press when the count does not. Nor must it when the front
// changed from elsewhere (a box opening by itself) just before the first click, which was made
// before the new front was drawn.
TEST_F(SdlEventGateTest, TheLaterClicksOfAMultiClickBegunOnAnotherFrontAreDropped)
{
    struct Switcher
    {
        std::size_t* front;
        bool on = true;
        static void OnButton(void* self, const MessageHeader* message)
        {
            auto& switcher = *static_cast<Switcher*>(self);
            if (switcher.on && !static_cast<const MouseMessage*>(message)->pressed)
                ++*switcher.front;
        }
    } switcher{&m_front};
    CMessageDispatcher::Global().Subscribe(MouseButton, &switcher, &Switcher::OnButton);

    enum class Change
    {
        None,
        ByTheFirstClick,
        // From elsewhere, and not drawn yet when the first click comes: that click is dropped.
        BeforeTheFirstClick,
    };
    struct Case
    {
        const char* what;
        Change change;
        Uint32 later;  // ms from the first press to the second
        int away;      // pixels from the first press along both axes
        Uint8 clicks;  // SDL's count of the second press
        bool delivered;
    };
    const Case cases[] = {
        {"double click, counted by SDL", Change::ByTheFirstClick, 100, 0, 2, false},
        {"counted by SDL after a slow pump", Change::ByTheFirstClick, 900, 0, 2, false},
        {"within the time and radius, not counted", Change::ByTheFirstClick, 450, 32, 1, false},
        {"at the double-click time", Change::ByTheFirstClick, 500, 0, 1, true},
        {"beyond the radius", Change::ByTheFirstClick, 100, 33, 1, true},
        {"double click on a front that stays", Change::None, 100, 0, 2, true},
        {"first click dropped before the new front was drawn", Change::BeforeTheFirstClick, 250, 0, 2, false},
    };
    const std::vector<int32_t> clicked = {MouseButton, MouseButton};
    const std::vector<int32_t> nothing;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        switcher.on = c.change == Change::ByTheFirstClick;
        // Well clear of the previous case's clicks.
        m_userPause += 5000;
        if (c.change == Change::BeforeTheFirstClick)
            ++m_front;
        PushButton(true, 50, 50);
        PushButton(false, 50, 50);
        m_pump.ProcessEvents();
        EXPECT_EQ(Delivered(), c.change == Change::BeforeTheFirstClick ? nothing : clicked);
        m_pump.FrameDrawn();
        // Only the first click changes the front.
        switcher.on = false;

        m_userPause += c.later;
        PushButton(true, 50 + c.away, 50 + c.away, 0, c.clicks);
        PushButton(false, 50 + c.away, 50 + c.away, 0, c.clicks);
        m_pump.ProcessEvents();
        m_pump.FrameDrawn();
        EXPECT_EQ(Delivered(), c.delivered ? clicked : nothing);

        // A third click of the same multi-click goes the same way as the second.
        m_userPause += 100;
        PushButton(true, 50 + c.away, 50 + c.away, 0, c.clicks + 1);
        PushButton(false, 50 + c.away, 50 + c.away, 0, c.clicks + 1);
        m_pump.ProcessEvents();
        m_pump.FrameDrawn();
        EXPECT_EQ(Delivered(), c.delivered ? clicked : nothing);
    }
    CMessageDispatcher::Global().UnsubscribeAll(&switcher);

    // A click a pause after the switch is a click of its own.
    m_userPause += 800;
    PushClick();
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), (std::vector<int32_t>{MouseButton, MouseButton}));
}

// A key held down through a change of front: its auto-repeats, the text they type and its release
// reach nothing on the new front. A key held on one front repeats as before.
TEST_F(SdlEventGateTest, AKeyHeldThroughAChangeOfFrontRepeatsNothingIntoIt)
{
    PushKey(true, SDLK_a);
    PushText("a");
    PushKey(true, SDLK_a, true);
    PushText("a");
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), (std::vector<int32_t>{Key, TextInput, Key, TextInput}));

    m_front = 2;
    m_pump.ProcessEvents();
    m_pump.FrameDrawn();
    m_userPause = 500;
    PushKey(true, SDLK_a, true);
    PushText("a");
    PushKey(true, SDLK_a, true);
    PushText("a");
    PushKey(false, SDLK_a);
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), std::vector<int32_t>{});

    // Pressed anew on this front, the key and its repeats go through.
    PushKey(true, SDLK_a);
    PushText("a");
    PushKey(true, SDLK_a, true);
    PushText("a");
    PushKey(false, SDLK_a);
    m_pump.ProcessEvents();
    EXPECT_EQ(Delivered(), (std::vector<int32_t>{Key, TextInput, Key, TextInput, Key}));
}
