// A story file as the text box reads it: bytes, or UTF-16 little-endian
// after the mark FF FE (odd lengths, lone surrogates and all). The decoded
// text has one unit per byte or per byte pair, and the box's wrapped lines
// hold every character of it but the line breaks, in order.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/StringUtils.h"
#include "fuzz/FuzzSupport.h"
#include "ui/widgets/UITextBox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    const std::string plain = "The vale\r\nwas quiet.\\nThen  the bells\trang.";
    seeds.emplace_back(plain.begin(), plain.end());
    // Marked, odd length, with a lone high surrogate and a line break.
    seeds.push_back({0xFF, 0xFE, 'A', 0, 0x00, 0xD8, '\n', 0, 'b', 0, 0x7F});
    // Marked and empty; a UTF-8 mark before bytes.
    seeds.push_back({0xFF, 0xFE});
    seeds.push_back({0xEF, 0xBB, 0xBF, 'h', 'i'});
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzSetUp();
    const char* bytes = reinterpret_cast<const char*>(data);
    std::u16string wide;
    textBytesToWide(bytes, size, wide);
    const bool marked = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    const bool utf8Mark = !marked && size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    const size_t expected = marked ? (size - 2) / 2 : (utf8Mark ? size - 3 : size);
    if (wide.size() != expected) fuzzFail("the decoded text has the wrong length");

    UITextBox box;
    box.size = Vec2{200.0f, 100.0f};
    box.layoutLines(wide);
    std::u16string joined, kept;
    for (const std::u16string& line : box.lines) joined += line;
    for (const char16_t c : wide)
        if (c != u'\r' && c != u'\n') kept += c;
    if (joined != kept) fuzzFail("the wrapped lines lost or moved characters");
    return 0;
}
