/*
 * Translates SDL keycodes and key modifier bits into the GUI library's key identifiers and
 * modifier flags. Keys that come in runs (digits, letters, function keys, keypad 1 to 9) are
 * mapped by their offset from the run's first key, and every other key is looked up in a fixed
 * table. Modifier bits are tested one group at a time and OR-ed together.
 */
#include "RocketKeys.h"

#include <SDL.h>

#include <unordered_map>

namespace multiviewer
{

using namespace Rml::Input;

KeyIdentifier SdlKeyToRmlKey(int32_t keycode)
{
    // Each run relies on both enums listing the keys in the same order: SDLK_c is SDLK_a + 2, so
    // it maps to KI_A + 2, which is KI_C.
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return static_cast<KeyIdentifier>(KI_0 + (keycode - SDLK_0));
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return static_cast<KeyIdentifier>(KI_A + (keycode - SDLK_a));
    // F1 to F12 and F13 to F24 are tested as two separate runs, so a keycode lying between F12 and
    // F13 never maps to a function key.
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12)
        return static_cast<KeyIdentifier>(KI_F1 + (keycode - SDLK_F1));
    if (keycode >= SDLK_F13 && keycode <= SDLK_F24)
        return static_cast<KeyIdentifier>(KI_F13 + (keycode - SDLK_F13));
    // Keypad 0 is outside this run and is taken from the table instead.
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9)
        return static_cast<KeyIdentifier>(KI_NUMPAD1 + (keycode - SDLK_KP_1));

    // Built once, on the first call that gets past the runs; a keycode missing from it yields
    // KI_UNKNOWN.
    static const std::unordered_map<int32_t, KeyIdentifier> keys = {
        {SDLK_BACKSPACE, KI_BACK},
        {SDLK_TAB, KI_TAB},
        {SDLK_RETURN, KI_RETURN},
        {SDLK_ESCAPE, KI_ESCAPE},
        {SDLK_SPACE, KI_SPACE},
        {SDLK_DELETE, KI_DELETE},
        {SDLK_CAPSLOCK, KI_CAPITAL},
        {SDLK_PRINTSCREEN, KI_SNAPSHOT},
        {SDLK_SCROLLLOCK, KI_SCROLL},
        {SDLK_PAUSE, KI_PAUSE},
        {SDLK_INSERT, KI_INSERT},
        {SDLK_HOME, KI_HOME},
        {SDLK_PAGEUP, KI_PRIOR},
        {SDLK_END, KI_END},
        {SDLK_PAGEDOWN, KI_NEXT},
        {SDLK_RIGHT, KI_RIGHT},
        {SDLK_LEFT, KI_LEFT},
        {SDLK_DOWN, KI_DOWN},
        {SDLK_UP, KI_UP},
        {SDLK_NUMLOCKCLEAR, KI_NUMLOCK},
        {SDLK_KP_DIVIDE, KI_DIVIDE},
        {SDLK_KP_MULTIPLY, KI_MULTIPLY},
        {SDLK_KP_MINUS, KI_SUBTRACT},
        {SDLK_KP_PLUS, KI_ADD},
        {SDLK_KP_ENTER, KI_NUMPADENTER},
        {SDLK_KP_0, KI_NUMPAD0},
        {SDLK_APPLICATION, KI_APPS},
        {SDLK_KP_EQUALS, KI_OEM_NEC_EQUAL},
        {SDLK_MENU, KI_LMENU},
        {SDLK_KP_COMMA, KI_DECIMAL},
        {SDLK_CLEAR, KI_CLEAR},
        {SDLK_LCTRL, KI_LCONTROL},
        {SDLK_RCTRL, KI_RCONTROL},
        {SDLK_LSHIFT, KI_LSHIFT},
        {SDLK_RSHIFT, KI_RSHIFT},
        {SDLK_LGUI, KI_LWIN},
        {SDLK_RGUI, KI_RWIN},
    };
    auto found = keys.find(keycode);
    return found == keys.end() ? KI_UNKNOWN : found->second;
}

int SdlModToRmlModifiers(int32_t modifiers)
{
    int result = 0;
    // The KMOD_ groups cover both the left and the right key, so either Shift sets KM_SHIFT.
    if (modifiers & KMOD_SHIFT)
        result |= KM_SHIFT;
    if (modifiers & KMOD_CTRL)
        result |= KM_CTRL;
    if (modifiers & KMOD_ALT)
        result |= KM_ALT;
    if (modifiers & KMOD_GUI)
        result |= KM_META;
    // Left Shift held with AltGr gives KM_SHIFT | KM_CTRL | KM_ALT.
    if (modifiers & KMOD_MODE)
        result |= KM_CTRL | KM_ALT;
    if (modifiers & KMOD_NUM)
        result |= KM_NUMLOCK;
    if (modifiers & KMOD_CAPS)
        result |= KM_CAPSLOCK;
    return result;
}

}  // namespace multiviewer
