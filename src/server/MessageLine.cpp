#include "server/MessageLine.h"

std::string buildMessageLine(int32_t kind, const std::string& text, bool log) {
    // Line breaks go first, so that the escaping below sees the final text.
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') plain += c;

    std::string line = "msg " + std::to_string(kind) + " \"";
    line.reserve(line.size() + plain.size() * 2 + 4);
    size_t i = 0;
    while (i < plain.size()) {
        if (plain[i] != '\\') {
            if (plain[i] == '"') line += '\\';
            line += plain[i++];
            continue;
        }
        // A run of backslashes before a quote (or before the closing one)
        // is doubled, so that it stays text and escapes nothing.
        size_t end = i;
        while (end < plain.size() && plain[end] == '\\') ++end;
        const size_t run = end - i;
        const bool beforeQuote = end == plain.size() || plain[end] == '"';
        line.append(beforeQuote ? run * 2 : run, '\\');
        i = end;
    }
    line += "\" ";
    line += log ? '1' : '0';
    return line;
}
