// Preloaded by overview-vs-gstreamer.sh into the program it measures: counts the frames the
// program shows, each kind of call in an 8-byte file that the script reads while the program
// runs (a memory-mapped counter, so nothing waits on buffered output):
// - MV_SWAP_COUNTER_FILE: buffer swaps of an SDL GL window (SDL_GL_SwapWindow), the
//   multiviewer's frames;
// - MV_PUT_IMAGE_COUNTER_FILE: pictures put into an X window from client memory (XShmPutImage,
//   or XPutImage without shared memory), an X image sink's frames.
// A counter whose variable is unset is not kept. The GL driver puts its frames into the window
// with the same X calls, so a program is measured by one of the two counters only.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef struct _XDisplay Display;
typedef struct _XGC* GC;
typedef struct _XImage XImage;
typedef unsigned long Drawable;

static volatile uint64_t* swaps;
static volatile uint64_t* putImages;

static volatile uint64_t* OpenCounter(const char* variable)
{
    const char* path = getenv(variable);
    if (!path)
        return NULL;
    int file = open(path, O_RDWR | O_CREAT, 0600);
    if (file < 0)
        return NULL;
    void* mapped = MAP_FAILED;
    if (ftruncate(file, sizeof(uint64_t)) == 0)
        mapped = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    close(file);
    return mapped == MAP_FAILED ? NULL : mapped;
}

__attribute__((constructor)) static void OpenCounters(void)
{
    swaps = OpenCounter("MV_SWAP_COUNTER_FILE");
    putImages = OpenCounter("MV_PUT_IMAGE_COUNTER_FILE");
}

// The real function: the next definition after this library's, or, when the library defining it
// was opened privately (a plug-in's dependency, outside the global scope), its own.
static void* Real(const char* name, const char* library)
{
    void* function = dlsym(RTLD_NEXT, name);
    if (!function)
    {
        void* opened = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        if (opened)
            function = dlsym(opened, name);
    }
    if (!function)
        abort();
    return function;
}

static void Count(volatile uint64_t* counter)
{
    if (counter)
        __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*real)(SDL_Window*);
    if (!real)
        real = (void (*)(SDL_Window*))Real("SDL_GL_SwapWindow", "libSDL2-2.0.so.0");
    real(window);
    Count(swaps);
}

int XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sourceX, int sourceY, int x, int y,
                 unsigned int width, unsigned int height, int sendEvent)
{
    static int (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, int);
    if (!real)
        real = (int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, int))Real(
            "XShmPutImage", "libXext.so.6");
    Count(putImages);
    return real(display, drawable, gc, image, sourceX, sourceY, x, y, width, height, sendEvent);
}

int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sourceX, int sourceY, int x, int y,
              unsigned int width, unsigned int height)
{
    static int (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int);
    if (!real)
        real = (int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int))Real(
            "XPutImage", "libX11.so.6");
    Count(putImages);
    return real(display, drawable, gc, image, sourceX, sourceY, x, y, width, height);
}
