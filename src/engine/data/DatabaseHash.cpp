#include "engine/data/DatabaseHash.h"

int32_t hashStringNoCase(std::string_view text) {
    uint32_t sum = 0;  // unsigned so that the wrap-around is defined
    for (char c : text) sum += uint32_t(int32_t(int8_t(lowerAscii(c))));
    return int32_t(sum);
}

int32_t hashString(std::string_view text) {
    uint32_t sum = 0;
    for (char c : text) sum += uint32_t(int32_t(int8_t(c)));
    return int32_t(sum);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

uint32_t mixedHashNoCase(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= uint8_t(lowerAscii(c));
        hash *= 16777619u;
    }
    return hash;
}
