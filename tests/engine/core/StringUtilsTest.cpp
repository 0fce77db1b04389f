/*
 * Checks the string helpers: formatting, case-blind comparison and search, number parsing, cutting
 * and replacing, and conversion between 8-bit and 16-bit text. The cases concentrate on what
 * callers get for missing separators, indices out of range, text too long for the buffer and
 * characters with no 8-bit form. The last test compares memory counters around the release of a
 * vector of blocks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Memory.h"
#include "engine/core/StringUtils.h"

TEST(StringUtils, FormattingVariants) {
    EXPECT_EQ(formatString("%d", 42), "42");
    std::string s = "mid";
    appendFormat(s, "-%s", "end");
    prependFormat(s, "%c:", 'x');
    EXPECT_EQ(s, "x:mid-end");
    // formatInto replaces the old content. 2.25 is exact in binary, so one decimal is a tie, and
    // it goes to the even digit: 2.2, padded to five characters.
    formatInto(s, "%05.1f", 2.25);
    EXPECT_EQ(s, "002.2");
    EXPECT_EQ(formatWide("%s%d", "\xe9", 7), std::u16string(u"\u00e97"));
}

TEST(StringUtils, FormattingTruncatesAtTheBuffer) {
    // 1023 characters is the longest result that survives whole; one more and the tail is lost, as
    // the "!" is below.
    std::string fits(1023, 'a');
    EXPECT_EQ(formatString("%s", fits.c_str()), fits);
    std::string tooLong(5000, 'b');
    std::string out = formatString("%s!", tooLong.c_str());
    EXPECT_EQ(out.size(), 1023u);
    EXPECT_EQ(out, std::string(1023, 'b'));
}

TEST(StringUtils, ComparisonAndSearch) {
    EXPECT_EQ(compareNoCase("Hello", "hELLO"), 0);
    EXPECT_LT(compareNoCase("abc", "ABD"), 0);
    EXPECT_GT(compareNoCaseC("b", "A"), 0);
    EXPECT_NE(compareNoCase("abc", "ab"), 0);
    EXPECT_TRUE(startsWithNoCase("printVars", "PRINT"));
    EXPECT_TRUE(startsWithNoCase("abc", ""));
    EXPECT_FALSE(startsWithNoCase("ab", "abc"));
    EXPECT_FALSE(startsWithNoCase("xabc", "abc"));
    EXPECT_TRUE(containsNoCase("The Dark Crypt", "dark"));
    EXPECT_FALSE(containsNoCase("Crypt", "tomb"));
    // The searched text comes first, the text to search second.
    EXPECT_EQ(stringFind("b", "abcb"), 1);
    EXPECT_EQ(stringFind("z", "abc"), -1);
    EXPECT_EQ(stringFindLast("/", "a/b/c"), 3);
    // Matches may overlap: "aa" starts at 0 and at 1 in "aaa", and the later start wins.
    EXPECT_EQ(stringFindLast("aa", "aaa"), 1);
    EXPECT_EQ(stringFindLast("/", "abc"), -1);
}

TEST(StringUtils, NumbersFromText) {
    struct Case {
        const char* text;
        // Only the start decides: a digit, or a sign followed by a digit. That is why "7up" counts
        // as a number.
        bool number;
    } cases[] = {{"-", false}, {"-5", true}, {"x5", false}, {"", false}, {"+1", true}, {"7up", true}, {"+", false}};
    for (const Case& c : cases) EXPECT_EQ(isNumber(c.text), c.number) << c.text;
    EXPECT_EQ(stringToInt("  -12abc"), -12);
    EXPECT_EQ(stringToInt("abc"), 0);
    // Values outside the int32_t range stop at its nearest end instead of wrapping.
    EXPECT_EQ(stringToInt("99999999999"), 2147483647);
    EXPECT_EQ(stringToInt("-99999999999"), -2147483647 - 1);
}

TEST(StringUtils, CuttingAndReplacing) {
    std::string before, after;
    substringAfter("=", "a=b=c", before, after);
    EXPECT_EQ(before, "a");
    EXPECT_EQ(after, "b=c");
    // Without the separator the whole text goes to before, and after is cleared of its earlier
    // "b=c". substringBefore differs: it returns an empty string then.
    substringAfter("#", "plain", before, after);
    EXPECT_EQ(before, "plain");
    EXPECT_EQ(after, "");
    EXPECT_EQ(substringBefore(".", "file.txt"), "file");
    EXPECT_EQ(substringBefore(".", "file"), "");
    EXPECT_EQ(substringFrom("abcdef", 2), "cdef");
    EXPECT_EQ(substringFrom("abc", -1), "");
    EXPECT_EQ(substringFrom("abc", 9), "");

    std::string s = "aaaa";
    // "aaaa" becomes "aaa", "aa", then "a"; a single pass would stop at "aa".
    replaceAll(s, "aa", "a");
    EXPECT_EQ(s, "a");  // the search restarts, so new occurrences go too
    s = "x-y";
    replaceAll(s, "-", "--");  // a replacement holding the searched text ends
    EXPECT_EQ(s, "x--y");
    s = "a\\b\\c";
    replaceChar(s, '\\', '/');
    EXPECT_EQ(s, "a/b/c");
    s = "a\\nb";
    unescapeNewlines(s);
    EXPECT_EQ(s, "a\nb");
    std::u16string w = u"x\\ny";
    unescapeNewlinesWide(w);
    EXPECT_EQ(w, u"x\ny");
    s = "ABC";
    // The second argument is the index of the one character to lower.
    toLowerInPlace(s, 1);
    EXPECT_EQ(s, "AbC");
    toLowerInPlace(s);
    EXPECT_EQ(s, "abc");
}

TEST(StringUtils, WideConversions) {
    std::u16string wide;
    const char bom[] = {char(0xFF), char(0xFE), 'A', 0};
    // The length counts the two mark bytes, so four bytes give one little-endian unit.
    textBytesToWide(bom, 4, wide);
    EXPECT_EQ(wide, u"A");
    textBytesToWide("AB", 2, wide);
    EXPECT_EQ(wide, u"AB");
    const char odd[] = {char(0xFF), char(0xFE), 'A'};  // a cut-off unit is dropped
    textBytesToWide(odd, 3, wide);
    EXPECT_EQ(wide, u"");
    textBytesToWide("\xEF\xBB\xBFx\xFF", 5, wide);  // a UTF-8 mark is skipped; 0xFF is a character
    EXPECT_EQ(wide, u"x\x00FF");
    // Narrowed through a code page, no unit becomes a quote mark or a NUL.
    EXPECT_EQ(codePageByte(0x0122, 0x0122), char(0xFF));
    EXPECT_EQ(codePageByte(0x0100, 0x0100), char(0xFF));
    EXPECT_EQ(codePageByte(0x4E00, '"'), char(0xFF));
    EXPECT_EQ(codePageByte(0x20AC, 0x80), char(0x80));
    EXPECT_EQ(codePageByte('"', '"'), '"');
    EXPECT_EQ(codePageByte(0x00E9, 0x00E9), char(0xE9));
    EXPECT_EQ(codePageByte(0x4E00, -1), char(0xFF));
    // The byte must widen without its sign, or 0xFF would become 0xFFFF.
    narrowToWide("\xff", wide);
    EXPECT_EQ(wide, std::u16string(1, char16_t(0xFF)));
    std::string narrow;
    // Unlike codePageByte, this keeps just the low byte: 0x0141 becomes 0x41.
    wideToNarrow(u"\u0141x", narrow);
    EXPECT_EQ(narrow, std::string("\x41x"));
}

TEST(StringUtils, FreePointerVectorReleasesTrackedBlocks) {
    MemoryStats before = MemorySystem::stats(MemoryGeneral);
    std::vector<void*> blocks{allocMemory(10), nullptr, allocMemory(20)};
    freePointerVector(blocks);
    EXPECT_TRUE(blocks.empty());
    MemoryStats after = MemorySystem::stats(MemoryGeneral);
    // Two blocks were allocated; the null entry in between must not stop the loop over the vector.
    EXPECT_GE(after.deallocations - before.deallocations, 2);
}
