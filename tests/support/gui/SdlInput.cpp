/*
 * Builds SDL events for a window by hand and queues them, so tests can feed the application mouse,
 * wheel, key, text and window input. Untimed helpers queue through SDL_PushEvent; clicks and the
 * timed forms go through PushMadeAt to keep their own stamp. NoteClickAt keeps one record of the
 * latest click stamp, which PushClick uses to space deliberate clicks and which PushClickMadeAt
 * also advances.
 */
#include "SdlInput.h"

#include <Rml/Element.h>
#include <gtest/gtest.h>

namespace
{

void Push(SDL_Event& event)
{
    // A failed ASSERT here returns from this helper only, marking the test failed while the caller
    // goes on.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Queued as it is, stamp included.
void PushMadeAt(SDL_Event& event, Uint32 ticks)
{
    event.common.timestamp = ticks;
    ASSERT_EQ(SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0), 1) << SDL_GetError();
}

// When the last click was made, in SDL ticks.
Uint32 lastClickTicks = 0;
// Tells "no click yet" apart from a click stamped at tick 0.
bool anyClick = false;

void NoteClickAt(Uint32 ticks)
{
    // The signed difference keeps the comparison right across tick wrap-around and moves the
    // record only forward: with the last click at 1000, a timed click at 900 leaves it at 1000.
    if (!anyClick || static_cast<Sint32>(ticks - lastClickTicks) > 0)
        lastClickTicks = ticks;
    anyClick = true;
}

// A click the user makes on purpose comes later than a double click could follow the one
// before: a test clicks far quicker than a hand, and the event pump takes a second click on a
// spot within SDL's double-click time (500 ms) after the screen changed as the tail of a double
// click aimed at the old screen. Such a click is stamped as made that long after the last one.
Uint32 DeliberateClickTicks()
{
    constexpr Uint32 kApart = 600;
    const Uint32 now = SDL_GetTicks();
    // With the last click at 1000 and now at 1200, 1000 + 600 - 1200 is positive, so the click is
    // stamped 1600, ahead of now; at now 1700 it is stamped 1700.
    const Uint32 ticks = anyClick && static_cast<Sint32>(lastClickTicks + kApart - now) > 0 ? lastClickTicks + kApart : now;
    NoteClickAt(ticks);
    return ticks;
}

SDL_Event MouseMoveEvent(SDL_Window* window, int x, int y)
{
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(window);
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event MouseButtonEvent(SDL_Window* window, int x, int y, Uint8 button, bool pressed, Uint8 clicks)
{
    SDL_Event event{};
    event.button.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = button;
    event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event KeyEvent(SDL_Window* window, SDL_Keycode key, bool pressed, Uint16 modifiers, bool repeat)
{
    SDL_Event event{};
    event.key.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    // The scancode is derived from the keycode, so handlers that read either one see the same key.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    return event;
}

}  // namespace

SDL_Point ElementCentre(Rml::Element* element)
{
    // Offsets are halved before the sum is truncated: left 100.5 and width 41 give 121.
    return SDL_Point{static_cast<int>(element->GetAbsoluteLeft() + element->GetOffsetWidth() / 2),
                     static_cast<int>(element->GetAbsoluteTop() + element->GetOffsetHeight() / 2)};
}

void PushMouseMove(SDL_Window* window, int x, int y)
{
    SDL_Event event = MouseMoveEvent(window, x, y);
    Push(event);
}

void PushMouseButton(SDL_Window* window, int x, int y, Uint8 button, bool pressed)
{
    SDL_Event event = MouseButtonEvent(window, x, y, button, pressed, 1);
    Push(event);
}

void PushClick(SDL_Window* window, int x, int y, Uint8 button)
{
    const Uint32 ticks = DeliberateClickTicks();
    SDL_Event move = MouseMoveEvent(window, x, y);
    // All three events share one stamp, and the move comes first so the pointer is at the point
    // when the press arrives.
    PushMadeAt(move, ticks);
    SDL_Event press = MouseButtonEvent(window, x, y, button, true, 1);
    PushMadeAt(press, ticks);
    SDL_Event release = MouseButtonEvent(window, x, y, button, false, 1);
    PushMadeAt(release, ticks);
}

void PushClickOn(SDL_Window* window, Rml::Element* element, Uint8 button)
{
    ASSERT_NE(element, nullptr);
    const SDL_Point centre = ElementCentre(element);
    PushClick(window, centre.x, centre.y, button);
}

void PushMouseWheel(SDL_Window* window, int x, int y, int notches)
{
    SDL_Event event{};
    event.wheel.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(window);
    event.wheel.y = -notches;  // SDL counts turns away from the user up
    event.wheel.preciseY = static_cast<float>(-notches);
    // Normal direction means no flipping: 3 notches give y -3, a scroll down.
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.mouseX = x;
    event.wheel.mouseY = y;
    Push(event);
}

void PushText(SDL_Window* window, const std::string& utf8)
{
    SDL_Event event{};
    event.text.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(window);
    // Text longer than the event's fixed buffer is cut to fit it.
    SDL_strlcpy(event.text.text, utf8.c_str(), sizeof(event.text.text));
    Push(event);
}

void PushKeyEvent(SDL_Window* window, SDL_Keycode key, bool pressed, Uint16 modifiers)
{
    SDL_Event event = KeyEvent(window, key, pressed, modifiers, false);
    Push(event);
}

void PushKey(SDL_Window* window, SDL_Keycode key, Uint16 modifiers)
{
    PushKeyEvent(window, key, true, modifiers);
    PushKeyEvent(window, key, false, modifiers);
}

void PushClickMadeAt(SDL_Window* window, SDL_Point point, Uint32 ticks, Uint8 clicks)
{
    // Recording the stamp makes a later PushClick keep its distance from this click too.
    NoteClickAt(ticks);
    SDL_Event move = MouseMoveEvent(window, point.x, point.y);
    PushMadeAt(move, ticks);
    SDL_Event press = MouseButtonEvent(window, point.x, point.y, SDL_BUTTON_LEFT, true, clicks);
    PushMadeAt(press, ticks);
    // A click takes a moment between press and release.
    SDL_Event release = MouseButtonEvent(window, point.x, point.y, SDL_BUTTON_LEFT, false, clicks);
    PushMadeAt(release, ticks + 50);
}

void PushKeyMadeAt(SDL_Window* window, SDL_Keycode key, bool pressed, Uint32 ticks, bool repeat)
{
    SDL_Event event = KeyEvent(window, key, pressed, KMOD_NONE, repeat);
    PushMadeAt(event, ticks);
}

void PushWindowEvent(SDL_Window* window, SDL_WindowEventID windowEvent)
{
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window);
    event.window.event = static_cast<Uint8>(windowEvent);
    Push(event);
}

void HoldShift(bool held)
{
    // Both Shift bits are cleared and only the left one set back, other modifiers kept: Ctrl with
    // right Shift, released, leaves Ctrl alone.
    const SDL_Keymod others = static_cast<SDL_Keymod>(SDL_GetModState() & ~KMOD_SHIFT);
    SDL_SetModState(held ? static_cast<SDL_Keymod>(others | KMOD_LSHIFT) : others);
}

void WarpPointer(int screenX, int screenY)
{
    // Goes through the window system instead of the event queue, in screen rather than window
    // coordinates.
    SDL_WarpMouseGlobal(screenX, screenY);
}
