/*
 * Translates SDL events into bus messages and holds the state that spans events: the drawable
 * scale that multiplies mouse positions, running wheel totals, a count of motion events to drop,
 * the minimised flag and pen pointer indices. ProcessEvents drains SDL's queue through the input
 * gate. FrameDrawn tells the gate when a changed front has reached the screen, so input made
 * before that picture can be told from input made after it. PublishDrawableSize runs once the
 * window exists and again on each resize, and mouse positions are scaled by its result.
 */
#include "SdlEventPump.h"

#include "MessageDispatcher.h"
#include "SdlHelpers.h"

#include <algorithm>

namespace multiviewer
{

// The smaller of the two ratios wins: a 2560x1440 drawable in a 1280x720 window gives 2, while
// 2560x1080 in 1280x720 gives 1.5.
float DrawableScale(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight)
{
    // A zero or negative window size would divide by zero, so the scale stays 1.
    if (windowWidth <= 0 || windowHeight <= 0)
        return 1.0f;
    return std::min(static_cast<float>(drawableHeight) / static_cast<float>(windowHeight),
                    static_cast<float>(drawableWidth) / static_cast<float>(windowWidth));
}

CSdlEventPump& GlobalSdlEventPump()
{
    // Built on first call and shared for the rest of the process.
    static CSdlEventPump pump;
    return pump;
}

void CSdlEventPump::ProcessEvents()
{
    // CheckFront runs before the first event and again after each press or key, because those are
    // the events whose handlers can change what is in front.
    m_gate.CheckFront();
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        // An event the gate refuses is dropped without any message.
        if (!m_gate.Admit(event))
            continue;
        Handle(event);
        // Its handler may have switched the screen or opened or closed a box.
        if (CInputGate::IsPressOrKey(event))
            m_gate.CheckFront();
    }
}

void CSdlEventPump::FrameDrawn()
{
    // With the front unchanged there is nothing to stamp, so most frames skip the pump and the
    // wait below.
    if (!m_gate.FrontChangedSinceDrawn())
        return;
    // Moves what the window system holds into SDL's queue now, so those events are stamped no
    // later than the current tick.
    SDL_PumpEvents();
    // Events are stamped in whole milliseconds: those taken in the same one as the pump were
    // made before the picture, so the new front counts from the next one.
    const Uint32 pumped = SDL_GetTicks();
    Uint32 now = pumped;
    // Busy wait in 1 ms sleeps: pumped at 5000 ms, the loop runs until ticks read 5001 or later,
    // so the mark lies after every event already pumped.
    while (now == pumped)
    {
        SDL_Delay(1);
        now = SDL_GetTicks();
    }
    m_gate.MarkDrawn(now);
}

void CSdlEventPump::Handle(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_QUIT:
        // Quit publishes no message; the frame loop polls the flag instead.
        QuitRequested = true;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // SDL sends typed characters as separate text events, so a key that types a character
        // yields a key message here and a text message below.
        PublishMessage(MakeKeyMessage(event.key.keysym.sym, event.key.keysym.mod, event.type == SDL_KEYDOWN));
        break;
    case SDL_TEXTINPUT:
        PublishMessage(MakeTextInputMessage(event.text.text));
        break;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
    case SDL_MOUSEMOTION:
        HandleMouseMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouseButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        HandleMouseWheel(event.wheel);
        break;
    default:
        break;
    }
}

void CSdlEventPump::PublishDrawableSize(SDL_Window* window)
{
    int drawableWidth = 0;
    int drawableHeight = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    PublishMessage(MakeDrawableSizeMessage(drawableWidth, drawableHeight));
    m_drawableScale = DrawableScale(drawableWidth, drawableHeight, windowWidth, windowHeight);
}

