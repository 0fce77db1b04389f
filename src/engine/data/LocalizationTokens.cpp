/*
 * Builds the texts that carry a key and its arguments to the translator, and finds their parts
 * again in wide text. Both printf-style makers go through fillArgs, which turns the format into an
 * argument list before the values are put in. findLocToken and findLocArgSeparator rely on
 * findLocArgsEnd to get past nested lists. The rank, plural and article helpers ask the layout
 * switches of gLocalizationSystem and take them as on while no system exists.
 */
#include "engine/data/LocalizationTokens.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationSystem.h"

const char* const kLocTokenMark = "$$";
const char* const kLocArgsOpen = "~<";
const char* const kLocArgsClose = ">~";
const char* const kLocArgSeparator = "@@";
const char* const kLocPlaceholderMark = "##";
const char* const kLocPathKey = "lang";
const char* const kLocDigitSeparator = ",";
const char* const kLocMinusSign = "-";
const char* const kLocPathSeparator = "/";
// The finders step over token and list marks by adding 2, so these must stay two units long and
// spell the same text as the narrow marks above.
const char16_t* const kLocTokenMarkWide = u"$$";
const char16_t* const kLocArgsOpenWide = u"~<";
const char16_t* const kLocArgsCloseWide = u">~";
const char16_t* const kLocArgSeparatorWide = u"@@";
const char16_t* const kLocPlaceholderMarkWide = u"##";

namespace {
// The filled argument part. It is cut to the 1023 characters of the format
// buffer; a cut part still ends its last argument and the list, so the token
// stays well formed.
std::string fillArgs(const char* format, va_list args) {
    // Blanks become separators before the values go in, so a value such as "Old Mill" stays one
    // argument.
    std::string pattern = makeLocArgsFormat(format);
    va_list copy;
    // The measuring pass uses up the list it reads, so it gets a copy and args is left for the
    // second pass.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, pattern.c_str(), copy);
    va_end(copy);
    if (n < 0) return std::string();
    std::vector<char> buffer(size_t(n) + 1);
    vsnprintf(buffer.data(), buffer.size(), pattern.c_str(), args);
    std::string out(buffer.data(), size_t(n));
    if (out.size() > kLocArgsMaxLength) {
        // 1019 kept characters plus "@@" and ">~" make exactly 1023.
        out.resize(kLocArgsMaxLength - 4);
        out += kLocArgSeparator;
        out += kLocArgsClose;
    }
    return out;
}
}  // namespace

std::string makeLocToken(const std::string& key) { return kLocTokenMark + key + kLocTokenMark; }

std::string makeLocToken(const std::string& key, const char* format, ...) {
    std::string out = kLocTokenMark + key;
    if (format) {
        va_list args;
        va_start(args, format);
        out += fillArgs(format, args);
        va_end(args);
    }
    out += kLocTokenMark;
    return out;
}

std::string makeLocArgs(const char* format, ...) {
    if (!format) return std::string();
    va_list args;
    va_start(args, format);
    std::string out = fillArgs(format, args);
    va_end(args);
    return out;
}

std::string makeLocArgsFormat(const char* format) {
    std::string body = format ? format : "";
    replaceAll(body, " ", kLocArgSeparator);
    return kLocArgsOpen + body + kLocArgSeparator + kLocArgsClose;
}

std::string joinLocToken(const std::string& key, const std::string& argumentPart) {
    return kLocTokenMark + key + argumentPart + kLocTokenMark;
}

std::string stripLocMarkers(const std::string& text) {
    std::string out = text;
    replaceAll(out, kLocTokenMark, "");
    return out;
}

// In "$$A~<$$B$$@@>~$$" start is 0 and the list runs from 3 to 12. The next "$$" is at 5, inside
// the list, so the search resumes behind the list and close becomes 14. A list that opens after
// the closing mark belongs to a later token and changes nothing.
bool findLocToken(const std::u16string& text, size_t position, size_t& start, size_t& close) {
    const size_t npos = std::u16string::npos;
    start = text.find(kLocTokenMarkWide, position);
    close = npos;
    if (start == npos) return false;
    const size_t open = text.find(kLocArgsOpenWide, start + 2);
    size_t argEnd = npos;
    if (open != npos) argEnd = findLocArgsEnd(text, open + 2);
    close = text.find(kLocTokenMarkWide, start + 2);
    // A "$$" inside the argument list belongs to a nested token.
    if (open != npos && argEnd != npos && close != npos && open < close && close < argEnd)
        close = text.find(kLocTokenMarkWide, argEnd + 2);
    return true;
}

