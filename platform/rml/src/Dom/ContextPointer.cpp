// Pointer input. Finding the element under the pointer needs layout, so until the layout
// stage exists the pointer position is only recorded.
#include "Rml/Context.h"

namespace Rml
{

bool Context::ProcessMouseMove(int x, int y, int)
{
    mouse_position_ = {x, y};
    return true;
}

bool Context::ProcessMouseButtonDown(int, int)
{
    return true;
}

bool Context::ProcessMouseButtonUp(int, int)
{
    return true;
}

bool Context::ProcessMouseWheel(float, int)
{
    return true;
}

}  // namespace Rml
