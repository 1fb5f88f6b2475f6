#include "InputGate.h"

#include <utility>

namespace multiviewer
{

void CInputGate::SetFrontSignature(Signature signature)
{
    m_signature = std::move(signature);
    m_drawnSignature = 0;
    m_changed = false;
    m_drawnAt.reset();
    m_heldKeys.clear();
    m_droppedButtons = 0;
}

void CInputGate::CheckFront()
{
    if (!m_signature || m_changed)
        return;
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

bool CInputGate::Admit(const SDL_Event& event)
{
    if (!m_signature)
        return true;
    const bool unseen = m_changed || MadeBeforeFrontDrawn(event.common.timestamp);
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const uint32_t bit = event.button.button < 32 ? 1u << event.button.button : 0u;
        if (event.type == SDL_MOUSEBUTTONUP)
        {
            const bool pressDropped = (m_droppedButtons & bit) != 0;
            m_droppedButtons &= ~bit;
            return !pressDropped;
        }
        if (unseen)
            m_droppedButtons |= bit;
        else
            m_droppedButtons &= ~bit;
        return !unseen;
    }
    case SDL_KEYDOWN:
        if (unseen)
        {
            m_heldKeys.erase(event.key.keysym.sym);
            return false;
        }
        m_heldKeys[event.key.keysym.sym] = m_front;
        return true;
    case SDL_KEYUP:
    {
        const auto held = m_heldKeys.find(event.key.keysym.sym);
        const bool pressedForThisFront = held != m_heldKeys.end() && held->second == m_front;
        if (held != m_heldKeys.end())
            m_heldKeys.erase(held);
        return pressedForThisFront;
    }
    case SDL_TEXTINPUT:
        return !unseen;
    default:
        return true;
    }
}

}  // namespace multiviewer
