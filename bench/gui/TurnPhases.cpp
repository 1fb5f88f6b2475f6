/*
 * Times the GUI thread's turn phases by defining glTexImage2D, glTexSubImage2D, glClear,
 * glDrawElements and SDL_GL_SwapWindow with C linkage, so the program's calls land here first and
 * are forwarded to the next definition found through dlsym. glGenerateMipmap is reached through a
 * function pointer, so BeginTurn swaps that pointer for a timed wrapper instead. All hooks share
 * one Turn record and running totals: BeginTurn starts measuring, the hooked calls add time and
 * bytes while measuring, and EndTurn derives draw and update from what was recorded. Calls made
 * outside a turn are forwarded untimed.
 */
#include "TurnPhases.h"

#include <GL/glew.h>
#include <SDL.h>
#include <dlfcn.h>

#include <ctime>

namespace
{

// CPU time of the calling thread only, so work on the compositors' preview threads never enters
// the phases.
int64_t ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Turn
{
    bool measuring = false;
    int64_t start = 0;
    int64_t drawStart = -1;  // when the first drawing call of the turn came
    TurnPhases phases;
};

Turn current;
TurnPhases totals;
PFNGLGENERATEMIPMAPPROC realGenerateMipmap = nullptr;

// The definition this program's calls would have reached without the benchmark's.
template <class Function>
Function Next(const char* name)
{
    // RTLD_NEXT skips this object, so the lookup finds the definition after these; looking the
    // name up plainly would return the hook itself and recurse.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void MarkDrawing()
{
    // Only the first drawing call of a turn sets the start; later calls leave it.
    if (current.measuring && current.drawStart < 0)
        current.drawStart = ThreadCpuNanoseconds();
}

// Whether pixels come from a pixel-unpack buffer (a null pointer is then an offset into it).
bool UnpackBufferBound()
{
    GLint buffer = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer);
    return buffer != 0;
}

int BytesPerPixel(GLenum format)
{
    // The type is not consulted: GL_RGB at 1920 x 1080 counts 6220800 bytes, and any other format
    // counts 4 per pixel.
    return format == GL_RGB || format == GL_BGR ? 3 : 4;
}

// Runs call, adding its CPU time to the phase while a turn is measured.
template <class Call>
void Timed(int64_t TurnPhases::*phase, Call call)
{
    if (!current.measuring)
    {
        call();
        return;
    }
    const int64_t start = ThreadCpuNanoseconds();
    call();
    current.phases.*phase += ThreadCpuNanoseconds() - start;
}

void GLAPIENTRY TimedGenerateMipmap(GLenum target)
{
    Timed(&TurnPhases::mipmaps, [&] {
        realGenerateMipmap(target);
        // The software renderer may defer the work, so finishing here keeps the mipmap cost inside
        // this span.
        glFinish();
    });
}

}  // namespace

extern "C" {

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels)
{
    static const auto real = Next<decltype(&glTexImage2D)>("glTexImage2D");
    // A null pointer with no unpack buffer only allocates storage, so it adds no bytes.
    if (current.measuring && (pixels || UnpackBufferBound()))
        current.phases.uploadedBytes += int64_t{width} * height * BytesPerPixel(format);
    Timed(&TurnPhases::uploads,
          [&] { real(target, level, internalFormat, width, height, border, format, type, pixels); });
}

void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                     GLenum type, const void* pixels)
{
    static const auto real = Next<decltype(&glTexSubImage2D)>("glTexSubImage2D");
    if (current.measuring)
        current.phases.uploadedBytes += int64_t{width} * height * BytesPerPixel(format);
    Timed(&TurnPhases::uploads, [&] { real(target, level, x, y, width, height, format, type, pixels); });
}

void glClear(GLbitfield mask)
{
    static const auto real = Next<decltype(&glClear)>("glClear");
    MarkDrawing();
    real(mask);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static const auto real = Next<decltype(&glDrawElements)>("glDrawElements");
    MarkDrawing();
    real(mode, count, type, indices);
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static const auto real = Next<decltype(&SDL_GL_SwapWindow)>("SDL_GL_SwapWindow");
    MarkDrawing();
    glFinish();
    Timed(&TurnPhases::swap, [&] { real(window); });
}

}  // extern "C"

void TurnPhases::BeginTurn()
{
    // Taking the pointer only once keeps a later BeginTurn from wrapping the wrapper, which would
    // make realGenerateMipmap call itself.
    if (!realGenerateMipmap && glGenerateMipmap)
    {
        realGenerateMipmap = glGenerateMipmap;
        glGenerateMipmap = TimedGenerateMipmap;
    }
    current = Turn{};
    current.measuring = true;
    current.start = ThreadCpuNanoseconds();
}

void TurnPhases::EndTurn()
{
    const int64_t end = ThreadCpuNanoseconds();
    TurnPhases& phases = current.phases;
    // Drawing runs from its first call to the end of the turn, the swap apart.
    const int64_t drawing = current.drawStart >= 0 ? end - current.drawStart : 0;
    // Example: a 10 ms turn whose first draw came at 6 ms has drawing 4 ms; with swap 1, uploads 2
    // and mipmaps 1, draw is 3 and update 10 - 4 - 2 - 1 = 3.
    phases.draw = drawing - phases.swap;
    phases.update = end - current.start - drawing - phases.uploads - phases.mipmaps;
    current.measuring = false;
    totals.update += phases.update;
    totals.uploads += phases.uploads;
    totals.mipmaps += phases.mipmaps;
    totals.draw += phases.draw;
    totals.swap += phases.swap;
    totals.uploadedBytes += phases.uploadedBytes;
}

const TurnPhases& TurnPhases::Totals()
{
    return totals;
}

void TurnPhases::Reset()
{
    // Clears only the totals; a turn in progress keeps its own phases.
    totals = TurnPhases{};
}
