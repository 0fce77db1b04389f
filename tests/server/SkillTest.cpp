// Skills on the server: a use's checks, passes, costs and cool-down against
// the fixture skills; their effects; the list's sums and the AI's scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "support/TestSupport.h"

namespace {

// The tests count time in these steps, twenty to the second: 41 ticks are 2.05 seconds.
constexpr float kTick = 0.05f;

// A hero whose aim the test chooses.
class AimingPlayer : public Player {
public:
    // Replaces the player's own aim with the public field, so a test can point a skill at another
    // level or out of reach without steering the hero there.
    WorldPosition getTargetPosition() const override { return aim; }
    WorldPosition aim;
};

// A monster that fights the target the test gives it.
class FightingActor : public Actor {
public:
    Entity* getCurrentTarget() const override { return target; }
    // Not owned. It stays null until a test sets it, and the test must keep the target alive while
    // the monster may still ask for it.
    Entity* target = nullptr;
};

// The environment is declared first, so it is built before the server and destroyed after it. The
// entities a test makes with new are handed to the game, and the destructor clears that game
// before any member goes.
class SkillTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s;
        s.base = fixturePath("server/skills");
        s.console = true;
        s.registerCommands = true;
        s.random = true;
        s.database = true;
        s.loadDatabase = true;
        s.rows = {"listeners", "events", "resources", "gameData", "game"};
        s.steps = {"resources", "listeners"};
        return s;
    }
    SkillTest() : env_(setup()) {
        // Two levels, 0 and 1. Everybody is placed on level 0; the second gives the teleport test
        // a real other level to aim at.
        for (int32_t i = 0; i < 2; ++i) gGame->levels().levelRecords().push_back(std::make_unique<LevelRecord>());
        gServerSystem = &server_;
        // A fixed seed, so the rolls a skill or an AI score takes come out the same from run to
        // run.
        gRandomSystem->seed(0, 7u);
    }
    ~SkillTest() override {
        // Runs while the capturing server is still alive and still set as the global one, so
        // anything sent during the clearing has somewhere to go.
        if (gGame) gGame->clear();
        gServerSystem = nullptr;
    }

    // Makes a creature of the test class on level 0, differing only in its x position and in
    // whether it has a model. The tests that let the firebolt run its cast ask for the model,
    // since the cast plays an animation.
    template <typename T>
    T* make(float x, bool withModel) {
        auto* sentient = new T();
        sentient->setClass(gGameData->findCharacterClassIndex("ClassSkillTest"), true);
        // Follows setClass, because the list is rebuilt from the class the creature has at this
        // moment.
        sentient->skills()->rebuild(sentient, sentient->characterClass());
        sentient->stats().set(CharacterStat::Level, 1);
        sentient->stats().set(CharacterStat::BaseVitality, 20);
        sentient->storePosition(WorldPosition{0, x, 100.0f, true});
        sentient->setRadius(16.0f);
        if (withModel) sentient->setModel("Test/caster.mdl");
        sentient->recalculateStats(true);
        // Set after the recalculation, so the power is exactly 50 whatever the recalculation
        // filled in. The tests work out their costs from this 50.
        sentient->stats().set(CharacterStat::Power, 50);
        // EXPECT and not ASSERT, since a fatal check can't return from a function that has a
        // result. A negative value from addEntity means the creature was not added.
        EXPECT_GE(gGame->addEntity(sentient, 0, false), 0);
        return sentient;
    }
    // Learns the skill at a level through its skill stat.
    static Skill* learn(Sentient* sentient, int32_t tree, int32_t index, int32_t level) {
        Skill* skill = sentient->findSkill(tree, index);
        EXPECT_NE(skill, nullptr);
        // Sets the level and doesn't add to it, so learning at 0 takes the skill back. A basic
        // skill is left as it is. Derived stats aren't refreshed here; the tests of passive skills
        // recalculate them themselves.
        if (skill && !skill->definition->basicSkill) sentient->stats().set(skill->getSkillStatIndex(true), level);
        return skill;
    }
    static void tick(int32_t ticks = 1) {
        for (int32_t i = 0; i < ticks; ++i) gGame->update(kTick);
    }
    // Compares whole lines, so a test has to spell out the complete text, arguments included.
    static bool has(const std::vector<std::string>& texts, const std::string& line) {
        return std::find(texts.begin(), texts.end(), line) != texts.end();
    }
    static int32_t countProjectiles() {
        int32_t n = 0;
        for (const EntitySlot& slot : gGame->entityTable())
            n += slot.entity && slot.entity->getEntityType() == EntityTypeCode::Projectile;
        return n;
    }
    static float queuedDelay(Sentient* sentient) {
        const Event* event = gGame->events().findTimedEvent(Sentient::useSkillEventType, sentient);
        // The -1 stands for nothing queued, so it can't be mistaken for an event that is due at
        // once with a delay of 0.
        return event ? event->delay : -1.0f;
    }

    SystemsEnvironment env_;
    CapturingServer server_;
};

