/* Loaded into the real program by tools/first-frame.sh: notes the time from
 * the program's start to its first frame's buffer swap, writes it to the
 * file named by THORNVALE_FIRST_FRAME_OUT and ends the program there. The
 * window's creation swaps twice (both buffers black) before any frame;
 * those swaps go through. With THORNVALE_WINDOWS_OUT it also writes there
 * how many windows the program made by then. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static const int kCreationSwaps = 2;
static struct timespec started;
static int swaps;
static int windows;

void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, unsigned flags) {
    static void* (*real)(const char*, int, int, int, int, unsigned);
    if (!real) real = (void* (*)(const char*, int, int, int, int, unsigned))dlsym(RTLD_NEXT, "SDL_CreateWindow");
    void* window = real ? real(title, x, y, w, h, flags) : NULL;
    if (window) ++windows;
    return window;
}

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
    const char* count = getenv("THORNVALE_WINDOWS_OUT");
    file = count ? fopen(count, "w") : NULL;
    if (file) {
        fprintf(file, "%d\n", windows);
        fclose(file);
    }
    _exit(0);
}
