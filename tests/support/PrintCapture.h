#pragma once
// Collects the messages of the asked kinds printed while it lives and puts the
// earlier sink back when it goes. Captures nest: the newest one collects.
// The loader thread prints too: the lines are kept under a lock, and read
// as a copy; a capture goes only once no thread is collecting into it.
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Print.h"

class PrintCapture {
public:
    explicit PrintCapture(std::initializer_list<int> kinds);
    ~PrintCapture();
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.clear();
    }
    // Whether a collected line holds text.
    bool contains(const std::string& text) const;
    // The collected lines holding both a and b.
    int32_t countWith(const std::string& a, const std::string& b = {}) const;

private:
    static void collect(int kind, const std::string& text);

    static inline std::mutex currentLock_;
    static inline PrintCapture* current_ = nullptr;
    std::vector<int> kinds_;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
    PrintSink previousSink_;
    PrintCapture* previous_ = nullptr;
};
