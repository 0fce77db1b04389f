#pragma once
// The process's resident set, as the benchmarks that watch memory read it.
#include <cstdlib>
#include <fstream>
#include <string>

// VmRSS in kilobytes; -1 when unreadable.
inline long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}
