/*
 * Routes printed text to the newest live capture through one static sink, with a linked stack of
 * captures behind it.
 */
#include "support/PrintCapture.h"

#include <algorithm>

PrintCapture::PrintCapture(std::initializer_list<int> kinds) : kinds_(kinds), previousSink_(printSink()) {
    std::lock_guard<std::mutex> guard(currentLock_);
    previous_ = current_;
    current_ = this;
    setPrintSink(&PrintCapture::collect);
}

PrintCapture::~PrintCapture() {
    // Waits for a line another thread is collecting into this capture.
    std::lock_guard<std::mutex> guard(currentLock_);
    // Restores what the constructor saw, so nested captures have to be destroyed in reverse order
    // of creation.
    current_ = previous_;
    setPrintSink(previousSink_);
}

bool PrintCapture::contains(const std::string& text) const { return countWith(text) > 0; }

int32_t PrintCapture::countWith(const std::string& a, const std::string& b) const {
    std::lock_guard<std::mutex> guard(lock_);
    int32_t count = 0;
    for (const std::string& line : lines_)
        count += line.find(a) != std::string::npos && line.find(b) != std::string::npos;
    return count;
}

void PrintCapture::collect(int kind, const std::string& text) {
    // Lock order is currentLock_ before lock_. Lines of kinds not asked for are dropped, not
    // passed to the earlier capture or sink.
    std::lock_guard<std::mutex> current(currentLock_);
    PrintCapture* capture = current_;
    if (!capture) return;
    if (std::find(capture->kinds_.begin(), capture->kinds_.end(), kind) == capture->kinds_.end()) return;
    std::lock_guard<std::mutex> guard(capture->lock_);
    capture->lines_.push_back(text);
}
