#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>

struct SDL_Window;

namespace multiviewer
{

// One event of a pen or other pointer device, in the form the pump turns into pen messages.
// This platform has no pointer-message source, so only tests feed these; the handling stays so
// that a pen source can be plugged in.
struct PointerEvent
{
    enum class Kind
    {
        Update,
        Down,
        Up,
        Enter,
        Leave,
    };
    Kind kind = Kind::Update;
    int pointerId = 0;
    // Position on the screen in pixels.
    int screenX = 0;
    int screenY = 0;
    bool isPen = true;
    bool pressureValid = false;
    // 0 to 1024 when valid.
    uint32_t pressure = 0;
};

// Gives each active pointer a small, stable index: the first pointer 0, a second simultaneous
// one 1, and an index freed by a lifted pointer is handed out again first.
class CPointerIndexTable
{
public:
    int GetPointerIndex(int pointerId, bool release);

private:
    std::unordered_map<int, int> m_indexById;
    std::set<int> m_freeIndices;
};

struct NormalizedPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

// The screen point relative to the window's client area, divided by its width and height, so
// 0 to 1 inside the window.
NormalizedPoint ScreenToClientNormalized(int screenX, int screenY, SDL_Window* window);

}  // namespace multiviewer
