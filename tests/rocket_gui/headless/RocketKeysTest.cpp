/*
 * Table tests mapping SDL keycodes and SDL modifier masks onto the GUI library's key identifiers
 * and modifier bits.
 */
#include "RocketKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace multiviewer;
using namespace Rml::Input;

namespace
{

TEST(RocketKeysTest, SdlKeycodesMapToTheGuiLibrarysKeys)
{
    struct Case
    {
        SDL_Keycode sdl;
        int expected;
    };
    // Most expected values are the raw numbers of Rml::Input key identifiers, so a change in the
    // enum's numbering fails the test; F12 is compared against KI_F12 itself. Keypad period, both
    // Alt keys and comma are expected to give 0.
    const Case cases[] = {
        {SDLK_BACKSPACE, 69},
        {SDLK_TAB, 70},
        {SDLK_RETURN, 72},
        {SDLK_ESCAPE, 81},
        {SDLK_SPACE, 1},
        {SDLK_0, 2},
        {SDLK_9, 11},
        {SDLK_a, 12},
        {SDLK_z, 37},
        {SDLK_DELETE, 99},
        {SDLK_CAPSLOCK, 74},
        {SDLK_F1, 107},
        {SDLK_F11, 117},
        {SDLK_F12, KI_F12},
        {SDLK_F13, 119},
        {SDLK_F24, 130},
        {SDLK_PRINTSCREEN, 97},
        {SDLK_SCROLLLOCK, 132},
        {SDLK_PAUSE, 73},
        {SDLK_INSERT, 98},
        {SDLK_HOME, 89},
        {SDLK_PAGEUP, 86},
        {SDLK_END, 88},
        {SDLK_PAGEDOWN, 87},
        {SDLK_RIGHT, 92},
        {SDLK_LEFT, 90},
        {SDLK_DOWN, 93},
        {SDLK_UP, 91},
        {SDLK_NUMLOCKCLEAR, 131},
        {SDLK_KP_DIVIDE, 67},
        {SDLK_KP_MULTIPLY, 62},
        {SDLK_KP_MINUS, 65},
        {SDLK_KP_PLUS, 63},
        {SDLK_KP_ENTER, 61},
        {SDLK_KP_1, 52},
        {SDLK_KP_9, 60},
        {SDLK_KP_0, 51},
        {SDLK_APPLICATION, 103},
        {SDLK_KP_EQUALS, 68},
        {SDLK_MENU, 142},
        {SDLK_KP_COMMA, 66},
        {SDLK_CLEAR, 71},
        {SDLK_LCTRL, 140},
        {SDLK_RCTRL, 141},
        {SDLK_LSHIFT, 138},
        {SDLK_RSHIFT, 139},
        {SDLK_LGUI, 101},
        {SDLK_RGUI, 102},
        {SDLK_KP_PERIOD, 0},
        {SDLK_LALT, 0},
        {SDLK_RALT, 0},
        {SDLK_COMMA, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(SdlKeyToRmlKey(c.sdl)), c.expected) << SDL_GetKeyName(c.sdl);
}

TEST(RocketKeysTest, SdlModifiersMapToTheGuiLibrarysBits)
{
    struct Case
    {
        int sdl;
        int expected;
    };
    // Left and right variants map to one shared bit, KMOD_MODE is expected to give CTRL together
    // with ALT, and combined masks map to the union of their bits.
    const Case cases[] = {
        {KMOD_NONE, 0},
        {KMOD_LSHIFT, KM_SHIFT},
        {KMOD_RSHIFT, KM_SHIFT},
        {KMOD_RCTRL, KM_CTRL},
        {KMOD_LALT, KM_ALT},
        {KMOD_RGUI, KM_META},
        {KMOD_MODE, KM_CTRL | KM_ALT},
        {KMOD_NUM, KM_NUMLOCK},
        {KMOD_CAPS, KM_CAPSLOCK},
        {KMOD_LSHIFT | KMOD_RCTRL | KMOD_CAPS, KM_SHIFT | KM_CTRL | KM_CAPSLOCK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlModToRmlModifiers(c.sdl), c.expected) << c.sdl;
}

}  // namespace