TEST_F(SkillTest, HealPaysPowerStartsItsCooldownAndReportsEachUse) {
    Player* priest = make<Player>(100.0f, false);
    ServerConnection& connection = server_.connect(priest);
    Skill* heal = learn(priest, 0, 1, 1);
    priest->setHealth(10);

    ASSERT_TRUE(priest->useSkillByIndex(0, 1, nullptr));
    // The heal costs 10 of the 50 and is paid at once, as this skill has no pass to wait for.
    EXPECT_EQ(priest->stats().get(CharacterStat::Power), 40);
    // The heal adds 20 to the 10 the priest had left; the smaller of the two keeps the check right
    // should the maximum lie below 30.
    EXPECT_EQ(priest->health(), std::min(30, priest->maxHealth()));
    EXPECT_FLOAT_EQ(heal->getCooldownLeft(), 2.0f);
    // The numbers are the skill's tree and index, then 1 for a use that went through. The refused
    // use below sends the same line with 0.
    EXPECT_TRUE(has(connection.texts(), "usedSkill 0 1 1"));

    connection.texts().clear();
    priest->useSkillByIndex(0, 1, nullptr);
    EXPECT_TRUE(has(connection.texts(), "msg 5 \"$$CantUseYet$$\" 1"));
    EXPECT_TRUE(has(connection.texts(), "usedSkill 0 1 0"));
    EXPECT_EQ(priest->stats().get(CharacterStat::Power), 40);

    // 41 ticks are 2.05 seconds, just past the cool-down of 2. The power is then 30, 40 less
    // another 10, so none came back while waiting.
    tick(41);
    connection.texts().clear();
    priest->useSkillByIndex(0, 1, nullptr);
    EXPECT_TRUE(has(connection.texts(), "usedSkill 0 1 1"));
    EXPECT_EQ(priest->stats().get(CharacterStat::Power), 30);

    // Without power the use is refused with the class's power name.
    tick(41);
    connection.texts().clear();
    // 5 is below the cost of 10. The cool-down has already run out, so the lack of power is the
    // one thing left to refuse the use, and the 5 must remain unspent.
    priest->stats().set(CharacterStat::Power, 5);
    priest->useSkillByIndex(0, 1, nullptr);
    EXPECT_TRUE(has(connection.texts(), "msg 4 \"" + makeLocToken("NotEnoughPower", "%s", "$$PowerFaith$$") + "\" 1"));
    EXPECT_TRUE(has(connection.texts(), "usedSkill 0 1 0"));
    EXPECT_EQ(priest->stats().get(CharacterStat::Power), 5);
}

