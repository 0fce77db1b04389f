#include "engine/core/TextParser.h"

#include <locale.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <cstring>

#include "engine/core/Print.h"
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
                       kQuote, kCurlyOpen, kCurlyClose})
        table[size_t(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kSpecial = makeSpecialTable();

struct NarrowUnits {
    static constexpr size_t step = 1;
    static uint32_t get(const unsigned char* p, bool) { return *p; }
};

// UTF-16 little-endian units.
struct WideUnits {
    static constexpr size_t step = 2;
    static uint32_t get(const unsigned char* p, bool swapped) {
        return swapped ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
    }
};

std::atomic<TextParser::CodePage> gCodePage{nullptr};

// Latin-1 until a code page is installed.
int32_t latin1(char16_t unit) { return unit <= 0xFF ? int32_t(unit) : -1; }

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}
}  // namespace

void TextParser::setCodePage(CodePage codePage) { gCodePage.store(codePage); }

TextParser::CodePage TextParser::codePage() { return gCodePage.load(); }

char TextParser::narrowUnit(char16_t unit) {
    // ASCII is the same in every code page and needs no table.
    if (unit < 0x80) return char(unit);
    CodePage map = gCodePage.load(std::memory_order_relaxed);
    return codePageByte(unit, map ? map(unit) : latin1(unit));
}

TextParser::TextParser(const char* buffer, size_t size) {
    start = cursor = reinterpret_cast<const unsigned char*>(buffer);
    // Texts are bounded by the 32-bit length field; callers refuse larger files.
    length = size > size_t(INT32_MAX) ? INT32_MAX : int32_t(size);
    if (start && length >= 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF) {
        start += 3;
        cursor = start;
        length -= 3;
    }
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
    return wide && pos + 1 >= size_t(length);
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
                    while (skip < limit && start[skip] != '\n' && start[skip] != '\r') ++skip;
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
        // a. A comment starts; it ends a token that has started.
        if (!lineComment && !blockComment && !inQuote && c == '/' && inside(pos + step)) {
            uint32_t next = get(pos + step);
            if (next == '/' || next == '*') {
                if (started) break;
                (next == '/' ? lineComment : blockComment) = true;
            }
        }
        // b. Backslashes before a quote inside a quoted string: an odd run
        // escapes the quote, which then belongs to the token; after an even
        // run the quote closes the string.
        if (inQuote && c == '\\') {
            size_t after = pos + step;
            while (inside(after) && get(after) == '\\') after += step;
            if (inside(after) && isQuoteChar(get(after))) {
                const bool odd = ((after - pos) / step) % 2 == 1;
                started = true;
                pos = odd ? after + step : after;
                tokenEnd = pos;
                continue;
            }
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

void TextParser::reportCut(size_t length) {
    if (cutReported_) return;
    cutReported_ = true;
    std::string name = source.empty() ? std::string("A text") : std::string(source);
    printWarning("%s: a token of %zu characters was cut to %zu\n", name.c_str(), length, kMaxTokenLength);
}

template <typename Unit, typename Out>
void TextParser::copySpan(const Span& span, Out& out) {
    constexpr size_t step = Unit::step;
    const bool swapped = byteSwapped;
    auto get = [&](size_t p) { return Unit::get(start + p, swapped); };
    auto put = [&](uint32_t c) {
        if constexpr (sizeof(typename Out::value_type) == 1)
            out.push_back(step == 1 ? char(c) : narrowUnit(char16_t(c)));
        else
            out.push_back(char16_t(c));
    };
    const size_t units = (span.end - span.begin) / step;
    out.clear();
    out.reserve(units < kMaxTokenLength ? units : kMaxTokenLength);
    // The string was closed by a quote right after the span.
    const size_t limit = size_t(length);
    const bool closed = span.quoted && span.end + step <= limit && isQuoteChar(get(span.end));
    size_t p = span.begin;
    while (p < span.end && out.size() < kMaxTokenLength) {
        uint32_t c = get(p);
        if (!span.quoted || c != '\\') {
            put(c);
            p += step;
            continue;
        }
        size_t after = p;
        while (after < span.end && get(after) == '\\') after += step;
        const size_t run = (after - p) / step;
        const bool beforeQuote = after < span.end ? isQuoteChar(get(after)) : closed;
        if (!beforeQuote) {
            for (size_t i = 0; i < run && out.size() < kMaxTokenLength; ++i) put('\\');
            p = after;
            continue;
        }
        for (size_t i = 0; i < run / 2 && out.size() < kMaxTokenLength; ++i) put('\\');
        p = after;
        if (run % 2 == 1 && after < span.end && out.size() < kMaxTokenLength) {
            put(get(after));
            p += step;
        }
    }
    if (units > kMaxTokenLength && out.size() == kMaxTokenLength) reportCut(units);
}

bool TextParser::nextToken(std::u16string& out, bool crossLines) {
    out.clear();
    Span span;
    if (!scan(crossLines, span)) return false;
    if (wide)
        copySpan<WideUnits>(span, out);
    else
        copySpan<NarrowUnits>(span, out);
    return true;
}

bool TextParser::nextTokenString(std::string& out, bool crossLines) {
    Span span;
    if (!scan(crossLines, span)) return false;
    if (!wide && span.end - span.begin <= kMaxTokenLength) {
        // The common case: a token without escapes, copied as it is.
        const char* begin = reinterpret_cast<const char*>(start + span.begin);
        const size_t size = span.end - span.begin;
        if (!span.quoted || !std::memchr(begin, '\\', size)) {
            out.assign(begin, size);
            return true;
        }
    }
    if (wide)
        copySpan<WideUnits>(span, out);
    else
        copySpan<NarrowUnits>(span, out);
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

std::string quoteToken(const std::string& text, bool always) {
    if (text.empty()) return "\"\"";
    bool needsQuotes = always;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || isQuoteChar(c)) needsQuotes = true;
        if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) needsQuotes = true;
    }
    if (!needsQuotes) return text;
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A line break cannot live inside a token: it would start a new line.
        if (c == '\n' || c == '\r') c = ' ';
        if (c == '\\') {
            // A run of backslashes before a quote mark or the closing quote
            // is written twice over; the reader halves it.
            size_t end = i;
            while (end < text.size() && text[end] == '\\') ++end;
            const bool beforeQuote = end == text.size() || isQuoteChar(static_cast<unsigned char>(text[end]));
            out.append((end - i) * (beforeQuote ? 2 : 1), '\\');
            i = end - 1;
            continue;
        }
        if (isQuoteChar(static_cast<unsigned char>(c))) out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

void keepFromLookingMarked(std::string& text) {
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.insert(0, "\n");
}

double textToDouble(std::string_view text) {
    if (text.empty()) return 0.0;
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale());
}

int32_t textToInt(std::string_view text) { return stringToInt(text); }
