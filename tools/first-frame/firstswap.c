/* Loaded into the real program by tools/first-frame.sh: notes the time from
 * the program's start to its first frame's buffer swap, writes it to the
 * file named by THORNVALE_FIRST_FRAME_OUT and ends the program there. The
 * window's creation swaps twice (both buffers black) before any frame;
 * those swaps go through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static const int kCreationSwaps = 2;
static struct timespec started;
static int swaps;

__attribute__((constructor)) static void noteStart(void) { clock_gettime(CLOCK_MONOTONIC, &started); }

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    if (++swaps <= kCreationSwaps) {
        if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        if (real) real(window);
        return;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double ms = (double)(now.tv_sec - started.tv_sec) * 1e3 + (double)(now.tv_nsec - started.tv_nsec) / 1e6;
    const char* out = getenv("THORNVALE_FIRST_FRAME_OUT");
    FILE* file = out ? fopen(out, "w") : NULL;
    if (file) {
        fprintf(file, "%.1f\n", ms);
        fclose(file);
    }
    _exit(0);
}