TEST_F(SkillTest, FireboltCastsThenWaitsForTheMarkerStretchedBySkillSpeed) {
    Player* mage = make<Player>(100.0f, true);
    ServerConnection& connection = server_.connect(mage);
    Player* target = make<Player>(300.0f, false);
    Skill* firebolt = learn(mage, 0, 2, 1);
    ASSERT_NE(mage->getAnimationByName("cast"), nullptr);
    // Of the full second, the last 0.6 is kept for the animation, so the first pass waits 0.4.
    EXPECT_FLOAT_EQ(Skill::getCastTime(firebolt, mage), 1.0f - 0.6f);

    Skill::use(firebolt, target, mage, 0, false);
    EXPECT_FLOAT_EQ(queuedDelay(mage), 1.0f - 0.6f);
    EXPECT_EQ(mage->animationName(), "cast");
    EXPECT_TRUE(has(connection.texts(), "usedSkill 0 2 0"));
    // A second fresh use while the pass is queued is silently busy.
    EXPECT_EQ(Skill::checkUse(firebolt, mage, target, 0, false), SkillUseCode::Busy);

    int32_t ticks = 0;
    // SkillSpeed stays 0 until the second pass sets it, which marks the moment that pass has run.
    // The wait is 0.4 seconds, about 8 ticks; the bound of 40 ends the loop if the pass doesn't
    // come.
    while (mage->stats().get(CharacterStat::SkillSpeed) == 0 && ticks < 40) {
        tick();
        ++ticks;
    }
    // Stage 2 waits for the marker of "cast" played in the remaining 0.6 s.
    EXPECT_EQ(mage->stats().get(CharacterStat::SkillSpeed), 600);
    // Compared directly after the tick in which the pass was queued, before time eats into the
    // delay. getAnimationTime is asked with the new SkillSpeed already on the mage.
    EXPECT_FLOAT_EQ(queuedDelay(mage), Entity::getAnimationTime("cast", mage, "skillMarker"));
    EXPECT_EQ(countProjectiles(), 0);
    // Two passes are done and nothing has been paid yet; the 5 power goes with the last pass, in
    // which the projectile appears.
    EXPECT_EQ(mage->stats().get(CharacterStat::Power), 50);

    connection.texts().clear();
    // Stops in the tick that brings the projectile, so the power and the message are read right
    // after the pass that made them.
    for (int32_t i = 0; i < 10 && countProjectiles() == 0; ++i) tick();
    EXPECT_EQ(countProjectiles(), 1);
    EXPECT_EQ(mage->stats().get(CharacterStat::Power), 45);
    EXPECT_TRUE(has(connection.texts(), "usedSkill 0 2 1"));
    EXPECT_GT(firebolt->getCooldownLeft(), -1.0f);
}

TEST_F(SkillTest, ATargetDeadDuringTheCastReturnsTheUserToIdleUnpaid) {
    Player* mage = make<Player>(100.0f, true);
    ServerConnection& connection = server_.connect(mage);
    Player* target = make<Player>(300.0f, false);
    Skill* firebolt = learn(mage, 0, 2, 1);
    Skill::use(firebolt, target, mage, 0, false);
    ASSERT_TRUE(mage->isSkillTimerPending(firebolt));
    // The target dies after the first pass was accepted and queued, so it is the next pass that
    // has to notice.
    target->setHealth(0);
    // The first pass has already sent the same line, usedSkill 0 2 0. Without the clear, the check
    // below would find that old one.
    connection.texts().clear();
    // 12 ticks are 0.6 seconds, past the wait of 0.4, so the second pass has had its turn.
    tick(12);
    EXPECT_FALSE(mage->isSkillTimerPending(nullptr));
    EXPECT_EQ(mage->animationName(), "idle");
    EXPECT_EQ(mage->stats().get(CharacterStat::Power), 50);
    EXPECT_TRUE(firebolt->isReady());
    EXPECT_TRUE(has(connection.texts(), "usedSkill 0 2 0"));
    EXPECT_EQ(countProjectiles(), 0);
}

