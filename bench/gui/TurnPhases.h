#pragma once

#include <cstdint>

// Where the GUI thread's CPU time of a turn goes, measured from the GL and SDL calls the
// program makes (this benchmark's own definitions stand in for the drivers' and pass each call
// on). With Mesa's software renderer drawing on the calling thread, the phases are:
// - uploads: picture bytes into textures (glTexImage2D, glTexSubImage2D);
// - mipmaps: smaller levels made from them (glGenerateMipmap, completed before it returns);
// - draw: from the first drawing call of the turn until its pictures are rasterised (a
//   glFinish put before the swap, which the swap would otherwise do);
// - swap: handing the finished frame to the X server (SDL_GL_SwapWindow);
// - update: the rest of the turn (input, the views' own work, style, layout, the draw list).
struct TurnPhases
{
    int64_t update = 0, uploads = 0, mipmaps = 0, draw = 0, swap = 0;  // CPU nanoseconds
    int64_t uploadedBytes = 0;

    // Starts the measurement of one turn; the GL context must be current (on first use it
    // routes glGenerateMipmap through the benchmark).
    static void BeginTurn();
    // Ends it and adds its phases to the totals.
    static void EndTurn();
    // The totals since the last Reset.
    static const TurnPhases& Totals();
    static void Reset();
};
