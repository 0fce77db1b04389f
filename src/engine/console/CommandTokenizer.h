#pragma once
// The tokenizer of command lines and configuration files: tokens separated by
// blanks and tabs, quoted strings (straight or curly quotes) with \" escapes,
// "//" and "/* */" comments, line breaks that end a read unless crossLines is
// set. Works in place over 8-bit text or UTF-16 little-endian text; tokens
// come out narrowed to 8 bits (the low byte of each unit).
#include <cstddef>
#include <cstdint>
#include <string>

class CommandTokenizer {
public:
    CommandTokenizer(const char* data, size_t length, bool wide = false);
    explicit CommandTokenizer(const std::string& text) : CommandTokenizer(text.data(), text.size(), false) {}

    // The next token; false when there is none (out is left as it was then).
    // An empty quoted string ("") is a successful read of an empty token.
    bool next(std::string& out, bool crossLines);
    // The next token, "" when there is none.
    std::string readString(bool crossLines);

    bool atEnd() const;
    // A quoted string is open; it carries over from one read to the next.
    bool inQuote = false;

private:
    uint32_t unitAt(size_t position) const;
    bool endAt(size_t position) const;

    const unsigned char* data_;
    size_t length_;
    size_t cursor_ = 0;
    bool wide_;
};

// The text-to-double conversion of tokens (atof rules: leading blanks, an
// optional sign, the longest number; 0 when none), independent of the locale.
double tokenToDouble(const std::string& text);

// True for the straight and the two curly double quotes.
inline bool isQuoteChar(uint32_t c) { return c == 0x22 || c == 0x93 || c == 0x94; }
