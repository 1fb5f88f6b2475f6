/*
 * Resizes the borderless window from a drag handle. At drag start it notes the window size and the
 * pointer's screen position. Each drag step adds the pointer's travel to that size, snaps the
 * result to 16:9 and keeps it no smaller than a minimum scaled from the desktop scale.
 */
#include "ViewResize.h"

#include <Rml/ElementDocument.h>
#include <SDL.h>

#include <stdexcept>

#include "App.h"

namespace multiviewer
{

namespace
{

// The handle's sizes are laid out for a desktop scale of 1.5.
constexpr double kDesignScale = 1.5;
constexpr float kDesignMinimumWidth = 1568.0f;
constexpr float kDesignMinimumHeight = 882.0f;

}  // namespace

WindowSize MinimumWindowSize(float desktopScale)
{
    // For example, a desktop scale of 1.0 gives a factor of 2/3 and 1045 x 588, and 2.0 gives 2090
    // x 1176.
    const auto factor = static_cast<float>(static_cast<double>(desktopScale) / kDesignScale);
    return WindowSize{static_cast<int>(factor * kDesignMinimumWidth), static_cast<int>(factor * kDesignMinimumHeight)};
}

WindowSize ResizedWindowSize(int rawWidth, int rawHeight, const WindowSize& minimum)
{
    WindowSize size{rawWidth, rawHeight};
    // 0.0625 * 9 is 9/16. For example, raw 1600 x 1000 is narrower than 16:9 and becomes 1600 x
    // 900, while raw 2000 x 1000 is wider and becomes 1777 x 1000.
    if (static_cast<float>(size.width) / static_cast<float>(size.height) < 16.0f / 9.0f)
        size.height = static_cast<int>(static_cast<float>(size.width) * 0.0625f * 9.0f);
    else
        size.width = static_cast<int>(static_cast<float>(size.height) / 9.0f * 16.0f);
    // The height follows from the width, so the width alone decides.
    if (size.width < minimum.width)
        size = minimum;
    return size;
}

// The minimum is taken from the desktop scale once, when the view is built.
CViewResize::CViewResize() : CView("gui/view/resize.rml"), MinimumSize(MinimumWindowSize(AppInstance->GetScale()))
{
    Rml::Element* resizer = GetElementById("resizer");
    if (!resizer)
        throw std::runtime_error("The resize handle's document has no element \"resizer\"");
    Document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);
    resizer->AddEventListener(Rml::EventId::Dragstart,
                              CEventListener::Create([this](Rml::Event& event) { OnDragStart(event); }));
    resizer->AddEventListener(Rml::EventId::Drag, CEventListener::Create([this](Rml::Event& event) { OnDrag(event); }));
    resizer->AddEventListener(Rml::EventId::Dragend,
                              CEventListener::Create([this](Rml::Event& event) { OnDragEnd(event); }));
}

void CViewResize::Update()
{
    Document->PullToFront();
}

void CViewResize::OnDragStart(Rml::Event& /*event*/)
{
    Dragging = true;
    // The start size and pointer position are the fixed base of every OnDrag, so each step sizes
    // from them rather than from the previous step.
    SDL_GetWindowSize(AppInstance->GetWindow(), &DragStartSize.width, &DragStartSize.height);
    SDL_GetGlobalMouseState(&DragStartMouseX, &DragStartMouseY);
}

void CViewResize::OnDrag(Rml::Event& /*event*/)
{
    if (!Dragging)
        return;
    // The window grows from its top-left corner, so the pointer's travel on the screen is what
    // the size changes by.
    int mouseX = 0;
    int mouseY = 0;
    SDL_GetGlobalMouseState(&mouseX, &mouseY);
    const WindowSize size = ResizedWindowSize(mouseX + DragStartSize.width - DragStartMouseX,
                                              mouseY + DragStartSize.height - DragStartMouseY, MinimumSize);
    SDL_SetWindowSize(AppInstance->GetWindow(), size.width, size.height);
}

void CViewResize::OnDragEnd(Rml::Event& /*event*/)
{
    // Drag events arriving after this leave the window alone.
    Dragging = false;
}

}  // namespace multiviewer
