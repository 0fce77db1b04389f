#include <gtest/gtest.h>

#include <vector>

#include "GameDataTestSupport.h"
#include "engine/core/RandomSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/WeightedPicks.h"

namespace {
const char* const kQuests = R"(
QuestA {
    RandomQuestChance 1
}
QuestB {
    RandomQuestChance 3
}
VariantZero {
    Base QuestA
    VariantChance 0
}
VariantOne {
    Base QuestA
    VariantChance 2
}
GrandChild {
    Base VariantOne
    VariantChance 5
}
Cheerful {
    SpawnChance 1
    IncompatiblePersonality SURLY
}
Surly {
    SpawnChance 1
}
Greedy {
    SpawnChance 2
}
Extra {
}
)";

class WeightedPicks : public ::testing::Test {
protected:
    WeightedPicks() : env_(gameDataFixture("formulas.gdb") + kQuests) {}
    std::vector<DatabaseEntry*> entries(std::initializer_list<const char*> names) const {
        std::vector<DatabaseEntry*> out;
        for (const char* name : names) out.push_back(env_.entry(name));
        return out;
    }
    GameDataEnvironment env_;
};
}  // namespace

TEST_F(WeightedPicks, QuestsAndExtras) {
    const std::vector<DatabaseEntry*> quests = entries({"QuestA", "QuestB"});
    const float total = sumEntryFloats(quests, "RandomQuestChance");
    EXPECT_EQ(total, 4.0f);
    const std::vector<DatabaseEntry*> none;
    const std::vector<float> noWeights;
    // r = 0.8 picks the first quest, r = 1.2 the second.
    EXPECT_EQ(pickEntryOrExtra(quests, "RandomQuestChance", total, none, noWeights, 0.0f, 0.2f), quests[0]);
    EXPECT_EQ(pickEntryOrExtra(quests, "RandomQuestChance", total, none, noWeights, 0.0f, 0.3f), quests[1]);
    // Nothing to pick from.
    EXPECT_EQ(pickEntryOrExtra(none, "RandomQuestChance", 0.0f, none, noWeights, 0.0f, 0.5f), nullptr);
    // With no quest weight, one extra of weight 2 is always the pick.
    const std::vector<DatabaseEntry*> extra = entries({"Extra"});
    for (float d : {0.0f, 0.5f, 0.99f})
        EXPECT_EQ(pickEntryOrExtra(entries({"Surly"}), "RandomQuestChance", 0.0f, extra, {2.0f}, 2.0f, d), extra[0]);
    // Extras fill the bottom of the range: r = 6 x 0.3 = 1.8 < 2 is the extra,
    // r = 6 x 0.5 = 3 is 1 into the quests, the second one.
    EXPECT_EQ(pickEntryOrExtra(quests, "RandomQuestChance", total, extra, {2.0f}, 2.0f, 0.3f), extra[0]);
    EXPECT_EQ(pickEntryOrExtra(quests, "RandomQuestChance", total, extra, {2.0f}, 2.0f, 0.5f), quests[1]);
    // The registry's own pick with no quests and no extras.
    EXPECT_EQ(gGameData->pickRandomQuest(none, noWeights, 0.0f), nullptr);
}

TEST_F(WeightedPicks, QuestVariantsAreDirectChildrenWithAChance) {
    const std::vector<DatabaseEntry*> quests = entries({"QuestA", "QuestB", "VariantZero", "VariantOne", "GrandChild"});
    for (float d : {0.0f, 0.99f}) EXPECT_EQ(pickVariantIndex(quests, env_.entry("QuestA"), d), 3);
    EXPECT_EQ(pickVariantIndex(quests, env_.entry("QuestB"), 0.5f), -1);
    EXPECT_EQ(pickVariantIndex(quests, env_.entry("VariantOne"), 0.5f), 4);
    // Only a variant of chance 0: none.
    EXPECT_EQ(pickVariantIndex(entries({"QuestA", "VariantZero"}), env_.entry("QuestA"), 0.5f), -1);
    // A quest that is not among the definitions.
    EXPECT_EQ(pickVariantIndex(entries({"QuestB"}), env_.entry("QuestA"), 0.5f), -1);
}

TEST_F(WeightedPicks, PersonalitiesAvoidIncompatibleOnes) {
    const std::vector<DatabaseEntry*> all = entries({"Cheerful", "Surly", "Greedy"});
    EXPECT_TRUE(personalityExcludes(env_.entry("Cheerful"), env_.entry("Surly")));  // case ignored
    EXPECT_FALSE(personalityExcludes(env_.entry("Surly"), env_.entry("Cheerful")));
    EXPECT_FALSE(personalityExcludes(nullptr, env_.entry("Surly")));

    int draws = 0;
    auto fixedDraw = [&draws](float d) {
        return [&draws, d] {
            ++draws;
            return d;
        };
    };
    // With nothing existing the first draw is returned: 0.1 x 4 = 0.4 -> Cheerful.
    EXPECT_EQ(pickCompatibleIndex(all, 4.0f, {}, fixedDraw(0.1f)), 0);
    EXPECT_EQ(draws, 1);
    // Cheerful rejects Surly and Surly is rejected by Cheerful, both ways.
    draws = 0;
    EXPECT_EQ(pickCompatibleIndex(all, 4.0f, {env_.entry("Surly")}, fixedDraw(0.1f)), -1);
    EXPECT_EQ(draws, 10);
    EXPECT_EQ(pickCompatibleIndex(all, 4.0f, {env_.entry("Cheerful")}, fixedDraw(0.3f)), -1);
    // Draws alternate until a compatible one comes: Cheerful, then Greedy.
    float sequence[] = {0.1f, 0.9f};
    int next = 0;
    EXPECT_EQ(pickCompatibleIndex(all, 4.0f, {env_.entry("Surly")}, [&] { return sequence[next++ % 2]; }), 2);
    // No personalities at all: none, without a draw.
    draws = 0;
    EXPECT_EQ(pickCompatibleIndex({}, 0.0f, {}, fixedDraw(0.5f)), -1);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(gGameData->pickRandomPersonality({}), nullptr);
}

TEST_F(WeightedPicks, HazardsAndGameTexts) {
    GameData& g = *gGameData;
    // Two hazards at level 3 with chances 1 and 3.
    for (int i = 0; i < 50; ++i) {
        std::string name = g.pickEarthquakeHazardName(3);
        EXPECT_TRUE(name == "HazardCrack" || name == "HazardPit") << name;
    }
    EXPECT_EQ(g.pickEarthquakeHazardName(4), "");
    for (int i = 0; i < 20; ++i) {
        std::string text = g.randomWonGameText();
        EXPECT_TRUE(text == "$$WonA$$" || text == "$$WonB$$") << text;
    }
    EXPECT_EQ(pickLine({"a", "b"}, 0.0f), "a");
    EXPECT_EQ(pickLine({"a", "b"}, 0.99f), "b");
    // An empty list gives "" without a draw.
    const uint32_t before = gRandomSystem->state(0);
    EXPECT_EQ(g.randomLostGameText(), "");
    EXPECT_EQ(gRandomSystem->state(0), before);
}
