// World modifiers read from their entries: the number arithmetic, copies and
// incompatibility, the random pick of a new world, the mismatched lists,
// what applying and removing pushes into the game, and the save record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnTestSupport.h"
#include "worldgen/WorldModifier.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {

// A small database of its own. Minimum and maximum are both 1, so a new world draws one modifier,
// and only Scholar and Chain have a SpawnChance and can be drawn.
const char* const kModifiers = R"(
GameSystem {
    Version "1.029"
    TileSize 64
    GridSize 32
    GridOffset 16
    BlockTileWidth 4
    BlockTileHeight 4
    LevelTileWidth 16
    LevelTileHeight 16
    MinWorldModifiers 1
    MaxWorldModifiers 1
}
QuestA {
    Type Quest
}
ModBase {
    BaseOnly 1
    Type WorldModifier
}
Scholar {
    Base ModBase
    SpawnChance 1
    ModifiedNumberMultExperience 1
}
Halving {
    Base ModBase
    ModifiedNumberMultExperience -1
    ModifiedNumberChangeExperience 10
}
HalfAgain {
    Base ModBase
    ModifiedNumberMultExperience 0.5
}
Triple {
    Base ModBase
    MaxCopiesOfSelf 3
}
Proud {
    Base ModBase
    IncompatibleModifier humble
}
Humble {
    Base ModBase
}
Chain {
    Base ModBase
    NumModifiersChange 2
    SpawnChance 1
}
Lopsided {
    Base ModBase
    MonsterArchetype ArchetypeA
    MonsterArchetype ArchetypeB
    MonsterChanceMult 2
}
Pricey {
    Base ModBase
    QuestType QuestA
    QuestExtraChance 2
    QuestType NoSuchQuest
    QuestExtraChance 3
    FoodPriceMult 2
    DrinkPriceMult 1
    ItemPriceMult 0
}
)";

// Keeps the calls in order as plain values, so a test can compare a whole sequence at once. Quest
// weights are cut to whole numbers, which suits the 2 and 3 used here.
class RecordingHost : public RecordingSpawnHost {
public:
    void addExtraQuest(const std::string& name, float weight) override {
        quests.push_back("+" + name + " " + std::to_string(int(weight)));
    }
    void removeExtraQuest(const std::string& name, float weight) override {
        quests.push_back("-" + name + " " + std::to_string(int(weight)));
    }
    // The fourth number tells the calls apart: 1 for applying, 0 for removing.
    void scalePriceFactors(float food, float drink, float item, bool apply) override {
        prices.push_back({food, drink, item, apply ? 1.0f : 0.0f});
    }
    std::vector<std::string> quests;
    std::vector<std::vector<float>> prices;
};

class WorldModifierTest : public ::testing::Test {
protected:
    // The files must be on disk before the environment is created, as it loads its database from
    // this folder. The .dbl file lists the .gdb file that holds the entries.
    WorldModifierTest() : base_("thornvale-modifiers-") {
        writeFileTree(base_.path,
                      {{"Assets/Database/database.dbl", "m.gdb 0\n"}, {"Assets/Database/m.gdb", kModifiers}});
        env_ = std::make_unique<WorldgenEnvironment>(base_.path);
    }
    // Looks the entry up in gDatabase, so it needs the fixture's environment; the caller owns the
    // result.
    static std::unique_ptr<WorldModifier> make(const char* name) {
        return std::unique_ptr<WorldModifier>(WorldModifier::createFromEntry(gDatabase->findEntry(name)));
    }

    // Declared before env_, so it is destroyed after it and the folder outlives the environment
    // that reads from it.
    TempFolder base_;
    std::unique_ptr<WorldgenEnvironment> env_;
};

// A multiplier of 1 doubles, 0.5 adds half and -1 halves. Halving shows the order: 10 / 2 + 10 =
// 15, while shifting first would give (10 + 10) / 2 = 10.
TEST_F(WorldModifierTest, NumbersScaleThenShift) {
    struct Case {
        const char* name;
        float expected;
    };
    for (const Case& c : {Case{"Scholar", 20.0f}, Case{"Halving", 15.0f}, Case{"HalfAgain", 15.0f}}) {
        float value = 10.0f;
        make(c.name)->modifyNumber(ModifiedChanceType::Experience, value);
        EXPECT_EQ(value, c.expected) << c.name;
    }
    float untouched = 10.0f;
    // Scholar changes Experience only, so a number of another type comes back as it was.
    make("Scholar")->modifyNumber(ModifiedChanceType::Money, untouched);
    EXPECT_EQ(untouched, 10.0f);
    EXPECT_EQ(modifiedChanceTypeName(ModifiedChanceType::Lightning), "Lightning");
    EXPECT_EQ(modifiedChanceTypeName(32), "");
}

