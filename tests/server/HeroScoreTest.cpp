// A hero's score on the hero fixture: bonuses and their shares, the four
// kinds of killing spree and their windows, the end of a world, the monster
// records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/MonsterQueries.h"
#include "server/HeroWorld.h"
#include "server/Player.h"
#include "server/objects/Chest.h"

namespace {

class HeroScoreTest : public ::testing::Test {
protected:
    HeroScoreTest() : hero_(world_.addHero(HeroTiles::at(4, 4))) {}

    std::vector<std::string> takeTexts() {
        std::vector<std::string>& queued = world_.server().findConnection(hero_)->texts();
        std::vector<std::string> out;
        out.swap(queued);
        return out;
    }
    // The bonus keys among the hero's texts since the last call.
    std::vector<std::string> takeBonuses() {
        std::vector<std::string> keys;
        const std::string prefix = "dmg " + std::to_string(hero_->entityNumber()) + " $$";
        for (const std::string& text : takeTexts())
            if (text.rfind(prefix, 0) == 0) keys.push_back(text.substr(prefix.size(), text.find('~') - prefix.size()));
        return keys;
    }
    void at(float seconds) { gGame->clock() = GameClock::make(0, seconds); }

    HeroWorld world_;
    Player* hero_;
};

TEST_F(HeroScoreTest, ABonusShowsItsScoreWithCommasAndIsShared) {
    Player* other = world_.addHero(HeroTiles::at(6, 4));
    struct Case {
        int32_t score;
        std::string text;
    };
    const std::string number = std::to_string(hero_->entityNumber());
    const Case cases[] = {
        {0, ""},
        {-5, ""},
        {999, "dmg " + number + " $$BonusOverkill~<999@@@@>~$$"},
        {1234567, "dmg " + number + " $$BonusOverkill~<1,234,567@@@@>~$$"},
    };
    for (const Case& c : cases) {
        const int32_t mine = hero_->stats().get(CharacterStat::Score);
        const int32_t theirs = other->stats().get(CharacterStat::Score);
        const int32_t bonuses = hero_->funStats().get(CharacterFunStat::BonusScores);
        world_.server().sounds.clear();
        hero_->awardBonus("", "BonusOverkill", c.score);
        const bool given = !c.text.empty();
        EXPECT_EQ(takeTexts(), given ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        EXPECT_EQ(hero_->stats().get(CharacterStat::Score) - mine, given ? c.score : 0);
        EXPECT_EQ(other->stats().get(CharacterStat::Score) - theirs, given ? c.score : 0);
        EXPECT_EQ(hero_->funStats().get(CharacterFunStat::BonusScores) - bonuses, given ? 1 : 0);
        ASSERT_EQ(world_.server().sounds.size(), given ? 1u : 0u);
        if (given) {
            EXPECT_EQ(world_.server().sounds[0].name, "Sounds/Items/uniqueSpawn.ogg");
        }
    }
    // The subject follows the score; blanks inside it stay one argument.
    hero_->awardBonus("Hall Rat", "BonusSpecificKillingSpree", 30);
    EXPECT_EQ(takeTexts(),
              std::vector<std::string>{"dmg " + number + " $$BonusSpecificKillingSpree~<30@@Hall Rat@@>~$$"});
}

// The fixture's sprees: killing 3 in 10 s, specific 2 in 15 s, massacre 4
// in 20 s, objects 3 in 10 s.
TEST_F(HeroScoreTest, SpreesFireWithinTheirWindowsAndStartAfresh) {
    Actor* rat = HeroWorld::addMonster("FixtureRat", HeroTiles::at(8, 4));
    Actor* brute = HeroWorld::addMonster("FixtureBrute", HeroTiles::at(10, 4));
    struct Kill {
        float at;
        Entity* victim;
        std::vector<std::string> bonuses;
    };
    // A, B, B: the second B fires the specific spree (the B before it drops
    // the A); the third kill in 10 s the killing spree.
    const std::vector<Kill> abb = {
        {0.0f, rat, {}},
        {5.0f, brute, {}},
        {9.0f, brute, {"BonusKillingSpree", "BonusSpecificKillingSpree"}},
        {12.0f, rat, {"BonusMassacre"}},
        {13.0f, brute, {}},
    };
    for (const Kill& k : abb) {
        at(k.at);
        hero_->checkKillSprees(k.victim);
        EXPECT_EQ(takeBonuses(), k.bonuses) << k.at;
        // The fourth kill, at 12 s, began a new killing history.
        if (k.at == 12.0f) {
            EXPECT_EQ(hero_->spreeHistory(Player::kKillingSpree).keys.size(), 1u);
        }
    }
}

TEST_F(HeroScoreTest, ASpecificSpreeHoldsOnlyTheLatestKind) {
    Actor* rat = HeroWorld::addMonster("FixtureRat", HeroTiles::at(8, 4));
    Actor* brute = HeroWorld::addMonster("FixtureBrute", HeroTiles::at(10, 4));
    // A, B, A within the window never fires: the history holds the latest
    // kind only. A kill past the window starts anew; the next one fires.
    const struct {
        float at;
        Entity* victim;
        size_t held;
    } kills[] = {{0.0f, rat, 1}, {1.0f, brute, 1}, {2.0f, rat, 1}, {30.0f, rat, 1}, {31.0f, rat, 0}};
    for (const auto& k : kills) {
        at(k.at);
        hero_->checkKillSprees(k.victim);
        std::vector<std::string> bonuses = takeBonuses();
        const bool specific = std::find(bonuses.begin(), bonuses.end(), "BonusSpecificKillingSpree") != bonuses.end();
        EXPECT_EQ(specific, k.held == 0) << k.at;
        EXPECT_EQ(hero_->spreeHistory(Player::kSpecificKillingSpree).keys.size(), k.held) << k.at;
    }
}

TEST_F(HeroScoreTest, ACourageSpreeIsAKillingSpreeAtLowHealth) {
    Actor* rat = HeroWorld::addMonster("FixtureRat", HeroTiles::at(8, 4));
    hero_->setHealth(20);
    const int32_t score = hero_->stats().get(CharacterStat::Score);
    for (float t : {0.0f, 1.0f, 2.0f}) {
        at(t);
        hero_->checkKillSprees(rat);
    }
    EXPECT_EQ(takeBonuses(), (std::vector<std::string>{"BonusSpecificKillingSpree", "BonusCourageSpree"}));
    // The specific spree's 30 and the killing spree's 20, not the courage 40.
    EXPECT_EQ(hero_->stats().get(CharacterStat::Score) - score, 50);
}

TEST(HeroWorldEndTest, TheWorldsEndMultipliesTheScoreAndSendsTheUnlocks) {
    // DeathScoreMult 1.0, 0.9, 0.5; all monsters slain 1.25; both secrets 1.5.
    struct Case {
        int32_t deaths;
        bool monsterLeft;
        int32_t secrets;
        bool fullWin;
        int32_t score;
    };
    const Case cases[] = {
        {2, true, 0, true, 500},   {3, true, 0, true, 1000}, {1, true, 0, false, 900},
        {0, false, 0, true, 1250}, {0, true, 2, true, 1500},
    };
    for (const Case& c : cases) {
        HeroWorld world;
        Player* hero = world.addHero(HeroTiles::at(4, 4));
        if (c.monsterLeft) HeroWorld::addMonster("FixtureRat", HeroTiles::at(8, 4));
        hero->funStats().set(CharacterFunStat::Deaths, c.deaths);
        hero->stats().set(CharacterStat::SecretsFound, c.secrets);
        hero->stats().set(CharacterStat::Score, 1000);
        hero->onWorldConquered(c.fullWin);
        EXPECT_EQ(hero->stats().get(CharacterStat::Score), c.score) << c.deaths << c.monsterLeft << c.secrets;
        EXPECT_EQ(hero->funStats().get(CharacterFunStat::DestroyedByMonsters), c.monsterLeft ? 0 : 1);
        EXPECT_EQ(hero->funStats().get(CharacterFunStat::GamesWon), c.fullWin ? 1 : 0);
        EXPECT_EQ(hero->funStats().get(CharacterFunStat::GamesPartiallyWon), c.fullWin ? 0 : 1);
        std::vector<std::string> unlocks;
        for (const std::string& text : world.server().findConnection(hero)->texts())
            if (text.rfind("unlock ", 0) == 0) unlocks.push_back(text);
        EXPECT_EQ(unlocks, (std::vector<std::string>{"unlock UnlockFixtureCrown", "unlock UnlockFixtureBanner"}));
    }
}

TEST_F(HeroScoreTest, AnHonourableHeroDiesWithALostGame) {
    for (const bool honourable : {false, true}) {
        hero_->setHealth(hero_->maxHealth());
        hero_->setFlag(PlayerFlag::HonorableDeath, honourable);
        const int32_t lost = hero_->funStats().get(CharacterFunStat::GamesLost);
        hero_->onGameLost();
        EXPECT_EQ(hero_->funStats().get(CharacterFunStat::GamesLost), lost + 1);
        EXPECT_EQ(hero_->isDead(), honourable);
    }
}

// Ironhide is learned from Strength at 20: the point that brings it within
// one is announced, the others are not.
TEST_F(HeroScoreTest, AnAttributePointOneShortOfASkillLevelIsAnnounced) {
    struct Case {
        int32_t strength;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {17, {}},
        {19, {"msg 2 \"$$HaveReceivedBonusSkillXLevelY~<Ironhide@@1@@>~$$\" 1"}},
        {20, {}},
    };
    for (const Case& c : cases) {
        hero_->stats().set(CharacterStat::Strength, c.strength);
        takeTexts();
        hero_->announceBonusSkill(CharacterStat::Strength);
        EXPECT_EQ(takeTexts(), c.texts) << c.strength;
    }
    hero_->announceBonusSkill(CharacterStat::Dexterity);
    EXPECT_TRUE(takeTexts().empty());
}

// The gash (tree 1, skill 1) is linked to the cleave: its points go back,
// each at its cost of one point and the training money of 25 a point.
TEST_F(HeroScoreTest, OverlearnedLinkedSkillsAreRefunded) {
    constexpr int32_t kCleave = CharacterStat::Skill1 + 20;
    constexpr int32_t kGash = CharacterStat::Skill1 + 21;
    StatArray& s = hero_->stats();
    s.set(kCleave, 2);
    s.set(kGash, 3);
    s.set(CharacterStat::SkillPointsLeft, 1);
    s.set(CharacterStat::Money, 10);
    hero_->refundOverlearnedSkills();
    EXPECT_EQ(s.get(kGash), 0);
    EXPECT_EQ(s.get(kCleave), 2);
    EXPECT_EQ(s.get(CharacterStat::SkillPointsLeft), 4);
    EXPECT_EQ(s.get(CharacterStat::Money), 85);
    // Nothing more to give back.
    hero_->refundOverlearnedSkills();
    EXPECT_EQ(s.get(CharacterStat::Money), 85);
}

TEST_F(HeroScoreTest, AMonsterRecordValuesItAsTheMonsterItself) {
    hero_->stats().set(CharacterStat::Level, 4);
    Actor* brute = HeroWorld::addMonster("FixtureBrute", HeroTiles::at(8, 4), 6);
    brute->setMonsterRarity(MonsterRarity::Rare);
    hero_->recordMonster(brute, CharacterFunStat::StrongestMonsterDefeated);
    const std::vector<int32_t> record = {hero_->funStats().get(CharacterFunStat::StrongestMonsterDefeated),
                                         hero_->funStats().get(CharacterFunStat::StrongestMonsterDefeatedInfo)};
    EXPECT_EQ(record[0], brute->monsterType()->entry->index);
    // The monster's level, its rarity and the hero's level.
    EXPECT_EQ(record[1], 6 | (MonsterRarity::Rare << 8) | (4 << 16));
    for (const bool atHeroLevel : {false, true}) {
        EXPECT_GT(hero_->monsterRecordValue(brute, atHeroLevel), 0);
        EXPECT_EQ(gGameData->monsterXpValueFromRecord(record, 0, atHeroLevel),
                  hero_->monsterRecordValue(brute, atHeroLevel));
    }
    EXPECT_EQ(hero_->monsterRecordValue(hero_, true), 0);
}

}  // namespace
