#include "engine/core/TextParser.h"

#include <locale.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What ends a run of a quoted string's characters in the quick scan.
constexpr std::array<bool, 256> makeQuotedStopTable() {
    std::array<bool, 256> table{};
    for (uint32_t c : {uint32_t('\\'), uint32_t('\n'), uint32_t('\r'), kQuote, kCurlyOpen, kCurlyClose})
        table[size_t(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kQuotedStop = makeQuotedStopTable();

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

TextParser::TextParser(char* buffer, size_t size) : TextParser(static_cast<const char*>(buffer), size) {
    writable_ = buffer ? reinterpret_cast<unsigned char*>(buffer) + (start - reinterpret_cast<unsigned char*>(buffer))
                       : nullptr;
}

bool TextParser::skipByteOrderMark() {
    if (!start || length < 2 || start[0] != 0xFF || start[1] != 0xFE) return false;
    wide = true;
    start += 2;
    if (writable_) writable_ += 2;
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
    size_t blockCommentAt = 0;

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
                if (next == '*') blockCommentAt = pos;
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
    if (blockComment && pos >= limit) unclosedComment = blockCommentAt;
    span = Span{tokenStart, tokenEnd, quoted};
    return tokenStart != tokenEnd || quoted;
}

namespace {
// Sixteen bytes at a time where the processor has SSE2 (every x86-64 does):
// each finder returns the first byte at or after p that may stop its run,
// or end; the caller checks whether it really does.
#if defined(__SSE2__)
inline __m128i load16(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline int firstSet(int mask) { return __builtin_ctz(unsigned(mask)); }
#endif

// A plain token's characters: every special character is below '0' (taken
// as a signed byte, so are all bytes from 0x80) or a backslash.
inline const unsigned char* findPlainStop(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    const __m128i digitZero = _mm_set1_epi8('0'), backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i v = load16(p);
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, digitZero), _mm_cmpeq_epi8(v, backslash)));
        if (mask) return p + firstSet(mask);
        p += 16;
    }
#endif
    while (p < end && !kSpecial[*p]) ++p;
    return p;
}

// A quoted string's characters: quote marks, backslashes, line breaks, and
// the curly quotes among the bytes from 0x80.
inline const unsigned char* findQuotedStop(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), lf = _mm_set1_epi8('\n'),
                  cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = load16(p);
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmplt_epi8(v, zero)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask) return p + firstSet(mask);
        p += 16;
    }
#endif
    while (p < end && !kQuotedStop[*p]) ++p;
    return p;
}

// The end of a line comment's text: the next line break.
inline const unsigned char* findLineEnd(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = load16(p);
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (mask) return p + firstSet(mask);
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}
}  // namespace

// Inlined into its two callers: it runs once per token.
[[gnu::always_inline]] inline int TextParser::scanQuick(bool crossLines, Span& span) {
    // The common shapes of 8-bit text, with the rules of scanUnits: blanks,
    // line breaks and line comments before a token, then a plain token or a
    // quoted string without escapes. Anything else goes back to scanUnits
    // at the point reached, in the state scanUnits would have there (-1).
    const unsigned char* p = cursor;
    const unsigned char* const end = start + length;
    for (;;) {
        if (p == end) {
            cursor = p;
            return 0;
        }
        const unsigned char c = *p;
        if (c == ' ' || c == '\t') {
            ++p;
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (!crossLines) {
                cursor = p;
                return 0;
            }
            ++p;
            continue;
        }
        if (c == '/' && p + 1 < end && p[1] == '/') {
            p = findLineEnd(p + 2, end);
            continue;
        }
        if (c == kQuote) {
            const unsigned char* q = p + 1;
            for (;;) {
                q = findQuotedStop(q, end);
                if (q == end || kQuotedStop[*q]) break;
                ++q;
            }
            if (q < end && isQuoteChar(*q)) {
                span = Span{size_t(p + 1 - start), size_t(q - start), true};
                cursor = q + 1;
                return 1;
            }
            break;  // an escape, a line break or the end inside the string
        }
        if (kSpecial[c]) break;
        const unsigned char* q = p + 1;
        for (;;) {
            q = findPlainStop(q, end);
            if (q == end || kSpecial[*q]) break;
            ++q;
        }
        if (q == end || *q == '\n' || *q == '\r' || (*q == '/' && q + 1 < end && (q[1] == '/' || q[1] == '*'))) {
            span = Span{size_t(p - start), size_t(q - start), false};
            cursor = q;
            return 1;
        }
        if (*q == ' ' || *q == '\t') {
            span = Span{size_t(p - start), size_t(q - start), false};
            cursor = q + 1;
            return 1;
        }
        break;  // a character the rules treat specially inside a token
    }
    cursor = p;
    return -1;
}

bool TextParser::scan(bool crossLines, Span& span) {
    if (atEnd()) return false;
    if (!wide && !inQuote) {
        int quick = scanQuick(crossLines, span);
        if (quick >= 0) return quick != 0;
    }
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

namespace {
// Characters written over the token's own bytes: never more of them than the
// token has units, so the writing never overtakes the reading.
struct InPlaceOut {
    using value_type = char;
    char* base;
    size_t count = 0;
    void clear() { count = 0; }
    void reserve(size_t) {}
    size_t size() const { return count; }
    void push_back(char c) { base[count++] = c; }
};
}  // namespace

bool TextParser::nextTokenView(std::string_view& out, bool crossLines) {
    Span span;
    if (!wide && !inQuote && start && cursor) {
        // A token of the quick scan holds no escapes.
        const int quick = scanQuick(crossLines, span);
        if (quick == 0) return false;
        if (quick > 0 && span.end - span.begin <= kMaxTokenLength) {
            out = std::string_view(reinterpret_cast<const char*>(start + span.begin), span.end - span.begin);
            return true;
        }
        if (quick < 0 && !scan(crossLines, span)) return false;
    } else if (!scan(crossLines, span)) {
        return false;
    }
    const char* begin = reinterpret_cast<const char*>(start + span.begin);
    const size_t size = span.end - span.begin;
    if (!wide && size <= kMaxTokenLength && (!span.quoted || !std::memchr(begin, '\\', size))) {
        out = std::string_view(begin, size);
        return true;
    }
    if (writable_) {
        InPlaceOut inPlace{reinterpret_cast<char*>(writable_ + span.begin)};
        if (wide)
            copySpan<WideUnits>(span, inPlace);
        else
            copySpan<NarrowUnits>(span, inPlace);
        out = std::string_view(inPlace.base, inPlace.count);
        return true;
    }
    if (wide)
        copySpan<WideUnits>(span, scratch_);
    else
        copySpan<NarrowUnits>(span, scratch_);
    out = scratch_;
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
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 3, "\xEF\xBB\xBF") == 0) text = "\n" + text;
}

double textToDouble(std::string_view text) {
    if (text.empty()) return 0.0;
    std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, cLocale());
}

int32_t textToInt(std::string_view text) { return stringToInt(text); }
