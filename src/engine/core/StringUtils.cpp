/*
 * Formats, compares, searches, edits and converts strings. The printf-style functions all pass
 * through formatStringV, so one buffer size limits them alike. The case-blind functions fold ASCII
 * letters only and take other bytes by value. The conversions between narrow and wide text work
 * unit by unit and never decode UTF-8. No function keeps state between calls.
 */
#include "engine/core/StringUtils.h"

#include <cstdint>
#include <cstdio>

#include "engine/core/Memory.h"

namespace {
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One body for narrow and wide text. Restarting at the front also catches matches that a
// replacement forms with its neighbours: replacing two blanks by one turns four blanks into three,
// then two, then one.
template <typename S>
void replaceAllImpl(S& text, const S& from, const S& to) {
    // An empty search text matches at every position, so the loop would never run out of matches.
    if (from.empty()) return;
    // A replacement that contains the searched text would never finish when
    // the search restarts at the front; then continue behind each replacement.
    const bool restart = to.find(from) == S::npos;
    size_t pos = text.find(from);
    while (pos != S::npos) {
        text.replace(pos, from.size(), to);
        pos = restart ? text.find(from) : text.find(from, pos + to.size());
    }
}
}  // namespace

// Uses up args; the caller still owns the list and must call va_end on it.
std::string formatStringV(const char* format, va_list args) {
    char buffer[kFormatBufferSize];
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    // A negative result means the formatting failed; the buffer is then not used.
    if (n < 0) return std::string();
    // vsnprintf returns the length the whole text would have had, not what it wrote. A result of
    // 1500 must therefore be clamped to 1023, or the string would read past the buffer.
    return std::string(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
}

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = formatStringV(format, args);
    va_end(args);
    return out;
}

// The text is complete before out changes, so an argument may point into out itself. The same
// holds for appendFormat and prependFormat.
void formatInto(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    out = formatStringV(format, args);
    va_end(args);
}

void appendFormat(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    out += formatStringV(format, args);
    va_end(args);
}

void prependFormat(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    out.insert(0, formatStringV(format, args));
    va_end(args);
}

std::u16string formatWide(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string narrow = formatStringV(format, args);
    va_end(args);
    std::u16string out;
    narrowToWide(narrow, out);
    return out;
}

// A null b counts as empty text. The comparison ends at the first NUL, even one inside a. Bytes
// are compared unsigned, so those from 0x80 sort behind ASCII; "abC" against "ABd" gives -1.
int compareNoCaseC(const std::string& a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a.c_str());
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++p, ++q) {
        int x = static_cast<unsigned char>(lowerAscii(char(*p)));
        int y = static_cast<unsigned char>(lowerAscii(char(*q)));
        if (x != y || x == 0) return x - y;
    }
}

int compareNoCase(const std::string& a, const std::string& b) { return compareNoCaseC(a, b.c_str()); }

// An empty prefix matches every text.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i])) return false;
    return true;
}

// Lowers copies of both strings, so each call may allocate. An empty part is always found.
bool containsNoCase(const std::string& text, const std::string& part) {
    std::string t = text, p = part;
    toLowerInPlace(t);
    toLowerInPlace(p);
    return t.find(p) != std::string::npos;
}

int stringFind(const std::string& part, const std::string& text) {
    size_t pos = text.find(part);
    return pos == std::string::npos ? -1 : int(pos);
}

// An empty part is found at the end, so the result is text's length, where stringFind gives 0.
int stringFindLast(const std::string& part, const std::string& text) {
    size_t pos = text.rfind(part);
    return pos == std::string::npos ? -1 : int(pos);
}

// Looks only at the start: a digit, or a sign followed by a digit. "12abc" and "-3" pass; ".5",
// "-" and " 7" do not.
bool isNumber(const std::string& text) {
    if (text.empty()) return false;
    if (isDigit(text[0])) return true;
    return text.size() >= 2 && (text[0] == '-' || text[0] == '+') && isDigit(text[1]);
}

int stringToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is the magnitude of the smallest int, one more than the largest. "-3000000000"
        // thus gives -2147483648, while for "3000000000" the check after the loop lowers the cap
        // to 2147483647.
        if (value > 0x80000000LL) value = 0x80000000LL;  // saturate instead of overflowing
    }
    if (negative) value = -value;
    if (value > 0x7fffffffLL) value = 0x7fffffffLL;
    return int(value);
}

// The result is empty both when token is missing and when text begins with it; callers cannot tell
// the two apart.
std::string substringBefore(const std::string& token, const std::string& text) {
    size_t pos = text.find(token);
    return pos == std::string::npos ? std::string() : text.substr(0, pos);
}

std::string substringFrom(const std::string& text, int position) {
    // substr throws for a position behind the end; here such positions, and negative ones, give an
    // empty string.
    if (position < 0 || size_t(position) >= text.size()) return std::string();
    return text.substr(size_t(position));
}

// Splits at the first token, which goes to neither side: "a=b=c" at "=" gives "a" and "b=c".
// Without a token everything lands in before.
void substringAfter(const std::string& token, const std::string& text, std::string& before, std::string& after) {
    size_t pos = text.find(token);
    if (pos == std::string::npos) {
        before = text;
        after.clear();
        return;
    }
    // Taken before either output is written, because before or after may be the same string as
    // text.
    std::string tail = text.substr(pos + token.size());
    before = text.substr(0, pos);
    after = std::move(tail);
}

void replaceChar(std::string& text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) { replaceAllImpl(text, from, to); }

void replaceAllWide(std::u16string& text, const std::u16string& from, const std::u16string& to) {
    replaceAllImpl(text, from, to);
}

void unescapeNewlines(std::string& text) { replaceAll(text, "\\n", "\n"); }
void unescapeNewlinesWide(std::u16string& text) { replaceAllWide(text, u"\\n", u"\n"); }

// A negative index lowers the whole text, otherwise just that one character; an index behind the
// end does nothing.
void toLowerInPlace(std::string& text, int index) {
    if (index < 0) {
        for (char& c : text) c = lowerAscii(c);
    } else if (size_t(index) < text.size()) {
        text[size_t(index)] = lowerAscii(text[size_t(index)]);
    }
}

// Undoes bytesToWide exactly. Units above 0xFF lose their high byte: 0x0141 becomes 0x41.
void wideToNarrow(const std::u16string& wide, std::string& out) {
    out.resize(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) out[i] = char(wide[i] & 0xff);
}

char codePageByte(char16_t unit, int32_t codePageValue) {
    if (codePageValue < 0 || codePageValue > 0xFF) return char(0xFF);
    if (codePageValue < 0x80 && codePageValue != int32_t(unit)) return char(0xFF);
    return char(uint8_t(codePageValue));
}

void bytesToWide(const char* bytes, size_t length, std::u16string& out) {
    out.resize(length);
    // The cast to unsigned char matters where char is signed: byte 0xE9 would otherwise widen to
    // 0xFFE9.
    for (size_t i = 0; i < length; ++i) out[i] = char16_t(static_cast<unsigned char>(bytes[i]));
}

void narrowToWide(const std::string& text, std::u16string& out) { bytesToWide(text.data(), text.size(), out); }

void textBytesToWide(const char* bytes, size_t length, std::u16string& out) {
    if (length >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // The mark itself is one unit, and an odd last byte is dropped: 7 bytes hold 2 units of
        // text.
        size_t units = length / 2 - 1;
        out.resize(units);
        for (size_t i = 0; i < units; ++i) {
            auto lo = static_cast<unsigned char>(bytes[2 + 2 * i]);
            auto hi = static_cast<unsigned char>(bytes[3 + 2 * i]);
            // Joined byte by byte, so neither the buffer's alignment nor the host's byte order
            // matters.
            out[i] = char16_t(lo | (hi << 8));
        }
        return;
    }
    // A UTF-8 byte-order mark, as editors write it, is no text.
    if (length >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF) {
        bytes += 3;
        length -= 3;
    }
    bytesToWide(bytes, length, out);
}

// The vector must own its blocks, each listed once, since a repeated pointer would be freed twice.
void freePointerVector(std::vector<void*>& blocks) {
    for (void* block : blocks)
        if (block) freeMemory(block);
    blocks.clear();
}
