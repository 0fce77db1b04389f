#include "platform/linux/LinuxPlatformSystem.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/console/DebugSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/files/FileSystem.h"
#include "platform/linux/LinuxWindowMessages.h"

extern char** environ;

namespace {
std::atomic<bool> gCloseRequested{false};
// When the first close signal came (monotonic nanoseconds), -1 before it.
std::atomic<int64_t> gFirstCloseSignalAt{-1};
constexpr int64_t kSecondSignalDelay = 1000000000;

int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The first SIGINT/SIGTERM asks for the orderly stop; a second one ends the
// process at once, whatever it is doing (a start-up stuck on damaged data).
// timeout(1) signals the program and then its whole process group, so one
// request arrives twice at once: only a signal a second or more after the
// first counts as the second.
void onCloseSignal(int signalNumber) {
    gCloseRequested.store(true);
    const int64_t now = monotonicNanoseconds();
    int64_t first = -1;
    if (gFirstCloseSignalAt.compare_exchange_strong(first, now)) return;
    if (now - first < kSecondSignalDelay) return;
    static const char kText[] = "Stopped by a second signal\n";
    ssize_t written = write(2, kText, sizeof kText - 1);
    (void)written;
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

struct ThreadStart {
    PlatformSystem::ThreadFunction function;
    void* argument;
};

void* threadTrampoline(void* raw) {
    ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    start.function(start.argument);
    return nullptr;
}

bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::string(value) != "0";
}

// Starts a program with an argument vector and reaps it in the background.
bool spawnDetached(const char* program, const std::string& argument) {
    const char* argv[] = {program, argument.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

// Percent-encodes everything but unreserved characters and those listed in keep.
std::string percentEncode(const std::string& text, const char* keep) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~' || (c != 0 && std::strchr(keep, c));
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
}  // namespace

LinuxPlatformSystem::LinuxPlatformSystem() {
    if (envSet("THORNVALE_HEADLESS")) dialogsEnabled_ = false;
    struct sigaction action {};
    action.sa_handler = onCloseSignal;
    // The stop is asked of the frame loop: a file read under way goes on
    // rather than failing as if the file were missing.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed pipe must not kill the program; writes report the error instead.
    signal(SIGPIPE, SIG_IGN);
}

LinuxPlatformSystem::~LinuxPlatformSystem() { releaseInstanceLock(); }

bool LinuxPlatformSystem::dialogsAvailable() const {
    if (!dialogsEnabled_) return false;
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

bool LinuxPlatformSystem::acquireInstanceLock(const std::string& folder) {
    releaseInstanceLock();
    std::string path = folder + "/ThornvaleOnlyOnce.lock";
    lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0) return false;
    if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) return false;
    return true;
}

void LinuxPlatformSystem::releaseInstanceLock() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

bool LinuxPlatformSystem::askOkCancel(const std::string& title, const std::string& text) {
    if (!dialogsAvailable()) {
        std::fprintf(stderr, "%s: %s (continuing)\n", title.c_str(), text.c_str());
        return true;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_WARNING;
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int chosen = 1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        std::fprintf(stderr, "%s: %s (continuing)\n", title.c_str(), text.c_str());
        return true;
    }
    return chosen == 1;
}

void LinuxPlatformSystem::init() {
    std::string folder = gFileSystem ? gFileSystem->getFolder(WritableUser) : std::string(".");
    if (acquireInstanceLock(folder)) return;
    if (!askOkCancel("Possible Error", "Thornvale might already have a copy running, continue?")) {
        DebugSystem::flushLog();
        std::exit(1);
    }
}

void LinuxPlatformSystem::sleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    struct timespec ts;
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = long(milliseconds % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

void LinuxPlatformSystem::fatalError(const std::string& text) {
    std::fprintf(stderr, "Critical Error: %s\n", text.c_str());
    printError("%s\n", text.c_str());
    DebugSystem::flushLog();
    if (dialogsAvailable()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Critical Error", text.c_str(), nullptr);
    std::fflush(nullptr);
    // Immediate exit: the loader thread may be the caller, and other threads
    // must not run destructors under it.
    std::_Exit(1);
}

bool LinuxPlatformSystem::pumpMessages() {
    // The window's messages exist once the video has started.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handleWindowMessage(event);
    }
    return !gCloseRequested.load();
}

bool LinuxPlatformSystem::startThread(ThreadFunction function, void* argument) {
    auto* start = new ThreadStart{function, argument};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, threadTrampoline, start) != 0) {
        delete start;
        return false;
    }
    pthread_detach(thread);
    return true;
}

void LinuxPlatformSystem::endThread() { pthread_exit(nullptr); }

uint32_t LinuxPlatformSystem::currentThreadId() {
    // Asked many times a frame (the context owner, translations): the kernel
    // is asked once per thread.
    thread_local const uint32_t id = uint32_t(syscall(SYS_gettid));
    return id;
}

int32_t LinuxPlatformSystem::getProcessPriority() {
    errno = 0;
    int value = getpriority(PRIO_PROCESS, 0);
    return errno ? 0 : value;
}

void LinuxPlatformSystem::setProcessPriority(int32_t priority) { setpriority(PRIO_PROCESS, 0, priority); }

bool LinuxPlatformSystem::copyToClipboard(const std::string& text, bool asHtml) {
    // The clipboard needs the video subsystem; HTML is handed over as text.
    (void)asHtml;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string LinuxPlatformSystem::pasteFromClipboard() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return std::string();
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void LinuxPlatformSystem::requestClose() { gCloseRequested.store(true); }
bool LinuxPlatformSystem::closeRequested() { return gCloseRequested.load(); }
void LinuxPlatformSystem::clearCloseRequest() {
    gCloseRequested.store(false);
    gFirstCloseSignalAt.store(-1);
}

std::string buildUrl(const std::string& address) {
    // Only web pages: "http://" goes in front unless the address already
    // names http or https, so no other scheme or option can be smuggled in.
    std::string lower = address;
    toLowerInPlace(lower);
    bool hasScheme = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    return (hasScheme ? std::string() : std::string("http://")) + percentEncode(address, "/:?&=#%+@;,!$*'()[]");
}

std::string buildMailLink(const std::string& recipient, const std::string& subject, const std::string& body,
                          bool useClipboard) {
    std::string link = "mailto:" + percentEncode(recipient, "@+");
    if (!subject.empty() || !body.empty()) link += "?";
    if (!subject.empty()) link += "subject=" + percentEncode(subject, "");
    if (!body.empty()) {
        if (useClipboard)
            link += "&body=" + percentEncode(
                                   "The message body was too big, so I had to use the copy and paste method.  "
                                   "Please hit ctrl-V to paste the message into the email.",
                                   "");
        else
            link += "&body=" + percentEncode(body, "");
    }
    return link;
}

bool openUrl(const std::string& address) { return spawnDetached("xdg-open", buildUrl(address)); }

bool composeMail(const std::string& recipient, const std::string& subject, const std::string& body, bool useClipboard) {
    if (useClipboard && !body.empty() && gPlatformSystem) gPlatformSystem->copyToClipboard(body, true);
    if (spawnDetached("xdg-email", buildMailLink(recipient, subject, body, useClipboard))) return true;
    // A link the mail program refuses carries only the short text; the body
    // goes through the clipboard.
    if (!useClipboard && !body.empty()) return composeMail(recipient, subject, body, true);
    return false;
}