TEST_F(SkillTest, PassiveRaisesMaxHealthPerLevel) {
    Player* hero = make<Player>(100.0f, false);
    // At level 0 the passive gives nothing, which makes this recalculation the base for the two
    // comparisons.
    learn(hero, 0, 3, 0);
    hero->recalculateStats(false);
    const int32_t base = hero->stats().get(CharacterStat::MaxHealth);
    learn(hero, 0, 3, 1);
    hero->recalculateStats(false);
    EXPECT_EQ(hero->stats().get(CharacterStat::MaxHealth), base + 10);
    learn(hero, 0, 3, 3);
    hero->recalculateStats(false);
    // Level 3 gives 30 and not 40: the recalculation starts afresh and doesn't add to the 10 of
    // level 1.
    EXPECT_EQ(hero->stats().get(CharacterStat::MaxHealth), base + 30);
}

// A skill's level read from a stat the recalculation itself changes (here
// the strength an effect raises) counts at its new value for the stats that
// come after it.
TEST_F(SkillTest, PassiveFollowsALevelRaisedWithinTheSameRecalculation) {
    Player* hero = make<Player>(100.0f, false);
    ASSERT_NE(hero->learnSkillByName("SkillMightTest"), nullptr);
    hero->stats().set(CharacterStat::BaseStrength, 0);
    hero->recalculateStats(false);
    const int32_t base = hero->stats().get(CharacterStat::MaxHealth);
    hero->stats().set(CharacterStat::BaseStrength, 10);
    hero->recalculateStats(false);
    EXPECT_EQ(hero->stats().get(CharacterStat::MaxHealth), base + 10);
    hero->addStatusEffectByName("EffectMightTest", hero, 1.0f);
    // The effect lifts the strength from 10 to 15. Had the passive read the strength from before
    // the effect, the bonus would be 10 again and not 20. A second recalculation here could hide
    // that by finding the 15 already stored.
    hero->recalculateStats(false);
    EXPECT_EQ(hero->stats().get(CharacterStat::Strength), 15);
    EXPECT_EQ(hero->stats().get(CharacterStat::MaxHealth), base + 20);
    // The effect is still on the hero, but the strength it gives by itself isn't enough for a
    // level, and the maximum returns to the base.
    hero->stats().set(CharacterStat::BaseStrength, 0);
    hero->recalculateStats(false);
    EXPECT_EQ(hero->stats().get(CharacterStat::MaxHealth), base);
}

// What a recalculation takes from a skill: its multiplier only once the
// skill has a level, and never its lives, which come once a world.
TEST_F(SkillTest, ARecalculationTakesNoMultiplierAtLevelZeroAndNoLives) {
    Player* hero = make<Player>(100.0f, false);
    hero->recalculateStats(false);
    const int32_t base = hero->stats().get(CharacterStat::MaxHealth);
    ASSERT_GT(base, 0);
    Skill* heart = hero->learnSkillByName("SkillHeartTest");
    ASSERT_NE(heart, nullptr);
    hero->stats().set(CharacterStat::Lives, 3);
    struct Row {
        int32_t level, maxHealth;
    };
    // The multiplier is 1.5, with a half rounded up in whole numbers: a base of 41 gives (123 + 1)
    // / 2 = 62, and 40 gives 121 / 2 = 60.
    for (const Row& row : {Row{0, base}, Row{1, (base * 3 + 1) / 2}}) {
        SCOPED_TRACE(row.level);
        heart->fixedLevel = row.level;
        // Repeated because an error would build up: a multiplier applied to its own result would
        // turn 40 into 60 and then 90, and lives would grow with each pass.
        for (int32_t pass = 0; pass < 3; ++pass) {
            hero->recalculateStats(false);
            EXPECT_EQ(hero->stats().get(CharacterStat::MaxHealth), row.maxHealth);
            EXPECT_EQ(hero->stats().get(CharacterStat::Lives), 3);
        }
    }
}

