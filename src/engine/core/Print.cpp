/*
 * Formats messages and passes them to one process-wide sink, or to the calling thread's innermost
 * HeldPrints while one is active. Holders form a per-thread stack through outer_, so they must end
 * on their own thread in reverse order of creation.
 */
#include "engine/core/Print.h"

#include <atomic>
#include <cstdarg>

#include "engine/core/StringUtils.h"

namespace {
std::atomic<PrintSink> gSink{nullptr};
thread_local HeldPrints* tHeld = nullptr;
}  // namespace

HeldPrints::HeldPrints() : outer_(tHeld) { tHeld = this; }

HeldPrints::~HeldPrints() { stop(); }

// The flag makes the destructor do nothing after an early stop, so the outer holder is restored
// once.
void HeldPrints::stop() {
    if (!active_) return;
    active_ = false;
    tHeld = outer_;
}

// Stop a holder before passing its own messages, or printText would append to the list being
// walked.
void printHeld(const std::vector<HeldPrints::Message>& messages) {
    for (const HeldPrints::Message& message : messages) printText(message.kind, message.text);
}

void setPrintSink(PrintSink sink) { gSink.store(sink); }
PrintSink printSink() { return gSink.load(); }

void printText(int kind, const std::string& text) {
    // Without a sink a message is dropped, even under a holder.
    PrintSink sink = gSink.load();
    if (!sink) return;
    if (tHeld) {
        tHeld->messages.push_back({kind, text});
        return;
    }
    sink(kind, text);
}

// Checking the sink first saves the formatting when nobody listens.
#define THORNVALE_PRINT_KIND(function, kind)            \
    void function(const char* format, ...) {            \
        if (!gSink.load()) return;                      \
        va_list args;                                   \
        va_start(args, format);                         \
        std::string text = formatStringV(format, args); \
        va_end(args);                                   \
        printText(kind, text);                          \
    }

THORNVALE_PRINT_KIND(printMessage, MessageNormal)
THORNVALE_PRINT_KIND(printDeveloper, MessageDeveloper)
THORNVALE_PRINT_KIND(printWarning, MessageWarning)
THORNVALE_PRINT_KIND(printError, MessageError)
