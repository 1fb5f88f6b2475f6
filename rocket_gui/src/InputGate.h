#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace multiviewer
{

// Keeps presses and keys away from what the user had not seen when making them.
//
// What is in front (the screen, the boxes over it, the dialogs open in them) changes at a view
// switch, when a box or dialog opens or closes. A switch can take most of a second without a GPU,
// and what the user pressed meanwhile was aimed at the old front: a double click on a button
// that switches the screen would otherwise press whatever the new screen has at that spot.
// SDL stamps every event with the time it took it from the window system. The gate drops button
// presses, key presses and typed text stamped before the front was last drawn, all of them while
// a change is not drawn yet, the release of every press it dropped, and a key's release when
// the front changed since its press (a box acts on the release of Return: the release of a
// Return that was pressed for the screen below must not answer it).
//
// A front drawn in time is not enough: screens switch in a fraction of a second, quicker than a
// double click, so the second click of a double click on a button that switches the screen would
// land on the new one. A press that continues a multi-click (SDL counts it as one, or it comes
// within SDL's double-click time and radius of the button's previous press) is dropped with its
// release when the front changed since the press that began the multi-click. A press dropped as
// made before the front was drawn ties its multi-click to no front: it was aimed at what the user
// saw then, and so is everything that continues it, whatever the window shows by then (a box that
// opened by itself just before the first click of a double click). Likewise a key's
// auto-repeat is dropped, with the text it types and its release, when the key was pressed for
// another front.
//
// The application says what its front is through a signature: a number that changes whenever
// the front changes. Without one the gate lets everything through.
class CInputGate
{
public:
    using Signature = std::function<std::size_t()>;

    void SetFrontSignature(Signature signature);
    // Notes whether the front changed since it was last drawn; before a pass over the events
    // and after every press or key delivered (its handler may have changed the front).
    void CheckFront();
    // Whether the event goes on to the GUI; remembers what it decided for presses.
    bool Admit(const SDL_Event& event);
    // Whether the front changed since it was last drawn.
    bool FrontChangedSinceDrawn();
    // The front as it is now is on screen from this time on (SDL ticks): events stamped
    // earlier were made before.
    void MarkDrawn(Uint32 ticks);

    // Presses, key presses, releases and typed text: the events the gate decides on.
    static bool IsPressOrKey(const SDL_Event& event);

private:
    // The last press of a mouse button and the front its multi-click began on; none once a press
    // of the multi-click was dropped as made before the front was drawn.
    struct ButtonPresses
    {
        Uint32 timestamp = 0;
        Sint32 x = 0;
        Sint32 y = 0;
        std::optional<uint64_t> multiClickFront;
    };

    bool MadeBeforeFrontDrawn(Uint32 timestamp) const;
    bool AdmitButton(const SDL_MouseButtonEvent& event, bool unseen);
    bool AdmitKeyDown(const SDL_KeyboardEvent& event, bool unseen);
    static bool ContinuesMultiClick(const SDL_MouseButtonEvent& press, const ButtonPresses& previous);

    Signature m_signature;
    std::size_t m_drawnSignature = 0;
    bool m_changed = false;
    // The time from which the front on screen was seen; none before the first picture.
    std::optional<Uint32> m_drawnAt;
    // Counts the changes of the front; a held key remembers the one it was pressed in.
    uint64_t m_front = 0;
    std::unordered_map<SDL_Keycode, uint64_t> m_heldKeys;
    // Bit b: the press of mouse button b was dropped, so its release is dropped too.
    uint32_t m_droppedButtons = 0;
    std::unordered_map<Uint8, ButtonPresses> m_lastPresses;
    // The last key press was dropped: the text it types goes with it.
    bool m_keyPressDropped = false;
};

}  // namespace multiviewer
