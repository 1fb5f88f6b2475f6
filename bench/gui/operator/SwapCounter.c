// Preloaded into the multiviewer by overview-vs-gstreamer.sh: counts the frames the program
// shows (its SDL_GL_SwapWindow calls) in an 8-byte file named by MV_SWAP_COUNTER_FILE, which the
// script reads while the program runs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;

static volatile uint64_t* counter;

__attribute__((constructor)) static void OpenCounter(void)
{
    const char* path = getenv("MV_SWAP_COUNTER_FILE");
    if (!path)
        return;
    int file = open(path, O_RDWR | O_CREAT, 0600);
    if (file < 0 || ftruncate(file, sizeof(uint64_t)) != 0)
        return;
    void* mapped = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    close(file);
    if (mapped != MAP_FAILED)
        counter = mapped;
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*real)(SDL_Window*);
    if (!real)
        real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    if (counter)
        __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
}