// Each nested opening before the candidate end pushes that end one ">~" further. In "a~<b>~c>~"
// the candidate is 4, the opening at 1 moves it to 7, and with no opening left 7 is returned.
size_t findLocArgsEnd(const std::u16string& text, size_t position) {
    const size_t npos = std::u16string::npos;
    size_t end = text.find(kLocArgsCloseWide, position);
    for (;;) {
        const size_t open = text.find(kLocArgsOpenWide, position);
        if (end == npos) return npos;
        if (open == npos || end < open) return end;
        // A nested list opens before this end: its end is not ours.
        end = text.find(kLocArgsCloseWide, end + 2);
        position = open + 2;
    }
}

// In "$$B~<x@@>~$$@@y@@" the first "@@" at 6 lies within the list from 3 to 8, so the search goes
// on behind that list and returns 12.
size_t findLocArgSeparator(const std::u16string& text, size_t position) {
    const size_t npos = std::u16string::npos;
    size_t sep = text.find(kLocArgSeparatorWide, position);
    size_t open = text.find(kLocArgsOpenWide, position);
    if (open == npos) return sep;
    for (;;) {
        const size_t argEnd = findLocArgsEnd(text, open + 2);
        while (argEnd != npos && sep != npos && open <= sep && sep <= argEnd)
            sep = text.find(kLocArgSeparatorWide, argEnd + 2);
        // An unclosed list cannot be skipped, so the separator found so far stands; one that comes
        // before the list needs no skipping.
        if (argEnd == npos || sep == npos || sep < open) return sep;
        open = text.find(kLocArgsOpenWide, argEnd + 2);
        if (open == npos) return sep;
    }
}

namespace {
bool flagOn(bool LocalizationSystem::*flag) { return !gLocalizationSystem || gLocalizationSystem->*flag; }
}  // namespace

std::string rankEnding(int32_t n) {
    if (!flagOn(&LocalizationSystem::addRankEndings)) return "";
    // Every teen of a hundred takes "th": 11th, 112th.
    if ((n % 100) / 10 == 1) return "th";
    switch (n % 10) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

std::string pluralEnding(int32_t n) { return flagOn(&LocalizationSystem::addPluralEnding) && n > 1 ? "s" : ""; }

std::string indefiniteArticle(const std::string& text) {
    if (!flagOn(&LocalizationSystem::addAOrAn)) return "";
    std::string shown;
    // The article must fit the word the player sees, and an untranslated token would start with
    // "$".
    if (gLocalizationSystem) {
        std::u16string wide;
        gLocalizationSystem->translateToWide(text, wide);
        wideToNarrow(wide, shown);
    } else {
        shown = stripLocMarkers(text);
    }
    if (!shown.empty()) {
        const char c = lowerAscii(shown[0]);
        if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u') return "an";
    }
    return "a";
}

std::string possessiveEnding(const std::string& name) {
    if (name.empty()) return "";
    const char last = name.back();
    return last == 's' || last == 'S' ? "'" : "'s";
}

std::string formatGroupedNumber(int32_t n) {
    // 64 bits, because the lowest int32_t has no positive counterpart in 32 bits.
    int64_t value = n;
    const bool negative = value < 0;
    if (negative) value = -value;
    std::string digits = formatString("%lld", static_cast<long long>(value));
    std::string out;
    const size_t count = digits.size();
    for (size_t i = 0; i < count; ++i) {
        // A comma goes in where a multiple of three digits remains: 1234567 gets one before i = 1
        // (6 left) and i = 4 (3 left).
        if (i > 0 && (count - i) % 3 == 0) out += kLocDigitSeparator;
        out += digits[i];
    }
    return negative ? kLocMinusSign + out : out;
}
