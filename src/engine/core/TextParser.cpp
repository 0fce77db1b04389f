#include "engine/core/TextParser.h"

#include <locale.h>
#include <stdlib.h>

#include <array>

#include "engine/core/StringUtils.h"

namespace {
constexpr uint32_t kQuote = 0x22;
constexpr uint32_t kCurlyOpen = 0x93;
constexpr uint32_t kCurlyClose = 0x94;

// Characters that some rule treats specially; every other one is simply taken
// (outside comments), which lets the scanner run through ordinary text fast.
constexpr std::array<bool, 256> makeSpecialTable() {
    std::array<bool, 256> table{};
    for (uint32_t c : {uint32_t('/'), uint32_t('\\'), uint32_t('\n'), uint32_t('\r'), uint32_t(' '), uint32_t('\t'),
                       kQuote, kCurlyOpen, kCurlyClose, uint32_t(0xFF)})
        table[size_t(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kSpecial = makeSpecialTable();

struct NarrowUnits {
    static constexpr size_t step = 1;
    static constexpr uint32_t endMarker = 0xFF;
    static uint32_t get(const unsigned char* p, bool) { return *p; }
};

// UTF-16 little-endian units. Only the unit FFFF (a non-character) ends the
// text: a test of the first byte alone would cut off every character whose
// low byte is FF (many of them in ordinary text).
struct WideUnits {
    static constexpr size_t step = 2;
    static constexpr uint32_t endMarker = 0xFFFF;
    static uint32_t get(const unsigned char* p, bool swapped) {
        return swapped ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
    }
};

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}
}  // namespace

TextParser::TextParser(const char* buffer, size_t size) {
    start = cursor = reinterpret_cast<const unsigned char*>(buffer);
    // Texts are bounded by the 32-bit length field; callers refuse larger files.
    length = size > size_t(INT32_MAX) ? INT32_MAX : int32_t(size);
}

bool TextParser::skipByteOrderMark() {
    if (!start || length < 2 || start[0] != 0xFF || start[1] != 0xFE) return false;
    wide = true;
    start += 2;
    cursor = start;
    length -= 2;
    return true;
}

bool TextParser::atEnd() const {
    if (!start || !cursor) return true;
    size_t pos = position();
    if (pos >= size_t(length)) return true;
    if (wide) {
        if (pos + 1 >= size_t(length)) return true;
        return WideUnits::get(cursor, byteSwapped) == WideUnits::endMarker;
    }
    return *cursor == NarrowUnits::endMarker;
}

template <typename Unit>
bool TextParser::scanUnits(bool crossLines, Span& span) {
    constexpr size_t step = Unit::step;
    // Units are whole: a trailing odd byte of UTF-16 text is ignored.
    const size_t limit = size_t(length) - (step == 2 ? size_t(length) % 2 : 0);
    const bool swapped = byteSwapped;
    auto get = [&](size_t p) { return Unit::get(start + p, swapped); };
    auto inside = [&](size_t p) { return p + step <= limit; };

    size_t pos = position();
    size_t tokenStart = pos, tokenEnd = pos;
    bool started = false, lineComment = false, blockComment = false, quoted = false;

    while (pos < limit) {
        if constexpr (step == 1) {
            // Runs of ordinary bytes are taken in one tight loop.
            if (!lineComment && !blockComment && !kSpecial[start[pos]]) {
                do ++pos;
                while (pos < limit && !kSpecial[start[pos]]);
                started = true;
                tokenEnd = pos;
                continue;
            }
            // Leading blanks and the text of a line comment are skipped in
            // one loop too.
            if (!started && !inQuote && !blockComment) {
                size_t skip = pos;
                if (lineComment) {
                    while (skip < limit && start[skip] != '\n' && start[skip] != '\r' && start[skip] != 0xFF) ++skip;
                } else {
                    while (skip < limit && (start[skip] == ' ' || start[skip] == '\t')) ++skip;
                }
                if (skip != pos) {
                    pos = tokenStart = tokenEnd = skip;
                    continue;
                }
            }
        }
        uint32_t c = get(pos);
        if (c < 256 && !kSpecial[c] && !lineComment && !blockComment) {
            started = true;
            pos += step;
            tokenEnd = pos;
            continue;
        }
        if (c == Unit::endMarker) break;
        // a. A comment starts; it ends a token that has started.
        if (!lineComment && !blockComment && !inQuote && c == '/' && inside(pos + step)) {
            uint32_t next = get(pos + step);
            if (next == '/' || next == '*') {
                if (started) break;
                (next == '/' ? lineComment : blockComment) = true;
            }
        }
        // b. An escaped quote inside a quoted string belongs to the token.
        if (inQuote && c == '\\' && inside(pos + step) && isQuoteChar(get(pos + step))) {
            started = true;
            pos += 2 * step;
            tokenEnd = pos;
            continue;
        }
        // c. Line breaks.
        if (c == '\n' || c == '\r') {
            if (!crossLines || started) break;
            lineComment = false;
            pos += step;
            tokenStart = tokenEnd = pos;
            continue;
        }
        // d, e. Comment text is skipped; "*/" closes a block comment.
        if (lineComment || blockComment) {
            if (blockComment && c == '/' && pos >= step && get(pos - step) == '*') blockComment = false;
            pos += step;
            tokenStart = tokenEnd = pos;
            continue;
        }
        // f. Quotes open and close strings. A quote inside a token that has
        // already started unquoted is an ordinary character of that token.
        if (isQuoteChar(c) && (inQuote || !started)) {
            if (inQuote) {
                inQuote = false;
                pos += step;
                break;
            }
            inQuote = quoted = true;
            pos += step;
            tokenStart = tokenEnd = pos;
            continue;
        }
        // h. Blanks outside quotes separate tokens.
        if (!inQuote && (c == ' ' || c == '\t')) {
            if (started) {
                pos += step;
                break;
            }
            pos += step;
            tokenStart = tokenEnd = pos;
            continue;
        }
        // g, i. Anything else is taken.
        started = true;
        pos += step;
        tokenEnd = pos;
    }
    cursor = start + pos;
    span = Span{tokenStart, tokenEnd, quoted};
    return tokenStart != tokenEnd || quoted;
}

bool TextParser::scan(bool crossLines, Span& span) {
    if (atEnd()) return false;
    return wide ? scanUnits<WideUnits>(crossLines, span) : scanUnits<NarrowUnits>(crossLines, span);
}

bool TextParser::nextToken(std::u16string& out, bool crossLines) {
    out.clear();
    Span span;
    if (!scan(crossLines, span)) return false;
    const size_t step = wide ? 2 : 1;
    out.reserve((span.end - span.begin) / step);
    for (size_t p = span.begin; p < span.end; p += step) {
        uint32_t c = wide ? WideUnits::get(start + p, byteSwapped) : start[p];
        if (span.quoted && c == '\\' && p + step < span.end) {
            uint32_t next = wide ? WideUnits::get(start + p + step, byteSwapped) : start[p + step];
            if (isQuoteChar(next)) continue;
        }
        out.push_back(char16_t(c));
    }
    return true;
}

bool TextParser::nextTokenString(std::string& out, bool crossLines) {
    Span span;
    if (!scan(crossLines, span)) return false;
    if (!wide) {
        const char* begin = reinterpret_cast<const char*>(start + span.begin);
        out.assign(begin, span.end - span.begin);
        if (span.quoted && out.find('\\') != std::string::npos) {
            size_t w = 0;
            for (size_t r = 0; r < out.size(); ++r) {
                if (out[r] == '\\' && r + 1 < out.size() && isQuoteChar(uint8_t(out[r + 1]))) continue;
                out[w++] = out[r];
            }
            out.resize(w);
        }
        return true;
    }
    std::u16string wideToken;
    // Rescanning is not needed: convert the span the same way nextToken does.
    wideToken.reserve((span.end - span.begin) / 2);
    for (size_t p = span.begin; p < span.end; p += 2) {
        uint32_t c = WideUnits::get(start + p, byteSwapped);
        if (span.quoted && c == '\\' && p + 2 < span.end && isQuoteChar(WideUnits::get(start + p + 2, byteSwapped)))
            continue;
        wideToken.push_back(char16_t(c));
    }
    out.resize(wideToken.size());
    for (size_t i = 0; i < wideToken.size(); ++i) out[i] = char(uint8_t(wideToken[i]));
    return true;
}

std::string TextParser::readString(bool crossLines) {
    std::string token;
    nextTokenString(token, crossLines);
    return token;
}

std::u16string TextParser::readWideString() {
    std::u16string token;
    nextToken(token, false);
    return token;
}

bool TextParser::readFloat(bool crossLines, float& out) {
    std::string token;
    if (!nextTokenString(token, crossLines)) return false;
    out = float(textToDouble(token));
    return true;
}

bool TextParser::readInt(bool crossLines, int32_t& out) {
    std::string token;
    if (!nextTokenString(token, crossLines)) return false;
    out = textToInt(token);
    return true;
}

bool TextParser::readBool(bool& out) {
    std::string token;
    if (!nextTokenString(token, false)) return false;
    out = textToInt(token) != 0;
    return true;
}

float TextParser::floatOrZero(bool crossLines) {
    float value = 0.0f;
    return readFloat(crossLines, value) ? value : 0.0f;
}

int32_t TextParser::intOrZero(bool crossLines) {
    int32_t value = 0;
    return readInt(crossLines, value) ? value : 0;
}

bool TextParser::boolOrFalse() {
    bool value = false;
    return readBool(value) && value;
}

bool TextParser::expectToken(const char* word) { return compareNoCaseC(readString(true), word) == 0; }

double textToDouble(std::string_view text) {
    if (text.empty()) return 0.0;
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale());
}

int32_t textToInt(std::string_view text) { return stringToInt(text); }