// Without MaxCopiesOfSelf a modifier fits once, so the second Scholar is refused. Triple allows 3:
// it still fits beside two copies, but not beside three.
TEST_F(WorldModifierTest, CopiesAndIncompatibilities) {
    std::vector<std::unique_ptr<WorldModifier>> list;
    list.push_back(make("Scholar"));
    EXPECT_FALSE(WorldModifier::isCompatibleWithList(list, *make("Scholar")));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(WorldModifier::isCompatibleWithList(list, *make("Triple")));
        list.push_back(make("Triple"));
    }
    EXPECT_TRUE(WorldModifier::isCompatibleWithList(list, *make("Triple")));
    list.push_back(make("Triple"));
    EXPECT_FALSE(WorldModifier::isCompatibleWithList(list, *make("Triple")));
    // Only one of the two names the other; they still refuse each other.
    list.push_back(make("Humble"));
    // Proud spells the name "humble" while the entry is Humble, so the match must ignore case.
    EXPECT_FALSE(WorldModifier::isCompatibleWithList(list, *make("Proud")));
    EXPECT_FALSE(WorldModifier::canAddByName("NoSuchModifier", list, 10));
    EXPECT_TRUE(WorldModifier::canAddByName("Halving", list, 10));
}

// Halving is in the list beforehand and has no SpawnChance, so the name check below also proves
// that choosing clears the old list first.
TEST_F(WorldModifierTest, ChoosingFillsTheListByWeight) {
    std::vector<std::unique_ptr<WorldModifier>> list;
    list.push_back(make("Halving"));
    WorldModifier::chooseForWorld(list, 1);
    // One to draw; Chain leaves two more whenever it comes first.
    ASSERT_FALSE(list.empty());
    for (const auto& modifier : list)
        EXPECT_TRUE(modifier->entryName() == "Scholar" || modifier->entryName() == "Chain");
    if (list.front()->entryName() == "Chain") {
        // Chain asks for two more, but beside it only Scholar can be drawn, and a second Scholar
        // is refused. Two entries are therefore all that can be counted on.
        EXPECT_GE(list.size(), 2u);
    }
    // With both bounds at 0 nothing is drawn, yet the list from the draw above must still be
    // emptied. The next test gets a new environment, so the change does not carry over.
    gGameData->minWorldModifiers = gGameData->maxWorldModifiers = 0;
    WorldModifier::chooseForWorld(list, 1);
    EXPECT_TRUE(list.empty());
}

// Two archetypes stand against one multiplier. The lists belong together by index, so both are
// dropped rather than leaving an archetype without its number.
TEST_F(WorldModifierTest, MismatchedListsAreEmptied) {
    auto lopsided = make("Lopsided");
    EXPECT_TRUE(lopsided->monsterArchetypes.empty());
    EXPECT_TRUE(lopsided->monsterChanceMultipliers.empty());
    EXPECT_NE(env_->log().find("Mismatched MonsterArchetype and MonsterChanceMult list size in Lopsided"),
              std::string::npos);
}

TEST_F(WorldModifierTest, ApplyAndRemovePushIntoTheGame) {
    // Nothing passes the host to the modifier; it receives the calls just by existing, so it must
    // be created before applyChanceChanges.
    RecordingHost host;
    auto pricey = make("Pricey");
    pricey->applyChanceChanges();
    pricey->removeChanceChanges();
    // Quests go out by name in list order, and a name without an entry, NoSuchQuest, is passed on
    // like the others. Removal repeats the same names and weights.
    EXPECT_EQ(host.quests, (std::vector<std::string>{"+QuestA 2", "+NoSuchQuest 3", "-QuestA 2", "-NoSuchQuest 3"}));
    ASSERT_EQ(host.prices.size(), 2u);
    // The host gets the factors as the entry gives them, 2, 1 and 0, and does any scaling itself.
    EXPECT_EQ(host.prices[0], (std::vector<float>{2.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(host.prices[1][3], 0.0f);
}

TEST_F(WorldModifierTest, SaveRecordSkipsUnknownNamesAndBadCounts) {
    std::vector<std::unique_ptr<WorldModifier>> list;
    list.push_back(make("Scholar"));
    list.push_back(make("Triple"));
    BitStream stream;
    WorldModifier::save(list, stream);
    std::vector<std::unique_ptr<WorldModifier>> loaded;
    // Reading starts where the stream stands, so it has to go back to the start after writing.
    stream.rewind();
    WorldModifier::load(loaded, stream);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1]->entryName(), "Triple");

    // The record is a 32-bit count followed by that many names. A count of 0 is a valid empty
    // list, while -1 and 1000000 must fail the stream and add nothing, even though a good name
    // follows.
    for (int32_t count : {-1, 0, 1000000}) {
        BitStream bad;
        bad.writeInt(32, count);
        bad.writeString("Scholar");
        std::vector<std::unique_ptr<WorldModifier>> none;
        bad.rewind();
        WorldModifier::load(none, bad);
        EXPECT_TRUE(none.empty()) << count;
        // What follows a broken count is not read as a record.
        EXPECT_EQ(bad.hasFailed(), count != 0) << count;
    }
    // The unknown name is still read off the stream before it is dropped; otherwise Scholar behind
    // it would not be found.
    BitStream gone;
    gone.writeInt(32, 2);
    gone.writeString("Vanished");
    gone.writeString("Scholar");
    std::vector<std::unique_ptr<WorldModifier>> one;
    gone.rewind();
    WorldModifier::load(one, gone);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->entryName(), "Scholar");
}

}  // namespace
