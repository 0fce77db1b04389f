#pragma once
// The one tokenizer for every text format. It works in place over a buffer the
// caller owns: tokens are separated by blanks (and line breaks on request),
// quoted strings may hold blanks and escaped quotes, "//" and "/* */" comments
// are skipped. Higher layers give the tokens their meaning.
//
// A text ends at its length: every byte is a character. Inside a quoted
// string a backslash escapes a quote mark; a run of backslashes before a
// quote mark stands for half as many backslashes, and when the run is even
// the quote mark closes the string (so a text may end in a backslash).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TextParser {
public:
    // Longest token handed out; longer ones are cut with a warning, so no
    // text can make a reader hold more than this per token.
    static constexpr size_t kMaxTokenLength = 64 * 1024;

    TextParser() = default;
    // 8-bit text (or UTF-16 once `wide` is set). A UTF-8 byte-order mark at
    // the start is stepped over, as editors write one. A reader that accepts
    // UTF-16 files calls skipByteOrderMark() itself.
    TextParser(const char* buffer, size_t size);
    // The same over a buffer the caller lets the parser write: tokens whose
    // escapes must be resolved (or UTF-16 tokens, narrowed) are rewritten in
    // place, over their own bytes, so that nextTokenView can point into the
    // buffer for every token.
    TextParser(char* buffer, size_t size);

    // When the text starts with FF FE, switches to UTF-16 and steps past the
    // mark. Returns whether it did.
    bool skipByteOrderMark();

    // UTF-16 units become 8-bit characters through this code page (the
    // localisation system's, once it is there): a code page value, or -1.
    using CodePage = int32_t (*)(char16_t unit);
    static void setCodePage(CodePage codePage);
    static CodePage codePage();
    // One unit in the current code page (see codePageByte).
    static char narrowUnit(char16_t unit);

    bool nextToken(std::u16string& out, bool crossLines);
    // On failure `out` keeps its old value.
    bool nextTokenString(std::string& out, bool crossLines);
    // The token as a view: into the buffer when it needs no rewriting or the
    // buffer is writable (then it stays valid as long as the buffer), else
    // into the parser's own copy (valid until the next token is read).
    bool nextTokenView(std::string_view& out, bool crossLines);
    std::string readString(bool crossLines);
    std::u16string readWideString();
    bool readFloat(bool crossLines, float& out);
    bool readInt(bool crossLines, int32_t& out);
    bool readBool(bool& out);
    float floatOrZero(bool crossLines);
    int32_t intOrZero(bool crossLines);
    bool boolOrFalse();
    // Consumes one token and compares it with `word` ignoring ASCII case.
    bool expectToken(const char* word);

    // Bytes from `start` to the cursor.
    size_t position() const { return size_t(cursor - start); }
    bool atEnd() const;

    const unsigned char* start = nullptr;
    const unsigned char* cursor = nullptr;
    int32_t length = 0;
    bool inQuote = false;
    bool wide = false;
    // Where a "/*" comment that the text never closes begins (bytes from
    // `start`), once the reading reached it; npos until then.
    size_t unclosedComment = static_cast<size_t>(-1);
    bool byteSwapped = false;
    // What the text is, for the warning about a token that was cut.
    std::string_view source;

private:
    struct Span {
        size_t begin;  // byte offsets from start
        size_t end;
        bool quoted;
    };
    // The shared scanner: finds the next token's span. Returns false when no
    // token (not even an empty quoted one) was found.
    bool scan(bool crossLines, Span& span);
    // The quick path of scan over 8-bit text: 1 a token, 0 none, -1 left to
    // the full scanner (the cursor then where it is to go on).
    int scanQuick(bool crossLines, Span& span);
    template <typename Unit>
    bool scanUnits(bool crossLines, Span& span);
    // The span's characters with the escapes of a quoted string resolved, at
    // most kMaxTokenLength of them.
    template <typename Unit, typename Out>
    void copySpan(const Span& span, Out& out);
    void reportCut(size_t length);

    bool cutReported_ = false;
    // The writable buffer at `start`, when the parser may rewrite tokens.
    unsigned char* writable_ = nullptr;
    std::string scratch_;
};

// True for the straight and the two curly double quotes.
inline bool isQuoteChar(uint32_t c) { return c == 0x22 || c == 0x93 || c == 0x94; }

// Writes text as one token that reads back as the same text: between quote
// marks when it is empty or holds a blank, a quote mark or a comment start
// (or always), quote marks escaped and backslashes before a quote mark or at
// the end doubled. A line break cannot be held in a token and becomes a blank.
std::string quoteToken(const std::string& text, bool always = false);

// A written text whose first bytes would read as a byte-order mark (UTF-16
// or UTF-8) gets an empty first line, so that it reads back as written.
void keepFromLookingMarked(std::string& text);

// atof/atoi of a token in the "C" locale, whatever the process locale is.
double textToDouble(std::string_view text);
int32_t textToInt(std::string_view text);
