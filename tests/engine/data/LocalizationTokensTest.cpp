/*
 * Checks the token language on its own, with texts added in memory instead of read from files.
 * Builders turn a key and printf-style arguments into "$$Key~<a@@b@@>~$$", finders locate the
 * matching ends of nested tokens, and the translator replaces tokens until none is left or a limit
 * stops it. The remaining tests cover the small word helpers for ranks, plurals, articles,
 * possessives and grouped numbers.
 */
#include <gtest/gtest.h>

#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "support/TestSupport.h"

namespace {
// A localisation with an in-memory table and no user variables.
class Tokens : public ::testing::Test {
protected:
    // Placeholders count from 1. K uses its second argument twice and out of order, Loop contains
    // its own token, and Boom repeats its argument four times to provoke growth.
    void SetUp() override {
        add("A", "x");
        add("Outer", "[##1##]");
        add("Inner", "in");
        add("K", "##2##-##1##-##2##");
        add("GambleWin", "You win ##1## gold");
        add("Gold", "##1## coins");
        add("Umbrella", "Umbrella");
        add("Yew", "yew bow");
        add("Loop", "again $$Loop$$");
        add("Boom", "##1####1####1####1##");
    }
    static void add(const std::string& key, const std::string& text) {
        std::u16string k, t;
        narrowToWide(key, k);
        narrowToWide(text, t);
        gLocalizationSystem->addTranslation(k, t);
    }
    // Translation happens in place on UTF-16 text; pathOnly selects the mode in which only the
    // language key is looked up.
    static std::string translated(const std::string& text, bool pathOnly = false) {
        std::u16string wide;
        narrowToWide(text, wide);
        gLocalizationSystem->translate(wide, pathOnly, 0);
        std::string out;
        wideToNarrow(wide, out);
        return out;
    }
    SystemsEnvironment systems_{rowsOnly({"localization"})};
};
}  // namespace

TEST(LocTokenBuilders, MakeJoinAndStrip) {
    EXPECT_EQ(makeLocToken("DoorLocked"), "$$DoorLocked$$");
    // A separator follows each argument, the last one included, and the spaces of the format are
    // not kept.
    EXPECT_EQ(makeLocArgsFormat("%s %d"), "~<%s@@%d@@>~");
    EXPECT_EQ(makeLocToken("Hit", "%s %d", "the old man", 12), "$$Hit~<the old man@@12@@>~$$");
    EXPECT_EQ(makeLocToken("Gain", "%+.0f", 3.0), "$$Gain~<+3@@>~$$");
    EXPECT_EQ(makeLocArgs("%d", 7), "~<7@@>~");
    EXPECT_EQ(makeLocArgs(nullptr), "");
    EXPECT_EQ(joinLocToken("Outer", makeLocArgs("%s", "$$Inner$$")), "$$Outer~<$$Inner$$@@>~$$");
    // Only the "$$" marks go; the argument list stays in the text as it was.
    EXPECT_EQ(stripLocMarkers("a $$K~<1@@>~$$ b"), "a K~<1@@>~ b");
}

TEST(LocTokenBuilders, OverlongArgumentPartIsCutButStaysClosed) {
    std::string value(3000, 'v');
    std::string token = makeLocToken("Say", "%s", value.c_str());
    // "$$Say" takes 5 characters and the closing "$$" 2, hence the 7. The cut value still leaves
    // room for "@@>~", without which the end of the list could not be found.
    std::string args = token.substr(5, token.size() - 7);  // between "$$Say" and "$$"
    EXPECT_EQ(args.size(), kLocArgsMaxLength);
    EXPECT_EQ(args.substr(args.size() - 4), "@@>~");
    EXPECT_EQ(token.substr(token.size() - 2), "$$");
}

TEST(LocTokenFinders, NestedListsAndSeparators) {
    const std::u16string text = u"$$K~<$$J~<1@@2@@>~$$@@>~$$ tail";
    size_t start = 0, close = 0;
    ASSERT_TRUE(findLocToken(text, 0, start, close));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(close, text.find(u" tail") - 2);  // the "$$" inside J's list does not close K
    // Index 5 is the first character after K's "~<". The search skips J's own list, whose end is
    // at 16, and returns 22; likewise the separator found next is at 20, not J's at 11 or 14.
    EXPECT_EQ(findLocArgsEnd(text, 5), text.rfind(u">~"));
    // K has one argument: the whole token of J.
    EXPECT_EQ(findLocArgSeparator(text, 5), text.rfind(u"@@"));
    EXPECT_FALSE(findLocToken(u"no tokens", 0, start, close));
    // An opening mark without a partner still returns true, so callers must compare close with
    // npos before using it.
    ASSERT_TRUE(findLocToken(u"open $$only", 0, start, close));
    EXPECT_EQ(close, std::u16string::npos);
}