// A passive skill's effect follows its level tick by tick, and goes when the
// skill is taken back to 0.
TEST_F(SkillTest, PassiveUpkeepKeepsTheEffectAtTheSkillsLevel) {
    Player* hero = make<Player>(100.0f, false);
    Skill* aura = hero->learnSkillByName("SkillAuraTest");
    ASSERT_NE(aura, nullptr);
    aura->fixedLevel = 2;
    tick();
    // Looks up the effects anew at each call. One that has ended or is flagged for removal can
    // still be in the list, so it is left out of the count.
    const auto auraEffects = [hero] {
        std::vector<const StatusEffect*> found;
        for (const StatusEffect* effect : hero->statusEffects())
            if (!effect->ended && !effect->removeFlag() && effect->getEntry() == gDatabase->findEntry("EffectAuraTest"))
                found.push_back(effect);
        return found;
    };
    ASSERT_EQ(auraEffects().size(), 1u);
    EXPECT_EQ(auraEffects()[0]->count, 2);
    aura->fixedLevel = 3;
    tick();
    ASSERT_EQ(auraEffects().size(), 1u);
    EXPECT_EQ(auraEffects()[0]->count, 3);
    aura->fixedLevel = 0;
    // The effect has to be gone right after this call, without waiting for a tick. The tick that
    // follows checks that the upkeep, with the level at 0, doesn't put it back.
    aura->onUnlearned(0);
    EXPECT_TRUE(auraEffects().empty());
    tick();
    EXPECT_TRUE(auraEffects().empty());
}

// Under every stacking rule the upkeep keeps a single copy, and a raised
// level reaches it.
TEST_F(SkillTest, PassiveUpkeepKeepsOneCopyUnderEveryStackingRule) {
    for (const char* name : {"SkillAuraTest", "SkillAuraNormalTest", "SkillAuraKeepTest", "SkillAuraMaxTest"}) {
        SCOPED_TRACE(name);
        Player* hero = make<Player>(100.0f, false);
        // Taken before the skill is learned, so the hero's own strength can be told from what the
        // effect adds.
        const int32_t strength = hero->stats().get(CharacterStat::Strength);
        Skill* aura = hero->learnSkillByName(name);
        ASSERT_NE(aura, nullptr);
        const DatabaseEntry* entry = aura->definition->statusEffectEntry;
        const auto copies = [hero, entry] {
            std::vector<const StatusEffect*> found;
            for (const StatusEffect* effect : hero->statusEffects())
                if (!effect->ended && !effect->removeFlag() && effect->getEntry() == entry) found.push_back(effect);
            return found;
        };
        aura->fixedLevel = 1;
        tick();
        aura->fixedLevel = 2;
        // 100 ticks, 5 seconds, give the upkeep many chances to add a copy too many. The strength
        // must be 2 higher; a copy of level 1 left beside the one of level 2 would make it 3.
        tick(100);
        ASSERT_EQ(copies().size(), 1u);
        EXPECT_EQ(copies()[0]->count, 2);
        EXPECT_EQ(hero->stats().get(CharacterStat::Strength), strength + 2);
        gGame->clear();
        // Brings back the two levels the constructor makes, so the next hero enters the game as
        // the first one did. The pointers of this pass are dead after the clear and aren't used
        // again.
        for (int32_t i = 0; i < 2; ++i) gGame->levels().levelRecords().push_back(std::make_unique<LevelRecord>());
    }
}

