#pragma once

#include "View.h"

namespace multiviewer
{

struct MessageHeader;

// A window size in pixels.
struct WindowSize
{
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The smallest window the handle makes at a desktop scale: 1568 x 882 at 1.5, in proportion
// below and above.
WindowSize MinimumWindowSize(float desktopScale);
// The size the handle gives a window dragged to the raw size: 16:9 (the width rules when the raw
// size is narrower, the height when wider), and the minimum when narrower than its width.
WindowSize ResizedWindowSize(int rawWidth, int rawHeight, const WindowSize& minimum);

// The handle in the window's lower right corner that resizes the borderless window, keeping the
// picture area at 16:9. Stays in front of every other document; shown while the window is
// restored.
class CViewResize : public CView
{
public:
    CViewResize();

    // Keeps the handle above every other document, message boxes included.
    void Update() override;

    const WindowSize& GetMinimumSize() const { return MinimumSize; }

private:
    void OnDragStart(Rml::Event& event);
    void OnDrag(Rml::Event& event);
    void OnDragEnd(Rml::Event& event);

    bool Dragging = false;
    WindowSize DragStartSize;
    int DragStartMouseX = 0;
    int DragStartMouseY = 0;
    WindowSize MinimumSize;
};

}  // namespace multiviewer
