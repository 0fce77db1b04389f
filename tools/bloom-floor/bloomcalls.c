// The glow pass's calls alone, in a bare program: a window made as the
// game makes its own (RGBA 8, depth 24, stencil 8, double-buffered, 800 x
// 600, no vertical sync), a full-window textured picture as the scene, and
// on every other frame the glow's four copies and quads (one darkening
// pass, radius 2, textures in the window's byte order) through plain GL,
// with no engine around them. Prints the frame time's median and 95th
// percentile with and without, and what the glow adds to each: the floor
// the driver puts under the game's own pass.
//   bloomcalls [FRAMES]
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

enum { kWidth = 800, kHeight = 600, kScreenSide = 1024, kBloomSide = 256, kWarmUp = 20 };

static double milliseconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static GLuint makeTexture(int side, const void* pixels) {
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return name;
}

static void quad(GLuint texture, float colour, float s0, float t0, float s1, float t1, GLenum source,
                 GLenum destination) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glBlendFunc(source, destination);
    glColor4f(colour, colour, colour, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0), glVertex2f(-1, -1);
    glTexCoord2f(s1, t0), glVertex2f(1, -1);
    glTexCoord2f(s1, t1), glVertex2f(1, 1);
    glTexCoord2f(s0, t1), glVertex2f(-1, 1);
    glEnd();
}

static void glow(GLuint screen, GLuint bloom) {
    const float screenS = (float)kWidth / kScreenSide, screenT = (float)kHeight / kScreenSide;
    glBindTexture(GL_TEXTURE_2D, screen);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kWidth, kHeight);
    glViewport(0, 0, kBloomSide, kBloomSide);
    quad(screen, 1.0f, 0, 0, screenS, screenT, GL_ONE, GL_ZERO);
    quad(screen, 1.0f, 0, 0, screenS, screenT, GL_DST_COLOR, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, bloom);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kBloomSide, kBloomSide);
    // Radius 2, intensity 1.4: the outer weights are 0 and not drawn.
    const float weights[3] = {0.75f * 1.4f / 5, 1.4f / 5, 0.75f * 1.4f / 5};
    for (int direction = 0; direction < 2; ++direction) {
        for (int k = -1; k <= 1; ++k) {
            const float t = (float)k / (direction == 0 ? kHeight : kWidth);
            const GLenum destination = k == -1 ? GL_ZERO : GL_ONE;
            if (direction == 0)
                quad(bloom, weights[k + 1], 0, t, 1, t + 1, GL_ONE, destination);
            else
                quad(bloom, weights[k + 1], t, 0, t + 1, 1, GL_ONE, destination);
        }
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kBloomSide, kBloomSide);
    }
    quad(screen, 1.0f, 0, 0, (float)kBloomSide / kScreenSide, (float)kBloomSide / kScreenSide, GL_ONE, GL_ZERO);
    glViewport(0, 0, kWidth, kHeight);
    quad(bloom, 1.0f, 0, 0, 1, 1, GL_ONE, GL_ONE);
}

static int byValue(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    const int frames = argc > 1 ? atoi(argv[1]) : 400;
    if (frames < 20) {
        fprintf(stderr, "bloomcalls: at least 20 frames\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "bloomcalls: %s\n", SDL_GetError());
        return 1;
    }
    // The game's own window (LinuxGraphicsSystem::setPixelFormat, without
    // multisampling): keep the two alike, or the floor measures another path.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bloomcalls", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "bloomcalls: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);

    unsigned* picture = malloc((size_t)kScreenSide * kScreenSide * 4);
    unsigned* zeros = calloc((size_t)kScreenSide * kScreenSide, 4);
    double* times[2] = {malloc(sizeof(double) * (frames / 2)), malloc(sizeof(double) * (frames / 2))};
    if (!picture || !zeros || !times[0] || !times[1]) return 1;
    for (unsigned i = 0; i < (unsigned)kScreenSide * kScreenSide; ++i) picture[i] = (i * 2654435761u) | 0xff000000u;
    const GLuint scene = makeTexture(kScreenSide, picture);
    const GLuint screen = makeTexture(kScreenSide, zeros);
    const GLuint bloom = makeTexture(kBloomSide, zeros);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    int counts[2] = {0, 0};
    for (int frame = 0; counts[0] < frames / 2 || counts[1] < frames / 2; ++frame) {
        const int withGlow = frame % 2;
        const double start = milliseconds();
        glViewport(0, 0, kWidth, kHeight);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        quad(scene, 1.0f, 0, 0, (float)kWidth / kScreenSide, (float)kHeight / kScreenSide, GL_ONE, GL_ZERO);
        if (withGlow) glow(screen, bloom);
        SDL_GL_SwapWindow(window);
        const double elapsed = milliseconds() - start;
        if (frame >= kWarmUp && counts[withGlow] < frames / 2) times[withGlow][counts[withGlow]++] = elapsed;
    }
    const GLenum error = glGetError();
    double p50[2], p95[2];
    for (int i = 0; i < 2; ++i) {
        qsort(times[i], (size_t)counts[i], sizeof(double), byValue);
        p50[i] = times[i][counts[i] / 2];
        p95[i] = times[i][counts[i] * 95 / 100];
    }
    printf("%.2f %.2f %.2f %.2f %.2f %.2f\n", p50[0], p95[0], p50[1], p95[1], p50[1] - p50[0], p95[1] - p95[0]);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    if (error != GL_NO_ERROR) {
        fprintf(stderr, "bloomcalls: GL error 0x%x\n", error);
        return 1;
    }
    return 0;
}
