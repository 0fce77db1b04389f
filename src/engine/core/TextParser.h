#pragma once
// The one tokenizer for every text format. It works in place over a buffer the
// caller owns: tokens are separated by blanks (and line breaks on request),
// quoted strings may hold blanks and escaped quotes, "//" and "/* */" comments
// are skipped. Higher layers give the tokens their meaning.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TextParser {
public:
    TextParser() = default;
    // 8-bit text (or UTF-16 once `wide` is set). A reader that accepts UTF-16
    // files calls skipByteOrderMark() itself.
    TextParser(const char* buffer, size_t size);

    // When the text starts with FF FE, switches to UTF-16 and steps past the
    // mark. Returns whether it did.
    bool skipByteOrderMark();

    bool nextToken(std::u16string& out, bool crossLines);
    // On failure `out` keeps its old value.
    bool nextTokenString(std::string& out, bool crossLines);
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
    bool byteSwapped = false;

private:
    struct Span {
        size_t begin;  // byte offsets from start
        size_t end;
        bool quoted;
    };
    // The shared scanner: finds the next token's span. Returns false when no
    // token (not even an empty quoted one) was found.
    bool scan(bool crossLines, Span& span);
    template <typename Unit>
    bool scanUnits(bool crossLines, Span& span);
};

// True for the straight and the two curly double quotes.
inline bool isQuoteChar(uint32_t c) { return c == 0x22 || c == 0x93 || c == 0x94; }

// atof/atoi of a token in the "C" locale, whatever the process locale is.
double textToDouble(std::string_view text);
int32_t textToInt(std::string_view text);
