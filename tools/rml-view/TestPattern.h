#pragma once

#include <cstdint>
#include <vector>

namespace rmlview
{

// A moving test picture for a live video slot, width x height BGRA: colour bars tinted by the
// slot, a fine diagonal grating that shows aliasing when the picture is minified badly, and
// a white bar that sweeps across once every two seconds.
void DrawTestPattern(int slot, double seconds, int width, int height, std::vector<uint8_t>& bgra);

}  // namespace rmlview