void CSdlEventPump::HandleWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event)
    {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // If the window is gone no size is published, but the next motion event is still skipped.
        if (SDL_Window* window = SDL_GetWindowFromID(event.windowID))
            PublishDrawableSize(window);
        // Set to 1 here, while the count starts at 2, so one motion event is dropped after a
        // resize and two after start.
        m_motionEventsToSkip = 1;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // The flag lets a later RESTORED tell a return from a minimise apart from other restores,
        // which are left alone.
        m_minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (m_minimised)
        {
            m_minimised = false;
            // A maximised borderless window comes back from a minimise at its old size unless
            // it is maximised again.
            SDL_Window* window = SDL_GetWindowFromID(event.windowID);
            if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED))
            {
                // Restoring and then maximising again makes the window take the full size.
                SDL_RestoreWindow(window);
                SDL_MaximizeWindow(window);
            }
        }
        break;
    case SDL_WINDOWEVENT_LEAVE:
        // A leave goes out as a move to -1,-1 with no relative motion and device 0. It keeps the
        // vertical wheel total but sends 0 for the horizontal one.
        PublishMessage(MakeMouseMoveMessage({0, 0, 0, 0}, {-1, -1, m_wheelTotalY, 0}, 0));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        PublishMessage(MakeWindowFocusMessage(event.event == SDL_WINDOWEVENT_FOCUS_GAINED));
        break;
    default:
        break;
    }
}

// Positions come from the event itself rather than from SDL's current mouse state, so each
// message carries the position of its own event even when several are queued in one turn.
void CSdlEventPump::HandleMouseMotion(const SDL_MouseMotionEvent& event)
{
    // SDL gives mouse events made from touches this ID; they are dropped, so a touch does not also
    // act as a mouse.
    if (event.which == SDL_TOUCH_MOUSEID)
        return;
    if (m_motionEventsToSkip > 0)
    {
        --m_motionEventsToSkip;
        return;
    }
    // The scale is truncated, so 1.5 gives 1 and 2.0 gives 2; at scale 2, x = 640 is published as
    // 1280.
    const int k = PositionScale();
    PublishMessage(MakeMouseMoveMessage({event.xrel, event.yrel, 0, 0}, {event.x * k, event.y * k, m_wheelTotalY, 0},
                                        static_cast<int32_t>(event.which)));
}

void CSdlEventPump::HandleMouseButton(const SDL_MouseButtonEvent& event)
{
    if (event.which == SDL_TOUCH_MOUSEID)
        return;
    const int k = PositionScale();
    const bool pressed = event.type == SDL_MOUSEBUTTONDOWN;
    // A button message carries the button, its state and the scaled position, but no wheel totals.
    PublishMessage(MakeMouseButtonMessage(event.button, pressed, {event.x * k, event.y * k, 0, 0},
                                          static_cast<int32_t>(event.which)));
    // Captured while a button is down, so a drag outside the window keeps reporting.
    SDL_CaptureMouse(pressed ? SDL_TRUE : SDL_FALSE);
}

void CSdlEventPump::HandleMouseWheel(const SDL_MouseWheelEvent& event)
{
    // Scrolling down counts the vertical total up.
    m_wheelTotalY -= event.y;
    m_wheelTotalX += event.x;
    const int k = PositionScale();
    // Each message carries this event's deltas and the running totals: two notches down (y = -1
    // each) send a vertical delta of 1 each time, with totals 1 and then 2.
    PublishMessage(MakeMouseMoveMessage({0, 0, -event.y, event.x},
                                        {event.mouseX * k, event.mouseY * k, m_wheelTotalY, m_wheelTotalX},
                                        static_cast<int32_t>(event.which)));
}

void CSdlEventPump::HandlePointerEvent(const PointerEvent& event, SDL_Window* window)
{
    using Kind = PointerEvent::Kind;
    // Enter and leave matter only for a pen, as a proximity message; for any other pointer they
    // publish nothing.
    if (event.kind == Kind::Enter || event.kind == Kind::Leave)
    {
        if (event.isPen)
            PublishMessage(MakePenProximityMessage(event.kind == Kind::Enter));
        return;
    }
    // Pen positions are normalised client coordinates, not the drawable-scaled integers used for
    // the mouse.
    const NormalizedPoint position = ScreenToClientNormalized(event.screenX, event.screenY, window);
    // Divided by 1024, so a raw 512 gives 0.5; an event without valid pressure counts as full
    // pressure, 1.
    const float pressure = event.pressureValid ? static_cast<float>(event.pressure) / 1024.0f : 1.0f;
    // The index is looked up for every down, up and update event, with the flag set only on Up.
    const int index = m_pointerIndices.GetPointerIndex(event.pointerId, event.kind == Kind::Up);
    if (event.kind == Kind::Update)
        PublishMessage(MakePenMoveMessage(position.x, position.y, pressure, index));
    else
        PublishMessage(MakePenButtonMessage(event.kind == Kind::Down, position.x, position.y, pressure, index));
}

}  // namespace multiviewer
