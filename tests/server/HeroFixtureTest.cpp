// The hero fixture loads as the hero tests rely on: its town and field, the
// rules of a hero's life and score, the warrior's class and the two
// monsters' combat musics.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/Database.h"
#include "gamedata/CharacterClass.h"
#include "server/HeroWorld.h"
#include "worldgen/Level.h"

namespace {

// Checks the data the hero fixture loads, reading it through the globals that a HeroWorld sets up,
// so each test builds its own HeroWorld before touching gWorld or gGameData. The first test looks
// at the generated levels and the world's own rules, the second compares game rules with fixed
// numbers, and the third creates a hero and two monsters to see that class and music references
// resolve. Other hero tests count on these values, so a change to the fixture's content shows up
// here by name.
TEST(HeroFixtureTest, TheWorldIsATownAndAFieldWithThreeLivesAndTwoStandingEffects) {
    HeroWorld world;
    // Fatal, since the lines below dereference gWorld and its levels.
    ASSERT_TRUE(world.built());
    // The field is two levels deep, each with its level gate.
    ASSERT_EQ(gWorld->getLevelCount(), 3);
    // Both levels must share one area with kField, and the level number is printed on failure to
    // tell which of the two differs.
    for (int32_t level : {1, 2}) {
        EXPECT_EQ(gWorld->getLevel(level)->area, gWorld->getLevel(HeroTiles::kField)->area) << level;
        EXPECT_TRUE(gWorld->getLevel(level)->hasSpawnGate) << level;
    }
    EXPECT_FALSE(gWorld->getLevel(HeroTiles::kTown)->hasSpawnGate);
    const Vec2 start = gWorld->getAreaStartPosition(HeroTiles::kTown, "");
    EXPECT_FLOAT_EQ(start.x, 304.0f);
    EXPECT_FLOAT_EQ(start.y, 624.0f);
    EXPECT_EQ(gWorld->playerLives, 3);
    EXPECT_EQ(gWorld->getPlayerStatusEffect(0), "StatusEffectFixtureBlessing");
    EXPECT_EQ(gWorld->getPlayerStatusEffect(1), "StatusEffectFixtureNowhere");
    EXPECT_EQ(gWorld->getPlayerStatusEffect(2), "StatusEffectFixtureWard");
}

TEST(HeroFixtureTest, TheRulesOfAHerosLifeAndEveryScoreBonusAreSet) {
    HeroWorld world;
    EXPECT_EQ(gGameData->baseXpNeededEachLevel, 20);
    EXPECT_TRUE(gGameData->limitedLives);
    EXPECT_TRUE(gGameData->resurrectBackInTown);
    EXPECT_TRUE(gGameData->autoAttack);
    EXPECT_FLOAT_EQ(gGameData->resurrectHealthPercent, 0.5f);
    // A row pairs the value read from the game data with the expected one; the key serves only as
    // the label of a failure.
    struct Bonus {
        const char* key;
        int32_t value;
        int32_t expected;
    };
    const GameData& d = *gGameData;
    const Bonus bonuses[] = {
        {"BonusFirstBloodScore", d.bonusFirstBloodScore, 10},
        {"BonusNoLivesLeftScore", d.bonusNoLivesLeftScore, 50},
        {"BonusBigPainScore", d.bonusBigPainScore, 25},
        {"BonusBigPainDamage", d.bonusBigPainDamage, 12},
        {"BonusOverkillScore", d.bonusOverkillScore, 10},
        {"BonusKillingSpreeScore", d.bonusKillingSpreeScore, 20},
        {"BonusKillingSpreeCount", d.bonusKillingSpreeCount, 3},
        {"BonusSpecificKillingSpreeScore", d.bonusSpecificKillingSpreeScore, 30},
        {"BonusSpecificKillingSpreeCount", d.bonusSpecificKillingSpreeCount, 2},
        {"BonusCourageSpreeScore", d.bonusCourageSpreeScore, 40},
        {"BonusCourageSpreeHealth", d.bonusCourageSpreeHealth, 25},
        {"BonusObjectKillingSpreeScore", d.bonusObjectKillingSpreeScore, 15},
        {"BonusObjectKillingSpreeCount", d.bonusObjectKillingSpreeCount, 3},
        {"BonusMassacreScore", d.bonusMassacreScore, 50},
        {"BonusMassacreCount", d.bonusMassacreCount, 4},
        {"BonusCloseCallScore", d.bonusCloseCallScore, 15},
        {"BonusCloseCallMinHealth", d.bonusCloseCallMinHealth, 5},
        {"BonusCloseCallMaxHealth", d.bonusCloseCallMaxHealth, 10},
        {"BonusNearDeathScore", d.bonusNearDeathScore, 25},
        {"BonusNearDeathMinHealth", d.bonusNearDeathMinHealth, 1},
        {"BonusNearDeathMaxHealth", d.bonusNearDeathMaxHealth, 5},
    };
    for (const Bonus& b : bonuses) EXPECT_EQ(b.value, b.expected) << b.key;
    // These five are floats and would be truncated in the int32_t rows above, so they are compared
    // one by one.
    EXPECT_FLOAT_EQ(d.bonusOverkillDamageMult, 3.0f);
    EXPECT_FLOAT_EQ(d.bonusKillingSpreeTime, 10.0f);
    EXPECT_FLOAT_EQ(d.bonusSpecificKillingSpreeTime, 15.0f);
    EXPECT_FLOAT_EQ(d.bonusObjectKillingSpreeTime, 10.0f);
    EXPECT_FLOAT_EQ(d.bonusMassacreTime, 20.0f);
}

TEST(HeroFixtureTest, TheWarriorIsMadeAndEachMonsterNamesItsCombatMusic) {
    HeroWorld world;
    const int32_t warrior = gGameData->findCharacterClassIndex("FixtureWarrior");
    ASSERT_GE(warrior, 0);
    EXPECT_TRUE(gGameData->getCharacterClass(warrior)->canRegenPower);
    Player* hero = world.addHero(HeroTiles::at(4, 4));
    // The maximum comes from the hero that was created, so this also shows that the class yields a
    // usable character and not just a valid index.
    EXPECT_GT(hero->getMaxHealth(), 0);

    // The rat's music is its type's; the brute's type names none, so its
    // archetype's stands.
    const struct {
        const char* type;
        const char* music;
    } cases[] = {{"FixtureRat", "MusicFixtureBattle"}, {"FixtureBrute", "MusicFixtureDread"}};
    // One monster of each type is really created, because getCombatMusic is asked of the actor and
    // not of its type entry.
    for (const auto& c : cases) {
        const Actor* monster = HeroWorld::addMonster(c.type, HeroTiles::at(6, 4));
        const DatabaseEntry* music = monster->getCombatMusic();
        // Fatal because the name is read through this pointer next.
        ASSERT_NE(music, nullptr) << c.type;
        EXPECT_EQ(music->name, c.music);
        // The entry must be of the music kind as well; a matching name alone would not show that.
        EXPECT_EQ(music->getType(), EntryTypeMusic);
        EXPECT_GT(monster->getMaxHealth(), 0) << c.type;
    }
}

}  // namespace
