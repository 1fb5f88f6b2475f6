/*
 * Decides which SDL input events reach the current front by comparing a caller-given signature
 * with the one recorded at the last draw. Once the signature differs, the front counter advances
 * and new presses and key-downs are dropped until MarkDrawn. The same holds for presses
 * timestamped before the drawn frame. Releases, key repeats and text input follow the fate of
 * their press. SetFrontSignature resets all of this, and without a signature every event passes.
 */
#include "InputGate.h"

#include <cstdlib>
#include <utility>

namespace multiviewer
{

namespace
{

// SDL's setting when the hint gives one, else SDL's own default.
int HintOr(const char* hint, int fallback)
{
    const char* value = SDL_GetHint(hint);
    // atoi gives 0 for text that is not a number.
    return value && *value ? std::atoi(value) : fallback;
}

}  // namespace

void CInputGate::SetFrontSignature(Signature signature)
{
    m_signature = std::move(signature);
    m_drawnSignature = 0;
    m_changed = false;
    m_drawnAt.reset();
    m_heldKeys.clear();
    m_droppedButtons = 0;
    m_lastPresses.clear();
    m_keyPressDropped = false;
}

void CInputGate::CheckFront()
{
    if (!m_signature || m_changed)
        return;
    // m_changed stays set until MarkDrawn, so the counter advances once per change and the
    // signature is not recomputed meanwhile.
    if (m_signature() != m_drawnSignature)
    {
        m_changed = true;
        ++m_front;
    }
}

bool CInputGate::FrontChangedSinceDrawn()
{
    CheckFront();
    return m_changed;
}

void CInputGate::MarkDrawn(Uint32 ticks)
{
    m_drawnAt = ticks;
    m_drawnSignature = m_signature ? m_signature() : 0;
    m_changed = false;
}

bool CInputGate::IsPressOrKey(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        return true;
    default:
        return false;
    }
}

bool CInputGate::MadeBeforeFrontDrawn(Uint32 timestamp) const
{
    // Tick counts wrap after 49 days; their difference does not.
    return m_drawnAt && static_cast<Sint32>(*m_drawnAt - timestamp) > 0;
}

bool CInputGate::ContinuesMultiClick(const SDL_MouseButtonEvent& press, const ButtonPresses& previous)
{
    if (press.clicks > 1)
        return true;
    // SDL counts clicks the same way, with the same defaults (500 ms, 32 pixels).
    const int time = HintOr(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, 500);
    const int radius = HintOr(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, 32);
    // With time 500, a press at 1400 after one at 1000 gives 100 > 0 and continues; a press at
    // 1600 gives -100.
    const bool soon = static_cast<Sint32>(previous.timestamp + static_cast<Uint32>(time) - press.timestamp) > 0;
    return soon && std::abs(press.x - previous.x) <= radius && std::abs(press.y - previous.y) <= radius;
}

bool CInputGate::AdmitButton(const SDL_MouseButtonEvent& event, bool unseen)
{
    // Buttons 32 and up get no bit, so their releases are always admitted.
    const uint32_t bit = event.button < 32 ? 1u << event.button : 0u;
    if (event.type == SDL_MOUSEBUTTONUP)
    {
        const bool pressDropped = (m_droppedButtons & bit) != 0;
        m_droppedButtons &= ~bit;
        return !pressDropped;
    }
    const auto previous = m_lastPresses.find(event.button);
    const bool continues = previous != m_lastPresses.end() && ContinuesMultiClick(event, previous->second);
    // A multi-click keeps the front of its first press, so a later click passes only if that first
    // press was made for the current front.
    std::optional<uint64_t> multiClickFront = continues ? previous->second.multiClickFront : m_front;
    if (unseen)
        multiClickFront.reset();
    m_lastPresses[event.button] = {event.timestamp, event.x, event.y, multiClickFront};
    const bool admitted = !unseen && multiClickFront == m_front;
    if (admitted)
        m_droppedButtons &= ~bit;
    else
        m_droppedButtons |= bit;
    return admitted;
}

bool CInputGate::AdmitKeyDown(const SDL_KeyboardEvent& event, bool unseen)
{
    const auto held = m_heldKeys.find(event.keysym.sym);
    bool admitted = !unseen;
    if (event.repeat)
        // The key stays held for the front it was pressed for, so its release is judged by that.
        admitted = admitted && held != m_heldKeys.end() && held->second == m_front;
    else if (admitted)
        m_heldKeys[event.keysym.sym] = m_front;
    else if (held != m_heldKeys.end())
        m_heldKeys.erase(held);
    // Kept for any text input this key-down produces.
    m_keyPressDropped = !admitted;
    return admitted;
}

bool CInputGate::Admit(const SDL_Event& event)
{
    if (!m_signature)
        return true;
    const bool unseen = m_changed || MadeBeforeFrontDrawn(event.common.timestamp);
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return AdmitButton(event.button, unseen);
    case SDL_KEYDOWN:
        return AdmitKeyDown(event.key, unseen);
    case SDL_KEYUP:
    {
        m_keyPressDropped = false;
        const auto held = m_heldKeys.find(event.key.keysym.sym);
        // A key pressed for an earlier front, or never seen pressed, is released without being
        // admitted.
        const bool pressedForThisFront = held != m_heldKeys.end() && held->second == m_front;
        if (held != m_heldKeys.end())
            m_heldKeys.erase(held);
        return pressedForThisFront;
    }
    case SDL_TEXTINPUT:
        return !unseen && !m_keyPressDropped;
    default:
        // Motion, wheel and all other events pass.
        return true;
    }
}

}  // namespace multiviewer