TEST_F(SkillTest, FailureCodesFollowTheirOrder) {
    Player* hero = make<Player>(100.0f, false);
    Player* other = make<Player>(150.0f, false);
    Skill* heal = hero->findSkill(0, 1);
    Skill* strike = hero->findSkill(0, 0);
    learn(hero, 0, 1, 0);
    EXPECT_EQ(Skill::checkUse(nullptr, hero, nullptr, 0, false), SkillUseCode::NotPossible);
    // At level 0 the forced use passes while the plain one below is refused as not learned.
    EXPECT_EQ(Skill::checkUse(heal, hero, nullptr, 0, true), SkillUseCode::None);
    EXPECT_EQ(Skill::checkUse(heal, hero, nullptr, 0, false), SkillUseCode::NotLearned);
    learn(hero, 0, 1, 1);
    // The failed check counts at stage 0 only. At stage 1 the use has already begun, and the same
    // flag no longer stops it.
    heal->setUseCheckPassed(false);
    EXPECT_EQ(Skill::checkUse(heal, hero, nullptr, 0, false), SkillUseCode::NotPossible);
    EXPECT_EQ(Skill::checkUse(heal, hero, nullptr, 1, false), SkillUseCode::None);
    heal->setUseCheckPassed(true);
    EXPECT_EQ(Skill::checkUse(strike, hero, nullptr, 0, false), SkillUseCode::NeedAnEnemy);
    EXPECT_EQ(Skill::checkUse(strike, hero, other, 0, false), SkillUseCode::None);
    // Moves the target from 50 to 300 away; the strike was allowed at 50 with everything else the
    // same.
    other->storePosition(withPositionX(other->position(), 400.0f));
    EXPECT_EQ(Skill::checkUse(strike, hero, other, 0, false), SkillUseCode::OutOfRange);
    hero->stats().set(CharacterStat::Power, 0);
    EXPECT_EQ(Skill::checkUse(heal, hero, nullptr, 0, false), SkillUseCode::NotEnoughPower);
    hero->setHealth(0);
    // The power is still 0 from the check before, so two reasons apply at once. Dead is the
    // answer, which fixes its place ahead of NotEnoughPower.
    EXPECT_EQ(Skill::checkUse(heal, hero, nullptr, 0, false), SkillUseCode::Dead);
    // A forced use by an item still goes ahead, and pays what it can.
    Skill::use(heal, nullptr, hero, 2, true);
    EXPECT_FALSE(heal->isReady());
}

TEST_F(SkillTest, BlockingEffectsStopTheirKindOfSkill) {
    Player* hero = make<Player>(100.0f, false);
    Player* other = make<Player>(150.0f, false);
    Skill* strike = hero->findSkill(0, 0);
    Skill* firebolt = learn(hero, 0, 2, 1);
    Skill* basicSpell = hero->learnSkillByName("SkillBasicSpellTest");
    ASSERT_NE(basicSpell, nullptr);
    // A bare effect without an entry. The test keeps the pointer and flips the flags on this one
    // object, so the hero has a single effect throughout.
    auto* block = new StatusEffect();
    hero->statusEffects().push_back(block);
    using namespace SkillUseCode;
    struct Case {
        bool cantAttack, cantUseSkills, cantUseSpells;
        int32_t strike, firebolt, basicSpell;
    };
    // The strike yields to cantAttack alone. The two spells yield to cantUseSkills and
    // cantUseSpells, with a different code for each, and being basic doesn't exempt the second.
    const Case cases[] = {
        {false, false, false, None, None, None},
        {true, false, false, Blocked, None, None},
        {false, true, false, None, Blocked, Blocked},
        // A basic skill that is a spell counts as a spell.
        {false, false, true, None, BlockedSpells, BlockedSpells},
    };
    for (const Case& c : cases) {
        block->cantAttack = c.cantAttack;
        block->cantUseSkills = c.cantUseSkills;
        block->cantUseSpells = c.cantUseSpells;
        EXPECT_EQ(Skill::checkUse(strike, hero, other, 1, false), c.strike) << c.cantAttack << c.cantUseSkills;
        EXPECT_EQ(Skill::checkUse(firebolt, hero, other, 1, false), c.firebolt) << c.cantAttack << c.cantUseSkills;
        EXPECT_EQ(Skill::checkUse(basicSpell, hero, hero, 1, false), c.basicSpell) << c.cantAttack << c.cantUseSkills;
    }
}

