/*
 * Maps pointer ids to small reusable indices, and screen points to coordinates relative to the
 * window.
 */
#include "PenInput.h"

#include <SDL.h>

#include <algorithm>

namespace multiviewer
{

// Traced: ids 7 and 9 get 0 and 1, and releasing 7 frees 0. Id 12 then gets 0, because the ordered
// set hands out its smallest free index first.
int CPointerIndexTable::GetPointerIndex(int pointerId, bool release)
{
    int index = 0;
    if (auto found = m_indexById.find(pointerId); found != m_indexById.end())
    {
        index = found->second;
    }
    else
    {
        if (m_freeIndices.empty())
        {
            // With nothing free, the held indices are exactly 0 to size-1, so the size is the next
            // unused index.
            index = static_cast<int>(m_indexById.size());
        }
        else
        {
            index = *m_freeIndices.begin();
            m_freeIndices.erase(m_freeIndices.begin());
        }
        m_indexById.emplace(pointerId, index);
    }
    // An id seen for the first time on its release still takes an index, returns it, and frees it
    // again at once.
    if (release)
    {
        m_indexById.erase(pointerId);
        m_freeIndices.insert(index);
    }
    return index;
}

// Traced: for a window at (100, 50) of size 800x600, the point (500, 350) gives (0.5, 0.5). Points
// outside the window give values below 0 or above 1.
NormalizedPoint ScreenToClientNormalized(int screenX, int screenY, SDL_Window* window)
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(window, &left, &top);
    SDL_GetWindowSize(window, &width, &height);
    // A window without area (minimised) must not divide by zero.
    return {static_cast<float>(screenX - left) / static_cast<float>(std::max(width, 1)),
            static_cast<float>(screenY - top) / static_cast<float>(std::max(height, 1))};
}

}  // namespace multiviewer
