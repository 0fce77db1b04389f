/*
 * Filters a player's name in one pass, byte by byte, into a new string. The stricter cleanings
 * skip whole marks in the input before the common character test; the hero cleaning also checks
 * each byte against the last one kept.
 */
#include "shared/PlayerNames.h"

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The marks a hero's name may not carry, each two characters.
bool isHeroMark(char a, char b) {
    return (a == '^' && b == 'c') || (a == '$' && b == '$') || (a == '~' && b == '<') || (a == '>' && b == '~') ||
           (a == '@' && b == '@');
}
}  // namespace

std::string cleanPlayerName(const std::string& name, NameCleaning how) {
    std::string out;
    out.reserve(name.size() < kMaxPlayerNameBytes ? name.size() : kMaxPlayerNameBytes);
    const bool hero = how == NameCleaning::Hero;
    const bool forOthers = how == NameCleaning::ForOthers || hero;
    // The limit counts kept bytes, so dropped ones use up no room.
    for (size_t i = 0; i < name.size() && out.size() < kMaxPlayerNameBytes; ++i) {
        const char c = name[i];
        if (forOthers && c == '^' && i + 4 < name.size() && name[i + 1] == 'c' && isDigit(name[i + 2]) &&
            isDigit(name[i + 3]) && isDigit(name[i + 4])) {
            i += 4;
            continue;
        }
        if (forOthers && c == '$' && i + 1 < name.size() && name[i + 1] == '$') {
            ++i;
            continue;
        }
        // As a signed char, bytes from 0x80 up would be negative and fall under 0x20.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"') continue;
        // Checked against what is kept, so that no mark forms where others
        // were dropped.
        if (hero && !out.empty() && isHeroMark(out.back(), c)) {
            out.pop_back();
            continue;
        }
        out += c;
    }
    return out.empty() ? std::string("Player") : out;
}