TEST_F(SkillTest, AFailedSuccessRollStillPaysButDoesNothing) {
    Player* hero = make<Player>(100.0f, false);
    ServerConnection& connection = server_.connect(hero);
    Skill* lucky = learn(hero, 1, 2, 1);
    hero->setHealth(10);
    Skill::use(lucky, nullptr, hero, 0, false);
    EXPECT_EQ(hero->health(), 10);
    // The cost of 3 is taken from the 50 although the heal did nothing.
    EXPECT_EQ(hero->stats().get(CharacterStat::Power), 47);
    EXPECT_FALSE(lucky->isReady());
    // A failed roll is reported as 1, like a success. The 0 is kept for uses that were refused or
    // broken off.
    EXPECT_TRUE(has(connection.texts(), "usedSkill 1 2 1"));
}

TEST_F(SkillTest, ExtraEnemiesHitTheTargetAndEachCandidateOnce) {
    Player* hero = make<Player>(100.0f, false);
    Player* first = make<Player>(140.0f, false);
    Player* second = make<Player>(180.0f, false);
    Player* third = make<Player>(220.0f, false);
    Skill* cleave = learn(hero, 1, 0, 1);
    std::vector<Entity*> list;
    Skill::collectEnemyTargets(cleave, hero, first, list);
    // Exactly three, with the chosen target in front. Together with the searches below, this shows
    // that nobody is listed twice.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], first);
    EXPECT_NE(std::find(list.begin(), list.end(), second), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), third), list.end());
    const int32_t healths[3] = {first->health(), second->health(), third->health()};
    Skill::use(cleave, first, hero, 2, false);
    // A loss of exactly 5 also proves a single hit; a target struck both as the main one and as a
    // candidate would lose 10.
    EXPECT_EQ(first->health(), healths[0] - 5);
    EXPECT_EQ(second->health(), healths[1] - 5);
    EXPECT_EQ(third->health(), healths[2] - 5);
}

// A teleport lands only on the teleported creature's own level within the
// skill's reach, and only a hero owner has a destination at all.
TEST_F(SkillTest, TeleportStaysOnTheOwnLevelWithinReach) {
    AimingPlayer* hero = make<AimingPlayer>(100.0f, false);
    Player* friendOf = make<Player>(140.0f, false);
    Skill* blink = learn(hero, 1, 1, 1);
    struct Case {
        WorldPosition aim;
        bool moves;
    };
    const Case cases[] = {
        {{1, 150.0f, 100.0f, true}, false},  // another level
        {{0, 400.0f, 100.0f, true}, false},  // beyond MaxRange 100
        {{0, 200.0f, 100.0f, true}, true},
    };
    for (const Case& c : cases) {
        // Puts the friend back before each case, since the check for a move compares with x 140.
        friendOf->storePosition(WorldPosition{0, 140.0f, 100.0f, true});
        // The aim is the hero's and the one moved is the friend. In the last case the spot lies 60
        // from the friend and 100 from the hero, so it is within the reach of 100 from either.
        hero->aim = c.aim;
        Skill::teleport(blink, friendOf);
        EXPECT_EQ(friendOf->position().x != 140.0f, c.moves) << c.aim.level << " " << c.aim.x;
        EXPECT_EQ(friendOf->position().level, 0);
    }
    // An owner that is no hero warps nobody.
    FightingActor* monster = make<FightingActor>(300.0f, false);
    Skill* monsterBlink = monster->findSkill(1, 1);
    ASSERT_NE(monsterBlink, nullptr);
    friendOf->storePosition(WorldPosition{0, 140.0f, 100.0f, true});
    Skill::teleport(monsterBlink, friendOf);
    EXPECT_EQ(friendOf->position().x, 140.0f);
}

