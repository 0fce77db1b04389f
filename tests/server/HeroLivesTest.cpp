// A hero's lives on the hero fixture: resurrection in town at half health,
// the limited lives that run out (and never do in a networked game), the
// challenges that refuse or charge a resurrection, the start of a world and
// the announcement of a hero's death.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "server/Announcer.h"
#include "server/HeroWorld.h"
#include "server/Player.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "worldgen/AreaFlagList.h"

namespace {

class HeroLivesTest : public ::testing::Test {
protected:
    HeroLivesTest() : hero_(world_.addHero(HeroTiles::at(4, 4))) {}

    // What the hero's client was sent since the last call.
    std::vector<std::string> takeTexts() {
        std::vector<std::string>& queued = world_.server().findConnection(hero_)->texts();
        std::vector<std::string> out;
        out.swap(queued);
        return out;
    }
    void kill() {
        hero_->setHealth(0);
        hero_->setDyingStage(2);
        takeTexts();
    }

    HeroWorld world_;
    Player* hero_;
};

TEST_F(HeroLivesTest, ResurrectionBringsTheHeroToTownAtHalfHealthWithFullStamina) {
    hero_->setMaxHealth(99);
    StatArray& s = hero_->stats();
    s.set(CharacterStat::Lives, 3);
    s.set(CharacterStat::MaxStamina, 120);
    s.set(CharacterStat::Stamina, 7);
    s.set(CharacterStat::Hunger, 500);
    s.set(CharacterStat::MaxPower, 100);
    // Power below half the maximum is raised to it; above, it is kept.
    for (const int32_t power : {20, 80}) {
        s.set(CharacterStat::Power, power);
        kill();
        world_.server().sounds.clear();
        hero_->resurrect(true);
        EXPECT_EQ(hero_->health(), 49);
        EXPECT_EQ(s.get(CharacterStat::Power), power < 50 ? 50 : power);
        EXPECT_EQ(s.get(CharacterStat::Stamina), 120);
        EXPECT_EQ(s.get(CharacterStat::Hunger), 0);
        EXPECT_EQ(hero_->dyingStage(), 0);
        EXPECT_EQ(hero_->position().level, HeroTiles::kTown);
        EXPECT_FLOAT_EQ(hero_->position().x, 304.0f);
        EXPECT_FLOAT_EQ(hero_->position().y, 624.0f);
        ASSERT_EQ(world_.server().sounds.size(), 1u);
        EXPECT_EQ(world_.server().sounds[0].name, "Sounds/Player/resurrect.ogg");
        EXPECT_FLOAT_EQ(world_.server().sounds[0].range, 100.0f);
        hero_->warpTo(HeroTiles::at(4, 4));
    }
    // A living hero is left alone.
    const int32_t lives = s.get(CharacterStat::Lives);
    hero_->setHealth(10);
    hero_->resurrect(true);
    EXPECT_EQ(hero_->health(), 10);
    EXPECT_EQ(s.get(CharacterStat::Lives), lives);
    // At a world's start the hero stays where it fell.
    kill();
    hero_->resurrect(false);
    EXPECT_EQ(hero_->position().level, HeroTiles::kField);
}

TEST_F(HeroLivesTest, LimitedLivesRunOutAndTheLastOneEarnsItsBonus) {
    hero_->stats().set(CharacterStat::Lives, 2);
    struct Step {
        int32_t livesAfter;
        bool alive;
        std::vector<std::string> texts;
    };
    const std::string number = std::to_string(hero_->entityNumber());
    // A hero back on its feet is first told where it stands, in town.
    const std::string warp = "warp 0 304.0 624.0";
    const Step steps[] = {
        {1, true, {warp, "msg 2 \"$$OneLifeLeft$$\" 1"}},
        {0, true, {warp, "msg 2 \"$$XLivesLeft~<0@@>~$$\" 1", "dmg " + number + " $$BonusNoLivesLeft~<50@@@@>~$$"}},
        {0, false, {}},
    };
    for (const Step& step : steps) {
        kill();
        const int32_t score = hero_->stats().get(CharacterStat::Score);
        hero_->resurrect(true);
        EXPECT_EQ(hero_->stats().get(CharacterStat::Lives), step.livesAfter);
        EXPECT_EQ(!hero_->isDead(), step.alive);
        EXPECT_EQ(takeTexts(), step.texts);
        EXPECT_EQ(hero_->stats().get(CharacterStat::Score) - score, step.texts.size() == 3 ? 50 : 0);
    }
}

TEST_F(HeroLivesTest, ANetworkedHeroAlwaysKeepsOneLifeAndIsToldNothing) {
    world_.server().remoteClients = true;
    hero_->stats().set(CharacterStat::Lives, 2);
    for (const int32_t livesAfter : {1, 1, 1}) {
        kill();
        hero_->resurrect(true);
        EXPECT_FALSE(hero_->isDead());
        EXPECT_EQ(hero_->stats().get(CharacterStat::Lives), livesAfter);
        // Only where it stands again.
        EXPECT_EQ(takeTexts(), std::vector<std::string>{"warp 0 304.0 624.0"});
    }
}

TEST_F(HeroLivesTest, ChallengesRefuseOrChargeTheResurrection) {
    struct Case {
        int32_t flag;
        int32_t vitality;
        bool alive;
        int32_t vitalityAfter;
    };
    // The fixture's SemiHardcorePenalty is 4.
    const Case cases[] = {
        {PlayerFlag::Hardcore, 10, false, 10},
        {PlayerFlag::SemiHardcore, 10, true, 6},
        {PlayerFlag::SemiHardcore, 4, false, 0},
        {PlayerFlag::SemiHardcore, 2, false, 0},
    };
    for (const Case& c : cases) {
        hero_->setFlag(PlayerFlag::Hardcore, c.flag == PlayerFlag::Hardcore);
        hero_->setFlag(PlayerFlag::SemiHardcore, c.flag == PlayerFlag::SemiHardcore);
        hero_->stats().set(CharacterStat::Lives, 3);
        hero_->stats().set(CharacterStat::BaseVitality, c.vitality);
        kill();
        hero_->resurrect(true);
        EXPECT_EQ(!hero_->isDead(), c.alive) << c.flag << " " << c.vitality;
        EXPECT_EQ(hero_->stats().get(CharacterStat::BaseVitality), c.vitalityAfter);
        EXPECT_EQ(hero_->stats().get(CharacterStat::Lives), c.alive ? 2 : 3);
        // The warp home and the lives left.
        EXPECT_EQ(takeTexts().size(), c.alive ? 2u : 0u);
    }
}

TEST_F(HeroLivesTest, ANewWorldStartsTheHeroInTownWithItsStandingEffects) {
    hero_->setFlag(PlayerFlag::TownTeleportCharge, false);
    hero_->setHealth(1);
    hero_->resetForNewWorld();
    EXPECT_EQ(hero_->health(), hero_->maxHealth());
    EXPECT_TRUE(hero_->isFlagSet(PlayerFlag::TownTeleportCharge));
    EXPECT_EQ(hero_->visitedLevels().size(), 3u);
    EXPECT_EQ(hero_->position().level, HeroTiles::kTown);
    EXPECT_FLOAT_EQ(hero_->position().x, 304.0f);
    EXPECT_FLOAT_EQ(hero_->position().y, 624.0f);
    // The regeneration (replacing the one the hero was made with), then the
    // world's effects in list order; the name without an entry is skipped.
    std::vector<std::string> names;
    for (const StatusEffect* effect : hero_->statusEffects())
        if (effect && effect->getEntry() && !effect->removeFlag()) names.push_back(effect->getEntry()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"StatusEffectBasicRegen", "StatusEffectFixtureBlessing",
                                               "StatusEffectFixtureWard"}));
}

