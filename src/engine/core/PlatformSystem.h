#pragma once
// Operating-system services behind one abstract interface; the platform layer
// provides the implementation and the bootstrap installs it.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

class PlatformSystem {
public:
    using ThreadFunction = void (*)(void* argument);

    virtual ~PlatformSystem() = default;

    // Single-instance check; called once at start-up.
    virtual void init() {}
    // Suspends the calling thread; 0 only yields.
    virtual void sleep(uint32_t milliseconds) = 0;
    // Reports an unrecoverable error and ends the process with exit code 1.
    [[noreturn]] virtual void fatalError(const std::string& text) = 0;
    // Handles pending window and process messages; false once the program was
    // asked to close.
    virtual bool pumpMessages() = 0;
    // Notification from the quit command.
    virtual void quit() {}

    // Settings store. The Linux build has none: writes are ignored, reads give
    // "" and 0.
    virtual bool writeRegistryString(const std::string& key, const std::string& name, const std::string& value) {
        (void)key, (void)name, (void)value;
        return false;
    }
    virtual std::string readRegistryString(const std::string& key, const std::string& name) {
        (void)key, (void)name;
        return std::string();
    }
    virtual uint32_t readRegistryDword(const std::string& key, const std::string& name) {
        (void)key, (void)name;
        return 0;
    }

    virtual bool startThread(ThreadFunction function, void* argument) = 0;
    virtual void endThread() = 0;
    virtual uint32_t currentThreadId() = 0;
    virtual int32_t getProcessPriority() = 0;
    virtual void setProcessPriority(int32_t priority) = 0;

    virtual bool copyToClipboard(const std::string& text, bool asHtml) = 0;
    virtual std::string pasteFromClipboard() = 0;

    // Byte order: every file and message format is little-endian.
    virtual bool isBigEndian() const { return false; }
    uint16_t readU16(uint16_t v) const { return isBigEndian() ? uint16_t((v >> 8) | (v << 8)) : v; }
    int16_t readS16(int16_t v) const { return int16_t(readU16(uint16_t(v))); }
    uint32_t readU32(uint32_t v) const { return isBigEndian() ? __builtin_bswap32(v) : v; }
    int32_t readS32(int32_t v) const { return int32_t(readU32(uint32_t(v))); }
    uint16_t writeU16(uint16_t v) const { return readU16(v); }
    int16_t writeS16(int16_t v) const { return readS16(v); }
    uint32_t writeU32(uint32_t v) const { return readU32(v); }
    int32_t writeS32(int32_t v) const { return readS32(v); }
    float readFloat(const void* stored) const {
        uint32_t bits;
        std::memcpy(&bits, stored, 4);
        bits = readU32(bits);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    uint32_t writeFloat(float value) const {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return writeU32(bits);
    }
    double readDouble(const void* stored) const {
        uint64_t bits;
        std::memcpy(&bits, stored, 8);
        if (isBigEndian()) bits = __builtin_bswap64(bits);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    uint64_t writeDouble(double value) const {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return isBigEndian() ? __builtin_bswap64(bits) : bits;
    }

    virtual bool isWindows() const { return false; }
    virtual bool isMac() const { return false; }

    // Local time of day; the hour on a 12-hour clock (0 -> 12, 13..23 -> 1..11).
    // Each output is optional.
    virtual void localTime(int* hour, int* minute, int* second);

    bool isLoaderThread() { return currentThreadId() == loaderThreadId; }

    // Written by the loader thread when it starts, read by every thread.
    std::atomic<uint32_t> loaderThreadId{0xffffffffu};
    bool expansionPresent = false;
};

extern PlatformSystem* gPlatformSystem;

// "%2d:%02d" of the local 12-hour time.
std::string timeOfDayText();
// The same text for a given 24-hour time.
std::string timeOfDayText(int hour24, int minute);
int32_t ceilToInt(float x);