TEST_F(SkillTest, AIScoresAndChoosesTheFirstBest) {
    FightingActor* monster = make<FightingActor>(100.0f, false);
    Player* victim = make<Player>(140.0f, false);
    monster->target = victim;
    Skill* finish = learn(monster, 1, 3, 1);
    // Multiplied before it is divided: in whole numbers 15 / 100 would be 0, and the victim would
    // be dead.
    victim->setHealth(victim->maxHealth() * 15 / 100);
    const float score = Skill::scoreForAI(finish, monster);
    EXPECT_GE(score, 0.75f);
    // The score may vary upward by at most 5 percent, so 0.75 can reach 0.7875.
    EXPECT_LE(score, 0.75f * 1.05f);
    victim->setHealth(victim->maxHealth());
    // With the victim at full health the finishing skill is worth nothing. That also takes it out
    // of the choice below, where the firebolt must win.
    EXPECT_EQ(Skill::scoreForAI(finish, monster), 0.0f);
    // The firebolt (DirectDamage, BasePriority 0.6) is the only one left.
    learn(monster, 0, 2, 1);
    monster->skills()->chooseAISkill(monster);
    EXPECT_EQ(monster->skills()->aiChoice(), monster->findSkill(0, 2));
    EXPECT_EQ(Skill::chooseAITarget(monster->findSkill(0, 2), monster), victim);
    // A cooling skill scores nothing; a list of zeros has no choice.
    monster->findSkill(0, 2)->startCooldown();
    monster->findSkill(0, 2)->cooling = true;
    monster->findSkill(0, 2)->cooldownLeft = 1.0f;
    monster->skills()->chooseAISkill(monster);
    // The earlier choice was the firebolt. With all scores at 0 it must be dropped, not kept from
    // the last time.
    EXPECT_EQ(monster->skills()->aiChoice(), nullptr);
}

TEST_F(SkillTest, StageZeroUsesWhileAPassIsQueuedAreBusyAndANewSkillReplacesIt) {
    Player* mage = make<Player>(100.0f, true);
    Player* target = make<Player>(300.0f, false);
    Skill* firebolt = learn(mage, 0, 2, 1);
    Skill* heal = learn(mage, 0, 1, 1);
    Skill::use(firebolt, target, mage, 0, false);
    ASSERT_TRUE(mage->isSkillTimerPending(firebolt));
    EXPECT_FALSE(mage->isSkillTimerPending(heal));
    // Another skill takes the place of the queued pass, and the user has one pending pass at a
    // time. Asking again for the skill now queued is refused, and so is a null skill.
    EXPECT_TRUE(mage->startSkillTimer(heal, 1.0f, nullptr, false, 1));
    EXPECT_TRUE(mage->isSkillTimerPending(heal));
    EXPECT_FALSE(mage->isSkillTimerPending(firebolt));
    EXPECT_FALSE(mage->startSkillTimer(heal, 1.0f, nullptr, false, 1));
    EXPECT_FALSE(mage->startSkillTimer(nullptr, 1.0f, nullptr, false, 1));
}

// An object whose entry names a use skill makes its user perform it, forced:
// the user's pending pass stays queued.
TEST_F(SkillTest, AWorldObjectsUseSkillIsPerformedByItsUser) {
    Player* mage = make<Player>(100.0f, true);
    Player* target = make<Player>(300.0f, false);
    Skill* firebolt = learn(mage, 0, 2, 1);
    Skill::use(firebolt, target, mage, 0, false);
    ASSERT_TRUE(mage->isSkillTimerPending(firebolt));
    auto* shrine = new Entity();
    auto* shrineSkill = new Skill();
    shrineSkill->definition = gGameData->findSkill("SkillHealTest");
    // The owner is the shrine, yet the one who performs the skill and is healed is the mage who
    // uses it.
    shrineSkill->setOwner(shrine);
    shrine->setUseSkill(shrineSkill);
    ASSERT_GE(gGame->addEntity(shrine, 0, false), 0);
    mage->setHealth(10);
    shrine->use(mage);
    // The same 20 as in the heal test, from 10 to 30, although the mage has not learned the skill.
    EXPECT_EQ(mage->health(), 30);
    EXPECT_TRUE(mage->isSkillTimerPending(firebolt));
}

}  // namespace
