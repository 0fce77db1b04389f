/*
 * Splits short texts with TextParser and compares the tokens, then checks textToDouble. The
 * tokens() helper collects from a whole text until no token is left; one test calls the parser
 * directly to follow its inQuote state between calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TextParser.h"

namespace {
std::vector<std::string> tokens(const std::string& text, bool crossLines = true, bool wide = false) {
    std::string bytes = text;
    if (wide) {
        // Each character is followed by a zero byte, which makes it little-endian 16-bit text.
        bytes.clear();
        for (char c : text) {
            bytes += c;
            bytes += '\0';
        }
    }
    TextParser parser(bytes.data(), bytes.size());
    parser.wide = wide;
    std::vector<std::string> out;
    std::string token;
    while (parser.nextTokenString(token, crossLines)) out.push_back(token);
    return out;
}
}  // namespace

TEST(ConfigTokens, SplitsQuotesCommentsAndLines) {
    using V = std::vector<std::string>;
    EXPECT_EQ(tokens("word \"two words\""), (V{"word", "two words"}));
    EXPECT_EQ(tokens("a \"\" b"), (V{"a", "", "b"}));
    EXPECT_EQ(tokens("   \t "), V{});
    // Inside quotes \" becomes a plain quote, while \x keeps its backslash.
    EXPECT_EQ(tokens("\"say \\\"hi\\\" \\x\""), V{"say \"hi\" \\x"});
    EXPECT_EQ(tokens("\"say \\\"hi\\\"\"", true, true), V{"say \"hi\""});
    EXPECT_EQ(tokens("one// note\ntwo"), (V{"one", "two"}));
    EXPECT_EQ(tokens("one// note\ntwo", false), V{"one"});
    EXPECT_EQ(tokens("a/*x*/b"), (V{"a", "b"}));
    EXPECT_EQ(tokens("a /* x\n y */ b"), (V{"a", "b"}));
    EXPECT_EQ(tokens(std::string("ab\xFF"
                                 "cd")),
              V{"ab\xFF"
                "cd"});  // a Latin-1 y with diaeresis is a character like any other
    EXPECT_EQ(tokens("\x93"
                     "curly quotes\x94 x"),
              (V{"curly quotes", "x"}));
    EXPECT_EQ(tokens("\"open to the end"), V{"open to the end"});
}

TEST(ConfigTokens, AnOpenQuoteCarriesOverUntilReset) {
    std::string text = "a \"open\nnext line\"";
    TextParser parser(text.data(), text.size());
    std::string token;
    ASSERT_TRUE(parser.nextTokenString(token, false));
    ASSERT_TRUE(parser.nextTokenString(token, false));
    EXPECT_EQ(token, "open");
    EXPECT_TRUE(parser.inQuote);
    EXPECT_FALSE(parser.nextTokenString(token, false));
    // inQuote is still set from the first line, so "next line" comes back as one token despite its
    // blank.
    ASSERT_TRUE(parser.nextTokenString(token, true));
    EXPECT_EQ(token, "next line");
}

TEST(ConfigTokens, NumbersFollowTheStandardConversion) {
    // Reading stops at the first character that cannot belong to the number: 1.5e1 is 1.5 * 10 =
    // 15 and xyz is ignored. Text with no number at its start gives 0.
    EXPECT_DOUBLE_EQ(textToDouble("  1.5e1xyz"), 15.0);
    EXPECT_DOUBLE_EQ(textToDouble("+2"), 2.0);
    EXPECT_DOUBLE_EQ(textToDouble("-.5"), -0.5);
    EXPECT_DOUBLE_EQ(textToDouble("abc"), 0.0);
    EXPECT_DOUBLE_EQ(textToDouble("+-3"), 0.0);
}
