#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/TextParser.h"

namespace {
std::vector<std::string> allTokens(const std::string& text) {
    TextParser parser(text.data(), text.size());
    std::vector<std::string> tokens;
    std::string token;
    while (parser.nextTokenString(token, true)) tokens.push_back(token);
    return tokens;
}

// UTF-16 little-endian bytes with the byte-order mark.
std::string utf16(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

using Tokens = std::vector<std::string>;
}  // namespace

TEST(TextParser, SplitsQuotesAndComments) {
    struct Case {
        std::string text;
        Tokens tokens;
    };
    const Case cases[] = {
        {"word \"two words\"", {"word", "two words"}},
        {"\"\"", {""}},
        {"   \t  ", {}},
        {"\"a\\\"b\" \"c\\d\"", {"a\"b", "c\\d"}},  // only a quote is escaped
        {"word// comment\nsecond", {"word", "second"}},
        {"a /* one\ntwo */ b", {"a", "b"}},
        {"word/*c*/word2", {"word", "word2"}},
        {"/*/ x", {"x"}},                             // "/*/" is a whole comment
        {"one\xFFtwo \xFF", {"one\xFFtwo", "\xFF"}},  // 0xFF is a character: a text ends at its length
        {"\xEF\xBB\xBF"
         "first second",
         {"first", "second"}},                      // a UTF-8 byte-order mark is skipped
        {"x \xEF\xBB\xBF", {"x", "\xEF\xBB\xBF"}},  // only at the start
        {"\x93two words\x94 \x94x y\x93 \x93q r\"", {"two words", "x y", "q r"}},
        {"\"unterminated to the end", {"unterminated to the end"}},
        {"ab\"cd ef\"", {"ab\"cd", "ef\""}},  // a quote inside a word is just a character
        {"x\r\ny\r\n", {"x", "y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(allTokens(c.text), c.tokens) << c.text;
}

TEST(TextParser, CrossLinesFalseStopsAtTheLineBreak) {
    std::string text = "word// comment\nsecond";
    TextParser parser(text.data(), text.size());
    std::string token;
    ASSERT_TRUE(parser.nextTokenString(token, false));
    EXPECT_EQ(token, "word");
    EXPECT_FALSE(parser.nextTokenString(token, false));
    EXPECT_EQ(token, "word");  // a failed read leaves the output alone
    EXPECT_EQ(text[parser.position()], '\n');
    ASSERT_TRUE(parser.nextTokenString(token, true));
    EXPECT_EQ(token, "second");

    // A block comment cut by a line-bound read is forgotten: its remaining
    // words come back as tokens.
    std::string block = "a /* x\n y */ b";
    TextParser second(block.data(), block.size());
    EXPECT_EQ(second.readString(false), "a");
    EXPECT_EQ(second.readString(false), "");
    EXPECT_EQ(second.readString(true), "y");
    EXPECT_EQ(second.readString(true), "*/");
    EXPECT_EQ(second.readString(true), "b");
}

TEST(TextParser, NumbersAndBools) {
    std::string text = "12abc abc -7.5e1 key\n1";
    TextParser parser(text.data(), text.size());
    int32_t value = 99;
    EXPECT_TRUE(parser.readInt(true, value));
    EXPECT_EQ(value, 12);
    EXPECT_TRUE(parser.readInt(true, value));
    EXPECT_EQ(value, 0);
    float f = 0;
    EXPECT_TRUE(parser.readFloat(true, f));
    EXPECT_FLOAT_EQ(f, -75.0f);
    EXPECT_EQ(parser.readString(true), "key");
    bool flag = true;
    EXPECT_FALSE(parser.readBool(flag));  // the value stands on the next line
    EXPECT_TRUE(flag);
    EXPECT_EQ(text[parser.position()], '\n');
    EXPECT_EQ(parser.intOrZero(true), 1);
    value = 42;
    EXPECT_FALSE(parser.readInt(true, value));  // end of text
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(parser.boolOrFalse());
    EXPECT_EQ(parser.floatOrZero(true), 0.0f);

    std::string braces = "{ OPENS";
    TextParser words(braces.data(), braces.size());
    EXPECT_TRUE(words.expectToken("{"));
    EXPECT_TRUE(words.expectToken("opens"));
    EXPECT_FALSE(words.expectToken("more"));
}

TEST(TextParser, Utf16Text) {
    // U+4EFF has the low byte FF but is an ordinary character.
    std::string bytes = utf16(u"Key \"a\\\"b\" \x4EFF\x00E9 // note\n\"x y\"");
    TextParser parser(bytes.data(), bytes.size());
    ASSERT_TRUE(parser.skipByteOrderMark());
    std::u16string token;
    ASSERT_TRUE(parser.nextToken(token, true));
    EXPECT_EQ(token, u"Key");
    ASSERT_TRUE(parser.nextToken(token, true));
    EXPECT_EQ(token, u"a\"b");
    ASSERT_TRUE(parser.nextToken(token, true));
    EXPECT_EQ(token, u"\x4EFF\x00E9");
    std::string narrow;
    ASSERT_TRUE(parser.nextTokenString(narrow, true));
    EXPECT_EQ(narrow, "x y");
    EXPECT_FALSE(parser.nextToken(token, true));
    EXPECT_TRUE(token.empty());

    // Every unit is a character; a trailing odd byte is ignored. Narrowed,
    // a unit beyond the code page is 0xFF: U+0122 and U+0100 never become a
    // quote mark or a NUL by losing their high byte.
    std::string ended = utf16(
                            u"one\xFFFFtwo \x0122"
                            u"a\x0122 b\x0100"
                            u"c") +
                        "x";
    TextParser end(ended.data(), ended.size());
    end.skipByteOrderMark();
    EXPECT_EQ(end.readString(true), "one\xFFtwo");
    EXPECT_EQ(end.readString(true),
              "\xFF"
              "a\xFF");
    EXPECT_EQ(end.readString(true),
              "b\xFF"
              "c");
    EXPECT_EQ(end.readString(true), "");

    // Through a code page: the value of the unit when it has one.
    TextParser::setCodePage([](char16_t unit) -> int32_t {
        return unit == 0x20AC ? 0x80 : unit == 0x4E00 ? 0x22 : -1;
    });
    std::string euro = utf16(u"\x20AC\x4E00\x00E9");
    TextParser paged(euro.data(), euro.size());
    paged.skipByteOrderMark();
    EXPECT_EQ(paged.readString(true), "\x80\xFF\xFF");  // an ASCII value for another unit is refused too
    TextParser::setCodePage(nullptr);

    std::string plain = "caf\xE9";  // 8-bit characters widen as they are
    TextParser eight(plain.data(), plain.size());
    EXPECT_FALSE(eight.skipByteOrderMark());
    EXPECT_EQ(eight.readWideString(), u"caf\x00E9");
}

TEST(TextParser, OpenQuotePersistsAcrossReads) {
    std::string text = "\"first\nsecond\" after";
    TextParser parser(text.data(), text.size());
    EXPECT_EQ(parser.readString(false), "first");
    EXPECT_TRUE(parser.inQuote);
    EXPECT_EQ(parser.readString(true), "second");
    EXPECT_FALSE(parser.inQuote);
    EXPECT_EQ(parser.readString(true), "after");
    TextParser empty;
    std::u16string token = u"old";
    EXPECT_FALSE(empty.nextToken(token, true));
    EXPECT_TRUE(token.empty());
}

TEST(TextParser, BackslashRunsBeforeAQuoteAreHalved) {
    struct Case {
        std::string text;
        Tokens tokens;
    };
    const Case cases[] = {
        {"\"ends in \\\\\" next", {"ends in \\", "next"}},  // an even run: the quote closes
        {"\"a\\\\\\\"b\" c", {"a\\\"b", "c"}},              // an odd run: the quote is escaped
        {"\"x\\\\\\\\\" y", {"x\\\\", "y"}},                // four become two
        {"\"c\\\\d\"", {"c\\\\d"}},                         // away from a quote they stay
        {"plain\\\\\"", {"plain\\\\\""}},                   // outside quotes nothing is escaped
    };
    for (const Case& c : cases) EXPECT_EQ(allTokens(c.text), c.tokens) << c.text;

    // Whatever quoteToken writes reads back as the same token.
    const std::string texts[] = {"ends in \\", "\\\\", "a \\\"b",   "\"",          "",
                                 "tab\there",  "// x", "\x93q\x94", "back\\slash", "\xFFy \xFF"};
    for (const std::string& text : texts) {
        std::string line = quoteToken(text) + " " + quoteToken(text, true) + " after";
        EXPECT_EQ(allTokens(line), (Tokens{text, text, "after"})) << line;
    }
}

TEST(TextParser, LongTokensAreCut) {
    std::string text = "short " + std::string(TextParser::kMaxTokenLength + 10, 'x') + " \"" +
                       std::string(TextParser::kMaxTokenLength + 1, 'q') + "\" tail";
    static std::vector<std::string> printed;
    printed.clear();
    setPrintSink([](int, const std::string& message) { printed.push_back(message); });
    Tokens tokens = allTokens(text);
    setPrintSink(nullptr);
    ASSERT_EQ(printed.size(), 1u);  // once per text
    EXPECT_NE(printed[0].find("was cut to 65536"), std::string::npos) << printed[0];
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[1], std::string(TextParser::kMaxTokenLength, 'x'));
    EXPECT_EQ(tokens[2], std::string(TextParser::kMaxTokenLength, 'q'));
    EXPECT_EQ(tokens[3], "tail");
}