TEST_F(Tokens, TranslationCases) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"$$A$$ and $$B$$", "x and B"},
        {"$$Outer~<$$Inner$$@@>~$$", "[in]"},
        {"$$K~<a@@b@@>~$$", "b-a-b"},
        {"$$Outer~<$$K~<1@@2@@>~$$@@>~$$", "[2-1-2]"},
        {"$$GambleWin~<$$Gold~<50@@>~$$@@>~$$!", "You win 50 coins gold!"},
        {"%s $$Missing~<1@@>~$$ x", "%s Missing x"},
        {"unclosed $$A", "unclosed $$A"},
        {"$$A$$ then $$A", "x then $$A"},
        {"plain text", "plain text"},
        {"$$$$", ""},
    };
    // An unknown key shows its bare name and drops its arguments, and a token that never closes
    // stays as written. For K with a and b, "##2##-##1##-##2##" gives "b-a-b".
    for (const Case& c : cases) EXPECT_EQ(translated(c.text), c.shown) << c.text;
}

TEST_F(Tokens, PathModeReplacesOnlyTheLanguageKey) {
    EXPECT_EQ(translated("$$lang$$/layout.loc", true), "loc/English/layout.loc");
    EXPECT_EQ(translated("$$LANG$$/Names/x.txt", true), "loc/English/Names/x.txt");
    // Other keys only lose their marks in path mode: A stays "A" although its text is "x".
    EXPECT_EQ(translated("$$A$$/$$lang$$", true), "A/loc/English");
    // In message mode "lang" is an ordinary key without a text.
    EXPECT_EQ(translated("$$lang$$"), "lang");
}

TEST_F(Tokens, SelfReferenceStopsAfterTenPasses) {
    std::string out = translated("$$Loop$$");
    size_t agains = 0;
    for (size_t p = out.find("again"); p != std::string::npos; p = out.find("again", p + 1)) ++agains;
    // Each pass replaces the one remaining token with "again " and a new token, so ten passes
    // leave ten words and one untranslated token.
    EXPECT_EQ(agains, 10u);
    EXPECT_NE(out.find("$$Loop$$"), std::string::npos);
}

TEST_F(Tokens, NestedGrowthIsCapped) {
    // Each level multiplies its argument by four: 4^9 copies without the cap.
    std::string text = "x";
    for (int i = 0; i < 9; ++i) text = "$$Boom~<" + text + "@@>~$$";
    std::string out = translated(text);
    EXPECT_LE(out.size(), LocalizationSystem::kMaxTranslatedLength);
    // The cap limits the growth but keeps what was expanded so far, rather than dropping the text.
    EXPECT_GT(out.size(), 1000u);
    // A long text without tokens is never cut.
    std::string plain(LocalizationSystem::kMaxTranslatedLength + 500, 'p');
    EXPECT_EQ(translated(plain), plain);
}

TEST_F(Tokens, WordEndings) {
    struct Rank {
        int n;
        const char* ending;
    } ranks[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},   {0, "th"},   {11, "th"},  {12, "th"}, {13, "th"},
                 {21, "st"}, {22, "nd"}, {23, "rd"}, {101, "st"}, {111, "th"}, {112, "th"}, {-1, "th"}};
    // The last digit decides, except that 11 to 13 take "th" in any hundred, as 111 and 112 show.
    // Negative numbers take "th" too.
    for (const Rank& r : ranks) EXPECT_EQ(rankEnding(r.n), r.ending) << r.n;
    EXPECT_EQ(pluralEnding(0), "");
    EXPECT_EQ(pluralEnding(1), "");
    EXPECT_EQ(pluralEnding(2), "s");
    // The translated text decides, not the key, and only by its first letter: "yew bow" gives "a".
    EXPECT_EQ(indefiniteArticle("$$Umbrella$$"), "an");
    EXPECT_EQ(indefiniteArticle("$$Yew$$"), "a");
    EXPECT_EQ(indefiniteArticle("$$Apple$$"), "an");  // no text: the bare key decides
    EXPECT_EQ(indefiniteArticle(""), "a");
    // A name ending in "s" gets the apostrophe alone, and an empty name gets nothing.
    EXPECT_EQ(possessiveEnding("Tomas"), "'");
    EXPECT_EQ(possessiveEnding("Hob"), "'s");
    EXPECT_EQ(possessiveEnding(""), "");
    // With the switches off the helpers return empty text, for languages that have no such
    // endings.
    gLocalizationSystem->addRankEndings = false;
    gLocalizationSystem->addPluralEnding = false;
    gLocalizationSystem->addAOrAn = false;
    EXPECT_EQ(rankEnding(2), "");
    EXPECT_EQ(pluralEnding(5), "");
    EXPECT_EQ(indefiniteArticle("$$Umbrella$$"), "");
}

TEST(LocWords, GroupedNumbers) {
    struct Case {
        int32_t n;
        const char* text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1,000"},
                 {1234567, "1,234,567"},
                 {-1000, "-1,000"},
                 {-999, "-999"},
                 {2147483647, "2,147,483,647"},
                 {-2147483647 - 1, "-2,147,483,648"}};
    // The sign does not count as a digit, so -999 has no comma. The smallest int32_t has no
    // positive counterpart in 32 bits, so negating it in that type would overflow.
    for (const Case& c : cases) EXPECT_EQ(formatGroupedNumber(c.n), c.text) << c.n;
}
