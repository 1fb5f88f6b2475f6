#pragma once

#include "InputGate.h"
#include "PenInput.h"

#include <SDL.h>

#include <utility>

namespace multiviewer
{

// Turns SDL's window, keyboard and mouse events (and pointer events, see PenInput.h) into
// messages on the process-wide bus, one message per event, published at once.
class CSdlEventPump
{
public:
    // Takes every waiting event from SDL's queue and handles those the input gate lets through.
    void ProcessEvents();
    void Handle(const SDL_Event& event);
    void HandlePointerEvent(const PointerEvent& event, SDL_Window* window);

    // Reads the window's drawable and window sizes, publishes the drawable size and takes the
    // drawable scale from them.
    void PublishDrawableSize(SDL_Window* window);
    // Mouse positions are multiplied by the integer part of this scale.
    void SetDrawableScale(float scale) { m_drawableScale = scale; }

    // What is in front of the user, for the input gate (InputGate.h); none lets every event
    // through.
    void SetFrontSignature(CInputGate::Signature signature) { m_gate.SetFrontSignature(std::move(signature)); }
    // A picture is on screen. When it shows a changed front, every event the window system
    // holds is stamped now, and what comes later counts as made with the new front in view.
    void FrameDrawn();

private:
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleMouseMotion(const SDL_MouseMotionEvent& event);
    void HandleMouseButton(const SDL_MouseButtonEvent& event);
    void HandleMouseWheel(const SDL_MouseWheelEvent& event);
    int PositionScale() const { return static_cast<int>(m_drawableScale); }

    float m_drawableScale = 1.0f;
    // The first motion events after start and after a resize carry stale positions.
    int m_motionEventsToSkip = 2;
    bool m_minimised = false;
    int m_wheelTotalY = 0;
    int m_wheelTotalX = 0;
    CPointerIndexTable m_pointerIndices;
    CInputGate m_gate;
};

// min(drawable height / window height, drawable width / window width); 1 for a window without
// area.
float DrawableScale(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight);

// The pump that ProcessSdlEvents and CreateSdlWindow use.
CSdlEventPump& GlobalSdlEventPump();

}  // namespace multiviewer