// A world's start ends every skill's cool-down.
TEST_F(HeroLivesTest, AWorldsStartEndsEveryCoolDown) {
    SkillBase* skill = hero_->skills()->findSkill(0, 2);
    ASSERT_NE(skill, nullptr);
    skill->cooling = true;
    hero_->startWorld();
    EXPECT_FALSE(skill->cooling);
}

// The death of a hero told to everyone, by who killed it.
TEST_F(HeroLivesTest, AHerosDeathIsAnnouncedByItsKiller) {
    hero_->setName("Aldo");
    Actor* brute = HeroWorld::addMonster("FixtureBrute", HeroTiles::at(6, 4));
    Actor* boss = HeroWorld::addMonster("FixtureBrute", HeroTiles::at(8, 4));
    boss->setMonsterRarity(MonsterRarity::Boss);
    Actor* townsman = HeroWorld::addMonster("FixtureRat", HeroTiles::at(12, 4));
    townsman->setNpc(true);
    auto* nameless = new Actor();
    nameless->storePosition(HeroTiles::at(10, 4));
    gGame->addEntity(nameless, 0, false);
    const std::string level = gWorld->getLevelName(HeroTiles::kField);
    struct Case {
        Entity* killer;
        std::string text;
    };
    const Case cases[] = {
        {nullptr, makeLocToken("PlayerXHasDied", "%s %s", "Aldo", level.c_str())},
        {hero_, makeLocToken("PlayerXHasDied", "%s %s", "Aldo", level.c_str())},
        {townsman, makeLocToken("PlayerXWasKilledByY", "%s %s %s", "Aldo", townsman->getName().c_str(), level.c_str())},
        {brute, makeLocToken("PlayerXWaskilledByAY", "%s %s %s", "Aldo", "Hall Brute", level.c_str())},
        {boss,
         makeLocToken("PlayerXWasKilledByY", "%s %s%s%s %s", "Aldo",
                      gGameData->monsterColorCode[MonsterRarity::Boss].c_str(), "Hall Brute", "^c145", level.c_str())},
        {nameless, makeLocToken("PlayerXHasDied", "%s %s", "Aldo", level.c_str())},
    };
    for (const Case& c : cases) {
        takeTexts();
        gGame->announcePlayerDeath(hero_, c.killer);
        EXPECT_EQ(takeTexts(), std::vector<std::string>{"msg 3 \"" + c.text + "\" 1"});
    }
}

}  // namespace
