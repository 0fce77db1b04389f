#include "engine/data/DatabaseHash.h"

#include <cstring>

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

namespace {
// ASCII upper-case letters of eight bytes at once made lower case: a byte
// gets 0x20 added when it lies in 'A'..'Z'.
inline uint64_t lowerAscii8(uint64_t w) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    const uint64_t low7 = w & (0x7F * ones);
    const uint64_t atLeastA = low7 + (0x80 - 'A') * ones;
    const uint64_t beyondZ = low7 + (0x80 - 'Z' - 1) * ones;
    const uint64_t upper = atLeastA & ~beyondZ & ~w & (0x80 * ones);
    return w | (upper >> 2);
}

// The 128-bit product folded to 64 bits: every input bit reaches every
// output bit.
inline uint64_t fold(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return uint64_t(product) ^ uint64_t(product >> 64);
}
}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    size_t n = a.size();
    // Eight bytes at a time; lowering is only needed where they differ.
    while (n >= 8) {
        uint64_t x, y;
        std::memcpy(&x, p, 8);
        std::memcpy(&y, q, 8);
        if (x != y && lowerAscii8(x) != lowerAscii8(y)) return false;
        p += 8;
        q += 8;
        n -= 8;
    }
    for (size_t i = 0; i < n; ++i)
        if (p[i] != q[i] && lowerAscii(p[i]) != lowerAscii(q[i])) return false;
    return true;
}

uint32_t mixedHashNoCase(std::string_view text) {
    // Two words per multiplication, read whole (overlapping at the ends), as
    // keys and names are mostly 4 to 24 bytes.
    constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    auto load8 = [](const unsigned char* at) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        return word;
    };
    auto load4 = [](const unsigned char* at) {
        uint32_t word;
        std::memcpy(&word, at, 4);
        return uint64_t(word);
    };
    uint64_t seed = k0 ^ n;
    uint64_t a, b;
    if (n <= 16) {
        if (n >= 8) {
            a = load8(p);
            b = load8(p + n - 8);
        } else if (n >= 4) {
            a = load4(p);
            b = load4(p + n - 4);
        } else if (n > 0) {
            a = uint64_t(p[0]) | uint64_t(p[n / 2]) << 8 | uint64_t(p[n - 1]) << 16;
            b = 0;
        } else {
            a = b = 0;
        }
    } else {
        while (n > 16) {
            seed = fold(lowerAscii8(load8(p)) ^ k1, lowerAscii8(load8(p + 8)) ^ seed);
            p += 16;
            n -= 16;
        }
        a = load8(p + n - 16);
        b = load8(p + n - 8);
    }
    const uint64_t hash = fold(lowerAscii8(a) ^ k1, lowerAscii8(b) ^ seed ^ k2);
    return uint32_t(hash ^ (hash >> 32));
}
