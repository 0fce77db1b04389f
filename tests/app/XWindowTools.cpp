/*
 * Lets window tests deal with an X server directly, apart from SDL's own connection. The functions
 * that message, read or list windows each open a connection to the display named by DISPLAY and
 * close it before they return, so only window ids pass between them. A private Xvfb child can be
 * put behind that variable, which changes it for the whole process; it has to be constructed
 * before whatever is meant to use it connects. Failures show as a zero, false or empty result.
 */
#include "XWindowTools.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

unsigned long xWindowOf(void* sdlWindow) {
    if (!sdlWindow) return 0;
    SDL_SysWMinfo info;
    // SDL compares the version the caller filled in, so it must be set before the query.
    SDL_VERSION(&info.version);
    // The x11 part of the info union holds meaning only under the X11 driver; under another one,
    // such as Wayland, the result is 0.
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

bool sendDeleteWindow(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 means the data is passed as longs, even where a long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request. True means that the message was sent, not that the
    // window has closed.
    XFlush(display);
    XCloseDisplay(display);
    return true;
}

bool grabWindow(unsigned long window, int& width, int& height, std::vector<uint8_t>& rgb) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XWindowAttributes attributes;
    bool grabbed = false;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.width > 0 && attributes.height > 0) {
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (image) {
            // The outputs are touched only once an image is in hand, so a false result leaves the
            // caller's values alone.
            width = attributes.width;
            height = attributes.height;
            rgb.resize(size_t(width) * size_t(height) * 3);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const unsigned long pixel = XGetPixel(image, x, y);
                    uint8_t* out = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                    // Masking and shifting by the mask's lowest set bit works for either channel
                    // order: with a red mask of 0xFF0000 the shift is 16, and pixel 0x336699 gives
                    // 0x33.
                    out[0] = uint8_t((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
                    out[1] = uint8_t((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
                    out[2] = uint8_t((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
                }
            XDestroyImage(image);
            grabbed = true;
        }
    }
    XCloseDisplay(display);
    return grabbed;
}

std::vector<unsigned long> otherWindows(unsigned long except) {
    std::vector<unsigned long> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // Viewable rules out unmapped windows, and InputOutput rules out input-only ones,
            // which show nothing.
            if (children[i] != except && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.c_class == InputOutput)
                found.push_back(children[i]);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

PrivateDisplay::PrivateDisplay(const char* screen) {
    int fds[2];
    // Each early return leaves name empty, so ok() is false and DISPLAY keeps its value.
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // A test killed by the runner's time limit takes its server along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        const std::string fd = std::to_string(fds[1]);
        // The pipe's write end stays open across the exec, and Xvfb reports the number it picked
        // there.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only when the exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(98);
    }
    // While the parent held a write end, a server that died early would never give end of file,
    // and the poll would run its full 30 seconds.
    close(fds[1]);
    // The server writes its display number once it listens.
    std::string number;
    struct pollfd wait {
        fds[0], POLLIN, 0
    };
    // Reads up to the newline, so "99\n" becomes ":99". A failed fork leaves pid_ at -1 and skips
    // the loop.
    while (pid_ > 0 && poll(&wait, 1, 30000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return;
    name = ":" + number;
    if (const char* old = std::getenv("DISPLAY")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    setenv("DISPLAY", name.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    if (hadPrevious_)
        setenv("DISPLAY", previous_.c_str(), 1);
    else if (!name.empty())
        unsetenv("DISPLAY");
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // A server stuck on its way out would hold the test forever.
        for (int waited = 0; waitpid(pid_, nullptr, WNOHANG) == 0; waited += 20) {
            if (waited >= 10000) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            usleep(20000);
        }
    }
}

bool programOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}
