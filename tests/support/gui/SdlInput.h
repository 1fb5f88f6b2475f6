#pragma once

#include <SDL.h>

#include <string>

namespace Rml
{
class Element;
}

// Input as SDL reports it to a window: the events are queued, and the next pass of the event
// pump (a turn of the application's frame loop, or ProcessSdlEvents) delivers them through the
// message bus to the GUI. Positions are window pixels.

// The middle of an element's box, in window pixels.
SDL_Point ElementCentre(Rml::Element* element);

void PushMouseMove(SDL_Window* window, int x, int y);
void PushMouseButton(SDL_Window* window, int x, int y, Uint8 button, bool pressed);
// A move to the point, a press and a release there: a click made on purpose, stamped at least
// SDL's double-click time after the click before it, so that the event pump never takes it for
// the second click of a double click.
void PushClick(SDL_Window* window, int x, int y, Uint8 button = SDL_BUTTON_LEFT);
// PushClick at the element's middle.
void PushClickOn(SDL_Window* window, Rml::Element* element, Uint8 button = SDL_BUTTON_LEFT);
// Notches of the vertical wheel turned with the pointer at the point; positive notches scroll
// down, as a wheel turned towards the user does.
void PushMouseWheel(SDL_Window* window, int x, int y, int notches);
// Text typed into the focused element.
void PushText(SDL_Window* window, const std::string& utf8);
// A key pressed and released, with modifiers held (KMOD_LSHIFT...).
void PushKey(SDL_Window* window, SDL_Keycode key, Uint16 modifiers = KMOD_NONE);
void PushKeyEvent(SDL_Window* window, SDL_Keycode key, bool pressed, Uint16 modifiers = KMOD_NONE);
void PushWindowEvent(SDL_Window* window, SDL_WindowEventID event);

// Input stamped with the time the user made it, for input whose timing counts (a double click,
// a held key). SDL stamps what it takes from the window system; the forms above are stamped
// with the moment they are pushed. Times are SDL ticks (SDL_GetTicks).
// A move to the point, a press counted by SDL as the clicks-th of a multi-click, and a release.
void PushClickMadeAt(SDL_Window* window, SDL_Point point, Uint32 ticks, Uint8 clicks = 1);
// A key press (an auto-repeat of a held key when repeat is set) or release.
void PushKeyMadeAt(SDL_Window* window, SDL_Keycode key, bool pressed, Uint32 ticks, bool repeat = false);

// Whether Shift counts as held for everything that asks SDL (SDL_GetModState).
void HoldShift(bool held);
// Moves the system's pointer to a point of the screen; the window hears of it as a real move.
void WarpPointer(int screenX, int screenY);
