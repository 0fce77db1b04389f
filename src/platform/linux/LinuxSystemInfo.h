#pragma once
#include "engine/core/SystemInfo.h"

// The machine report read from this Linux machine: uname and os-release,
// CPUID, sysconf, the locale, mounted file systems, host and user names.
// What Linux does not offer stays empty or 0.
class LinuxSystemInfo : public SystemInfo {
public:
    // Until the report is gathered, the key repeat is 0.25 s and 1/30 s.
    LinuxSystemInfo();
    void gatherReport() override;

    // Parts of the report, separately usable.
    void gatherOs();
    void gatherProcessor();
    void gatherMemory();
    void gatherSound();
    void gatherLocale();
    void gatherDrives();
    void gatherIdentity();
    // The X server's keyboard repeat, when there is a display.
    void gatherKeyboardRepeat();
};

// The PRETTY_NAME of an os-release file's text, "" when none.
std::string osReleasePrettyName(const std::string& text);
