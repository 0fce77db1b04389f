#pragma once
// String helpers used across the program. "Wide" text is UTF-16 in char16_t,
// one unit per character (no surrogate handling).
#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

// Every formatting variant formats through a 1024-byte buffer: the result is at
// most 1023 characters, longer output is cut off. Never pass outside text as
// the format.
constexpr size_t kFormatBufferSize = 1024;

std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatStringV(const char* format, va_list args);
void formatInto(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void prependFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::u16string formatWide(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ASCII letters lowered; every other byte as it is.
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// ASCII case-insensitive comparison: 0 when equal, <0 / >0 like strcmp.
int compareNoCase(const std::string& a, const std::string& b);
int compareNoCaseC(const std::string& a, const char* b);
// True when text begins with prefix, ignoring ASCII case.
bool startsWithNoCase(const std::string& text, const std::string& prefix);
bool containsNoCase(const std::string& text, const std::string& part);
// Position of part in text, -1 when it does not occur.
int stringFind(const std::string& part, const std::string& text);
int stringFindLast(const std::string& part, const std::string& text);
bool isNumber(const std::string& text);
// atoi semantics (leading blanks, optional sign, digits; 0 when none), locale-free.
int stringToInt(std::string_view text);

std::string substringBefore(const std::string& token, const std::string& text);
std::string substringFrom(const std::string& text, int position);
void substringAfter(const std::string& token, const std::string& text, std::string& before, std::string& after);
void replaceChar(std::string& text, char from, char to);
void replaceAll(std::string& text, const std::string& from, const std::string& to);
void replaceAllWide(std::u16string& text, const std::u16string& from, const std::u16string& to);
void unescapeNewlines(std::string& text);
void unescapeNewlinesWide(std::u16string& text);
void toLowerInPlace(std::string& text, int index = -1);

void wideToNarrow(const std::u16string& wide, std::string& out);
// The byte of a UTF-16 unit whose code page value is codePageValue (-1 for
// none). A value outside 0-255 becomes 0xFF, the code page's "no such
// character", and so does an ASCII value for another unit: no character can
// turn into a quote mark, a line break or a NUL by narrowing.
char codePageByte(char16_t unit, int32_t codePageValue);
void bytesToWide(const char* bytes, size_t length, std::u16string& out);
void narrowToWide(const std::string& text, std::u16string& out);
// UTF-16 little-endian when the bytes start with FF FE, else one unit per byte
// (after a UTF-8 byte-order mark, which is skipped).
void textBytesToWide(const char* bytes, size_t length, std::u16string& out);

// Frees every non-null element through the tracked allocator and empties the vector.
void freePointerVector(std::vector<void*>& blocks);
