#pragma once

#include "View.h"

namespace multiviewer
{

struct MessageHeader;

// How tall the title bar is drawn in the window, in pixels, not counting the line below it: its
// buttons' height at the desktop scale, whatever the window's size. In a window smaller than its
// display that is more density-independent pixels than in one that fills it.
float TitlebarHeightPx(float desktopScale);

// The borderless window's title bar: minimise, maximise or restore, and close, and a drag on
// the bar's background moves the window. Shows its own document from the start, over every
// other one, and lives as long as the application.
class CViewTitlebar : public CView
{
public:
    CViewTitlebar();
    ~CViewTitlebar() override;

    // The maximise button shows what it will do: restore while maximised, else maximise.
    void SetMaximized(bool maximized);
    // Sizes the buttons for the desktop scale, whatever the window's size, and keeps the open
    // lists of selects below the bar.
    void UpdateButtonScale();

private:
    void OnMaximizeClick(Rml::Event& event);
    void OnMouseDown(Rml::Event& event);
    static void OnMouseMove(void* self, const MessageHeader* message);
    static void OnMouseButton(void* self, const MessageHeader* message);
    static void OnWindowFocus(void* self, const MessageHeader* message);
    static void OnDrawableSize(void* self, const MessageHeader* message);

    bool Dragging = false;
    int DragStartMouseX = 0;
    int DragStartMouseY = 0;
    int DragStartWindowX = 0;
    int DragStartWindowY = 0;
};

}  // namespace multiviewer
