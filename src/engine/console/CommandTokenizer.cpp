/*
 * Cuts a text buffer into tokens by moving a cursor forward, one unit of one or two bytes at a
 * time. Each call to next resumes where the last one stopped, finds the token's bounds first and
 * copies the characters out afterwards. The cursor and the public inQuote flag carry over between
 * calls.
 */
#include "engine/console/CommandTokenizer.h"

#include <charconv>

// The buffer is not copied, so it must outlive the tokenizer. Null data gets length 0.
CommandTokenizer::CommandTokenizer(const char* data, size_t length, bool wide)
    : data_(reinterpret_cast<const unsigned char*>(data)), length_(data ? length : 0), wide_(wide) {}

// Makes no bounds check: endAt must have let the position through. The UTF-16 bytes 41 00 give
// 0x0041.
uint32_t CommandTokenizer::unitAt(size_t position) const {
    if (!wide_) return data_[position];
    return uint32_t(data_[position]) | (uint32_t(data_[position + 1]) << 8);
}

// The text ends at its length, at a trailing odd byte of UTF-16 text, and at a
// 0xFF byte (the first byte of the unit in UTF-16 text).
bool CommandTokenizer::endAt(size_t position) const {
    if (position >= length_) return true;
    if (wide_ && position + 1 >= length_) return true;
    return data_[position] == 0xFF;
}

bool CommandTokenizer::atEnd() const { return !data_ || endAt(cursor_); }

bool CommandTokenizer::next(std::string& out, bool crossLines) {
    if (atEnd()) return false;
    const size_t step = wide_ ? 2 : 1;
    size_t tokenStart = cursor_;
    size_t tokenEnd = cursor_;
    bool tokenStarted = false;
    bool inLineComment = false;
    bool inBlockComment = false;
    bool quoted = false;

    while (!endAt(cursor_)) {
        const uint32_t c = unitAt(cursor_);
        const bool haveNext = !endAt(cursor_ + step);
        const uint32_t nextChar = haveNext ? unitAt(cursor_ + step) : 0;
        if (!inLineComment && !inBlockComment && !inQuote && c == '/' && haveNext &&
            (nextChar == '/' || nextChar == '*')) {
            // The cursor stays on the slash, so abc//x gives abc and the next read skips the
            // comment.
            if (tokenStarted) break;
            if (nextChar == '/')
                inLineComment = true;
            else
                inBlockComment = true;
        }
        if (inQuote && c == '\\' && haveNext && isQuoteChar(nextChar)) {
            // Steps over backslash and quote together, or the quote would close the string. The
            // copy loop below drops the backslash.
            cursor_ += 2 * step;
            tokenEnd = cursor_;
            tokenStarted = true;
            continue;
        }
        if (c == 0x0A || c == 0x0D) {
            // The line end is not consumed, so further reads without crossLines return false here
            // until one with it moves past.
            if (!crossLines || tokenStarted) break;
            inLineComment = false;
            tokenStart += step;
        } else if (inLineComment) {
            tokenStart += step;
        } else if (inBlockComment) {
            tokenStart += step;
            if (c == '/' && cursor_ >= step && unitAt(cursor_ - step) == '*') inBlockComment = false;
        } else if (isQuoteChar(c)) {
            if (inQuote) {
                inQuote = false;
                // Leaves before tokenEnd is updated: the closing quote is consumed but stays out
                // of the token.
                cursor_ += step;
                break;
            }
            inQuote = true;
            quoted = true;
            tokenStart += step;
        } else if (inQuote) {
            tokenStarted = true;
        } else if (c == ' ' || c == '\t') {
            if (tokenStarted) {
                cursor_ += step;
                break;
            }
            tokenStart += step;
        } else {
            tokenStarted = true;
        }
        cursor_ += step;
        tokenEnd = cursor_;
    }

    // For "" both bounds sit just after the opening quote, and only the quoted flag tells it from
    // finding nothing.
    if (tokenStart >= tokenEnd) {
        if (quoted) out.clear();
        return quoted;
    }
    out.clear();
    for (size_t p = tokenStart; p < tokenEnd; p += step) {
        uint32_t c = unitAt(p);
        if (quoted && c == '\\' && p + step < tokenEnd && isQuoteChar(unitAt(p + step))) continue;
        out += char(c & 0xFF);
    }
    return true;
}

std::string CommandTokenizer::readString(bool crossLines) {
    std::string token;
    if (!next(token, crossLines)) return std::string();
    return token;
}

double tokenToDouble(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && text[i] == '+') {
        ++i;
        // from_chars accepts no leading plus, so it is skipped by hand; without this test +-5
        // would read as -5.
        if (i < text.size() && text[i] == '-') return 0.0;
    }
    double value = 0.0;
    // Stops at the first character that does not fit, so 12abc gives 12. Without a number, value
    // stays 0.0.
    std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    return value;
}
