#include "engine/data/LocTestSupport.h"

namespace {
class Names : public LocTest {
protected:
    // Console lines printed by a command line.
    std::vector<std::string> printedBy(const std::string& line) {
        const size_t before = consoleLines().size();
        run(line);
        std::vector<std::string> lines = consoleLines();
        return std::vector<std::string>(lines.begin() + long(before), lines.end());
    }
};
}  // namespace

TEST_F(Names, ModelCountsFollowTheContexts) {
    start();
    NameGenerator& names = *gNameGenerator;
    names.loadSeedNames("twins", 3);  // "anna Anne": lower-cased
    const NameGenerator::CountTable* start3 = names.counts("   ");
    ASSERT_NE(start3, nullptr);
    EXPECT_EQ((*start3)['a'], 2);
    EXPECT_EQ((*start3)[NameGenerator::kTotalCount], 2);
    const NameGenerator::CountTable* ann = names.counts("ann");
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ((*ann)['a'], 1);
    EXPECT_EQ((*ann)['e'], 1);
    EXPECT_EQ((*names.counts("nna"))[NameGenerator::kEndCount], 1);
    EXPECT_EQ((*names.counts("nne"))[NameGenerator::kEndCount], 1);
    EXPECT_EQ(names.counts("xyz"), nullptr);
    // The same file and order keep the model; another order rebuilds it.
    names.loadSeedNames("twins", 3);
    EXPECT_EQ(names.counts("ann"), ann);
    names.loadSeedNames("twins", 2);
    EXPECT_NE(names.counts("an"), nullptr);
    EXPECT_EQ(names.counts("ann"), nullptr);
}

TEST_F(Names, SameSeedSameNameWhateverTheOtherStreamsDid) {
    start();
    NameGenerator& names = *gNameGenerator;
    const std::string first = names.generateName("people", 4242u);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first[0] >= 'A' && first[0] <= 'Z');
    EXPECT_GE(first.size(), 3u);
    for (int i = 0; i < 50; ++i) gRandomSystem->step(RandomGeneral);
    gRandomSystem->seed(RandomNames, 7u);
    EXPECT_EQ(names.generateName("people", 4242u), first);
    EXPECT_EQ(names.generateName("Names/people.txt", 4242u), first);
    // Different seeds give different names, at least now and then. (Stored
    // seeds are whole 32-bit draws; small neighbouring seeds start alike.)
    std::vector<std::string> seen;
    for (uint32_t i = 1; i <= 20; ++i) seen.push_back(names.generateName("people", i * 2654435761u));
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 5);
}

TEST_F(Names, MinimumLengthHoldsUnlessTenEarlyEnds) {
    start();
    NameGenerator& names = *gNameGenerator;
    names.loadSeedNames("people", 3);
    for (uint32_t seed = 0; seed < 200; ++seed) {
        gRandomSystem->seed(RandomNames, seed);
        EXPECT_GE(names.drawName(3, 8, 0.5f).size(), 3u) << seed;
    }
    // Names of one letter can only end early: ten early ends stop the draw.
    names.clearModel();
    names.setOrder(3);
    names.addSample("a", 0);
    names.addSample("a", 1);
    EXPECT_EQ(names.drawName(3, 8, 0.5f), "a");
}

TEST_F(Names, PrefixAndSuffixNames) {
    start();
    NameGenerator& names = *gNameGenerator;
    const std::string name = names.generatePrefixSuffixName("pre", "suf", 99u, false);
    EXPECT_TRUE(name == "Grimmaw" || name == "Grimfang" || name == "Miremaw" || name == "Mirefang") << name;
    EXPECT_EQ(names.generatePrefixSuffixName("pre", "suf", 99u, false), name);
    EXPECT_EQ(names.prefixes(), (std::vector<std::string>{"grim", "mire"}));
    // An empty suffix list: the capitalised prefix alone.
    const std::string alone = names.generatePrefixSuffixName("pre", "empty", 5u, false);
    EXPECT_TRUE(alone == "Grim" || alone == "Mire") << alone;
    // Localised lists live in the language folder; this one has none.
    EXPECT_EQ(names.generatePrefixSuffixName("pre", "suf", 5u, true), "");
    EXPECT_NE(log().find("Couldn't find seed file pre!"), std::string::npos);
    EXPECT_EQ(names.generatePrefixSuffixName("../User/default", "suf", 5u, false).size(), 3u);  // "Maw" or "Fang"
}

TEST_F(Names, ConsoleCommands) {
    start();
    gRandomSystem->seed(RandomGeneral, 1000u);
    const std::vector<std::string> first = printedBy("generateNames people 4");
    ASSERT_EQ(first.size(), 4u);
    for (const std::string& line : first) EXPECT_FALSE(line.empty());
    gRandomSystem->seed(RandomGeneral, 1000u);
    EXPECT_EQ(printedBy("generateNames people 4"), first);
    EXPECT_EQ(printedBy("generateNames people 2 2").size(), 2u);
    EXPECT_EQ(printedBy("generateNames nothing 2").size(), 3u);  // the error, then two empty names

    const std::vector<std::string> monsters = printedBy("monsterNames pre suf 3");
    ASSERT_EQ(monsters.size(), 3u);
    for (const std::string& m : monsters) EXPECT_TRUE(m.rfind("grim", 0) == 0 || m.rfind("mire", 0) == 0) << m;
    EXPECT_TRUE(printedBy("monsterNames pre empty 3").empty());
}
