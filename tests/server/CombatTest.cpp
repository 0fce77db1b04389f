// Creatures fighting on the combat fixture base: attacks with their rolls,
// the damage pipeline, kills with experience and level-ups, the stat
// recalculation's rules and the two-hero scenario against its golden log.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/Listener.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "shared/DamageRangeList.h"
#include "support/TestSupport.h"

namespace {

// The table test's fighter: Attack 30 and 8-12 physical of its own.
class Fighter : public Player {
public:
    // predictAttack is called with this same 30; the two have to change together.
    int32_t getBaseAttack() const override { return 30; }
    // The predictor repeats this range as 8 plus up to 4, with 12 as the most.
    void addBaseDamage(DamageRangeList& list) override { list.add(DamageType::Physical, 8, 12); }
};

// Its target: Defense 20, Armor 40, Block 6, Parry 8, Evade 4.
class Target : public Player {
public:
    int32_t getBaseDefense() const override { return 20; }
    int32_t getBaseArmor() const override { return 40; }
    // Puts the fixed values in on pass 1 and hands the value through on the others. Block, Parry
    // and Evade match the widths in predictAttack's table.
    int32_t applyFormulaVariable(int32_t stat, int32_t value, int32_t pass) override {
        if (pass != 1) return value;
        switch (stat) {
            case CharacterStat::Block:
                return 6;
            case CharacterStat::Parry:
                return 8;
            case CharacterStat::Evade:
                return 4;
            // Held at 0 so that a class or attribute bonus cannot open these two avoidances, which
            // the predictor gives no width.
            case CharacterStat::Deflection:
            case CharacterStat::Dodge:
                return 0;
            default:
                return value;
        }
    }
};

class Fragile : public Player {
public:
    // Reads a plain flag, so a test can turn the challenge on between two recalculations of the
    // same hero.
    bool hasFragileChallenge() const override { return fragile; }
    bool fragile = false;
};

class CombatTest : public ::testing::Test {
protected:
    static SystemsSetup setup(bool models) {
        SystemsSetup s = databaseSetup(fixturePath("server/combat"), {"listeners", "events", "gameData", "game"});
        // The heroes' models: their attacks strike at the animation's marker.
        if (models) {
            s.rows.insert(s.rows.begin() + 2, "resources");
            s.steps = {"resources", "listeners"};
        }
        return s;
    }
    // env_ is complete before the server is announced, and server_ already exists because members
    // are built before the body runs.
    explicit CombatTest(bool models = false) : env_(setup(models)) { gServerSystem = &server_; }
    ~CombatTest() override {
        // The entities go while gServerSystem still points at a live server, in case their removal
        // calls it. gGame is checked because a failed setup may have left it null.
        if (gGame) gGame->clear();
        gServerSystem = nullptr;
    }

    static int32_t classIndex(const char* name) { return gGameData->findCharacterClassIndex(name); }

    // A sentient of the class with the class's base attributes at a level.
    template <typename T>
    T* make(const char* className, int32_t level, float x) {
        // The class must be one the fixture's data knows. Class, attributes and level are set
        // before recalculateStats, which works the derived stats out from them, and the finished
        // creature then joins the game.
        auto* sentient = new T();
        const int32_t index = classIndex(className);
        sentient->setClass(index, true);
        const CharacterClass* c = gGameData->getCharacterClass(index);
        // Relies on the five base attributes being consecutive stats that start at BaseStrength,
        // in the order of the class's list.
        for (int32_t i = 0; i < 5; ++i) sentient->stats().set(CharacterStat::BaseStrength + i, c->baseAttributes[i]);
        sentient->stats().set(CharacterStat::Level, level);
        sentient->storePosition(WorldPosition{0, x, 100.0f, true});
        sentient->setRadius(16.0f);
        sentient->recalculateStats(true);
        gGame->addEntity(sentient, 0, false);
        return sentient;
    }

    // Declared before server_, so it is built first and outlives it.
    SystemsEnvironment env_;
    CapturingServer server_;
};

// The stream-0 draws of one attack, predicted with the same formulas.
struct Predicted {
    bool dead = false;
    bool hit = false;
    // 0 means a miss with no avoidance; 1 to 5 index the names in the test below.
    int32_t avoidance = 0;
    int32_t damage = 0;
};

// Makes the same draws from stream 0 in the same order as the real attack, without touching either
// creature. One draw more or less would shift all that follow, so a change to the order of rolls
// in the combat code has to be repeated here. The caller puts the stream back before it runs the
// attack.
Predicted predictAttack(int32_t attack, int32_t defense, int32_t armor, int32_t attackerLevel, bool targetDead) {
    Predicted p;
    // An attack on a dead target is expected to draw nothing, so this returns before the first
    // roll.
    if (targetDead) {
        p.dead = true;
        return p;
    }
    RandomSystem& r = *gRandomSystem;
    // The four special rolls come before the hit roll and are made whether or not the blow lands.
    const bool critical = r.randomFloat(0) * 100.0f < 5.0f;
    const bool crushing = r.randomFloat(0) * 100.0f < 2.0f;
    // The result is dropped because it does not change the damage checked here, but the draw still
    // has to be made.
    r.randomFloat(0);  // stunning blow
    r.randomFloat(0);  // deep wounds
    const float chance = attackHitChance(attack, defense);
    // The test for a chance above 0 comes first, so a hopeless attack makes no hit draw.
    p.hit = chance > 0.0f && r.randomFloat(0) < chance;
    if (!p.hit) {
        // Gives a whole number from 0 up to defense - 1; the line below catches a product that
        // comes out as defense itself.
        int32_t roll = int32_t(r.randomFloat(0) * float(defense));
        if (roll == defense) roll = defense - 1;
        // Each pair is a width and an avoidance code, and the roll is used up width by width. With
        // Defense 20, rolls 0 to 5 block, 6 to 13 parry, 14 to 17 evade, and 18 and 19 are plain
        // misses. A roll of 15 goes to 9, then 1, stays at 1 over the two zero widths, and falls
        // to -3 at Evade.
        const int32_t steps[][2] = {{6, 1}, {8, 2}, {0, 3}, {0, 4}, {4, 5}};
        for (const auto& step : steps) {
            roll -= step[0];
            if (roll < 0) {
                p.avoidance = step[1];
                break;
            }
        }
        return p;
    }
    // The draw for the range is an argument, so it comes before whatever randomRound draws.
    int32_t amount = randomRound(8.0f + r.randomFloat(0) * 4.0f);
    // The range has been rolled already; a crushing blow only replaces the result with the top,
    // 12. The doubling comes after, so a blow both crushing and critical starts at 24 before
    // armour.
    if (crushing) amount = 12;
    if (critical) amount *= 2;
    const float f = gGameData->armorReduction(armor, attackerLevel);
    // Armour takes off a fraction of the amount: a fraction of 0.25 would turn 12 into 9. The
    // floor of 0 keeps a large reduction from healing the target.
    amount = std::max(0, amount - randomRound(f * float(amount)));
    amount = randomRound(float(amount) * 1.0f);  // the physical split: all direct
    // Called for its effect on the stream and not for its result: it is the rounding of the share
    // dealt over time, which is nothing for physical damage.
    randomRound(0.0f);
    p.damage = amount;
    return p;
}

TEST_F(CombatTest, TenAttacksFollowTheFormulasAndTheKillPaysTheFighter) {
    auto* fighter = make<Fighter>("ClassFixtureFighter", 1, 100.0f);
    auto* target = make<Target>("ClassFixtureFighter", 3, 140.0f);
    ServerConnection& seen = server_.connect(fighter);
    server_.connect(target);
    // Vitality 5 at level 3 gives 2 x 5 + 3 x 10 = 40 health, little enough for the target to fall
    // within ten blows.
    target->stats().set(CharacterStat::BaseVitality, 5);
    target->recalculateStats(true);
    ASSERT_EQ(target->maxHealth(), 2 * 5 + 3 * 10);
    // 150 of 200 points, with a debt of 10, lets a single kill both clear the debt and raise the
    // level.
    fighter->stats().set(CharacterStat::Xp, 150);
    fighter->stats().set(CharacterStat::XpDebt, 10);
    const int32_t strength = fighter->stats().get(CharacterStat::BaseStrength);
    // These checks guard the numbers passed to predictAttack below: if a class bonus changed them,
    // the prediction would be wrong before the first blow.
    ASSERT_EQ(fighter->stats().get(CharacterStat::Attack), 30);
    ASSERT_EQ(target->stats().get(CharacterStat::Armor), 40);
    ASSERT_EQ(fighter->stats().get(CharacterStat::XpNeeded), 200);

    gRandomSystem->seed(0, 12345u);
    int32_t health = target->health();
    int32_t killedAt = -1;
    const char* names[] = {"", "Block", "Parry", "Deflection", "Dodge", "Evade"};
    for (int32_t i = 0; i < 10; ++i) {
        // The state is saved, used up by the prediction and put back, so the real attack starts
        // from the same point of the stream.
        const uint32_t before = gRandomSystem->state(0);
        const Predicted p = predictAttack(30, 20, 40, 1, health <= 0);
        gRandomSystem->seed(0, before);
        seen.texts().clear();
        const int32_t dealt = gCombatSystem->attack(target, fighter, nullptr, false, 1.0f);
        EXPECT_EQ(dealt, p.damage) << "attack " << i;
        if (p.dead) {
            EXPECT_TRUE(seen.texts().empty());
            continue;
        }
        if (p.hit) {
            // The test keeps its own count of the health and compares, so an error in one blow is
            // not hidden by reading the target's value back.
            health = std::max(0, health - p.damage);
            EXPECT_EQ(target->health(), health) << "attack " << i;
            if (health == 0 && killedAt < 0) killedAt = i;
        } else if (p.avoidance > 0) {
            const std::string line =
                "dmg " + std::to_string(target->entityNumber()) + " $$" + names[p.avoidance] + "$$";
            // An ASSERT, because front() on an empty list is undefined.
            ASSERT_FALSE(seen.texts().empty()) << "attack " << i;
            EXPECT_EQ(seen.texts().front(), line);
        } else {
            // A plain miss prints nothing, unlike an avoided blow, which names how it was avoided.
            EXPECT_TRUE(seen.texts().empty());
        }
    }
    ASSERT_GE(killedAt, 0) << "the target dies within ten attacks";
    EXPECT_TRUE(target->isDead());
    EXPECT_FALSE(target->solid());
    // 100 x 1.15^2 = 132 points; the debt of 10 takes 5: 127 on 150 of 200.
    EXPECT_EQ(fighter->stats().get(CharacterStat::XpDebt), 0);
    EXPECT_EQ(fighter->stats().get(CharacterStat::Level), 2);
    // 150 + 127 = 277 passes the 200 needed once, so 77 points carry over into level 2.
    EXPECT_EQ(fighter->stats().get(CharacterStat::Xp), 150 + 127 - 200);
    EXPECT_EQ(fighter->stats().get(CharacterStat::XpNeeded), gGameData->xpSpanOfLevel(2));
    // The level-up itself raises the base attribute, by 3 for this class.
    EXPECT_EQ(fighter->stats().get(CharacterStat::BaseStrength), strength + 3);
    EXPECT_EQ(fighter->health(), fighter->maxHealth());
    EXPECT_EQ(fighter->funStats().get(CharacterFunStat::Kills), 1);
    EXPECT_EQ(target->funStats().get(CharacterFunStat::Deaths), 1);
}

TEST_F(CombatTest, RecalculationRules) {
    auto* sentient = make<Fragile>("ClassFixtureFighter", 1, 100.0f);
    sentient->stats().set(CharacterStat::BaseVitality, 20);
    sentient->recalculateStats(true);
    // 2 x 20 from vitality and 10 from level 1.
    EXPECT_EQ(sentient->maxHealth(), 50);
    EXPECT_EQ(sentient->scale(), 1.0f);

    // A multiplier sum of -1 halves (rounding up), +1 doubles; Size 150
    // scales the entity by 1.5.
    auto* effect = new StatusEffect();
    // Multipliers are kept in thousandths, so -1000 is the sum of -1 named above.
    effect->statMults.set(CharacterStat::MaxHealth, -1000);
    effect->statMults.set(CharacterStat::Attack, 1000);
    effect->statChanges.set(CharacterStat::Size, 50);
    sentient->statusEffects().push_back(effect);
    // Read before the effect is counted in, as the base the doubled Attack is measured against.
    const int32_t attack = sentient->getBaseAttack();
    sentient->stats().set(CharacterStat::BaseVitality, 21);
    sentient->recalculateStats(false);
    EXPECT_EQ(sentient->maxHealth(), 26);  // ceil(52 / 2)
    EXPECT_EQ(sentient->stats().get(CharacterStat::Attack), 2 * attack);
    EXPECT_EQ(sentient->stats().get(CharacterStat::Size), 150);
    EXPECT_FLOAT_EQ(sentient->scale(), 1.5f);

    // Fragile halves the maximum after every modifier, and health follows.
    sentient->fragile = true;
    // At the full 26, so the halved maximum of 13 has to pull the health down with it.
    sentient->setHealth(26);
    sentient->recalculateStats(false);
    EXPECT_EQ(sentient->maxHealth(), 13);
    EXPECT_EQ(sentient->health(), 13);
    // A flagged effect stops counting at the next recalculation even while it is still in the
    // list. Without it the maximum is 52 again, which Fragile alone halves to 26.
    effect->setRemoveFlag(true);
    sentient->recalculateStats(false);
    EXPECT_EQ(sentient->maxHealth(), 26);
}

TEST_F(CombatTest, HostileModifiersSaturateInsteadOfWrapping) {
    auto* sentient = make<Player>("ClassFixtureFighter", 1, 100.0f);
    auto* effect = new StatusEffect();
    // Added to an Attack already above 0, this would wrap round to a negative number in 32 bits.
    effect->statChanges.set(CharacterStat::Attack, INT32_MAX);
    effect->statChanges.set(CharacterStat::Defense, INT32_MIN);
    effect->statMults.set(CharacterStat::MaxHealth, INT32_MAX);
    sentient->statusEffects().push_back(effect);
    sentient->recalculateStats(false);
    EXPECT_EQ(sentient->stats().get(CharacterStat::Attack), INT32_MAX);
    EXPECT_EQ(sentient->stats().get(CharacterStat::Defense), INT32_MIN);
    // Only the sign is checked: a huge multiplier must not turn the maximum negative or 0.
    EXPECT_GT(sentient->maxHealth(), 0);
}

TEST_F(CombatTest, ExperienceDebtTakesHalfOfWhatItCovers) {
    struct Case {
        float amount;  // x 100 gives the points
        int32_t gained;
        int32_t debtLeft;
    };
    // 4 points against a debt of 10: 2 gained, 6 owed; 30 points: 30 + 5 - 10.
    for (const Case& c : {Case{0.046875f, 2, 6}, Case{0.3046875f, 25, 0}}) {
        auto* sentient = make<Player>("ClassFixtureFighter", 1, 100.0f);
        sentient->stats().set(CharacterStat::XpDebt, 10);
        // The first argument equals the hero's level, so no bonus for a level difference mixes
        // into the points.
        sentient->awardExperience(1, 0, c.amount);
        EXPECT_EQ(sentient->stats().get(CharacterStat::Xp), c.gained) << c.amount;
        EXPECT_EQ(sentient->stats().get(CharacterStat::XpDebt), c.debtLeft) << c.amount;
        // Takes the hero out so that the next case starts with a game holding no other.
        gGame->deleteEntity(sentient, true);
    }
}

TEST_F(CombatTest, MissingLevelRequirementAddsWithoutLevelling) {
    auto* sentient = make<Player>("ClassFixtureFighter", 1, 100.0f);
    // A need of 0 is reached by any amount, so treating it as a real requirement would raise the
    // level with each award. Here the two awards of 500 simply add up.
    sentient->stats().set(CharacterStat::XpNeeded, 0);
    sentient->awardExperience(1, 0, 5.0f);
    sentient->awardExperience(1, 0, 5.0f);
    EXPECT_EQ(sentient->stats().get(CharacterStat::Xp), 1000);
    EXPECT_EQ(sentient->stats().get(CharacterStat::Level), 1);
}

TEST_F(CombatTest, LevelUpsStopAtTheCapOnATableThatNeverRises) {
    gGameData->baseXpNeededEachLevel = 7.0f;
    // With a base of 7 and each multiplier at 1, each level needs the same 7 points. Both are set
    // before the heroes are made, which take XpNeeded from this table.
    gGameData->xpMultEachLevel.assign(gGameData->xpMultEachLevel.size(), 1.0f);
    struct Case {
        int32_t level;
        int32_t xp;  // before the award
        int32_t levelAfter;
        int32_t xpAfter;
    };
    // 2,000,000,000 points: 99 level-ups of 7 from level 1, the rest falls
    // by sevens at the cap; a hero already at the cap keeps 6 of 7.
    constexpr int64_t kPoints = 2000000000;
    // 2,000,000,000 leaves 5 when divided by 7, and whole levels of 7 do not change that, so the
    // first hero ends with 5. The second brings 3 along, and 8 leaves 1. The third is at the cap
    // from the start and is held one point short of the next level.
    const Case cases[] = {
        {1, 0, 100, int32_t((kPoints - 99 * 7) % 7)},
        {98, 3, 100, int32_t((kPoints + 3 - 2 * 7) % 7)},
        {100, 2, 100, 6},
    };
    for (const Case& c : cases) {
        auto* sentient = make<Player>("ClassFixtureFighter", c.level, 100.0f);
        // If the table change had not reached the hero, the remainders below would mean nothing.
        ASSERT_EQ(sentient->stats().get(CharacterStat::XpNeeded), 7);
        sentient->stats().set(CharacterStat::Xp, c.xp);
        // Both 2,000,000,000 and its hundredth are exact as floats, so the award can be checked to
        // the last point.
        sentient->awardExperience(c.level, 0, float(kPoints) / 100.0f);
        EXPECT_EQ(sentient->stats().get(CharacterStat::Level), c.levelAfter) << c.level;
        EXPECT_EQ(sentient->stats().get(CharacterStat::Xp), c.xpAfter) << c.level;
        gGame->deleteEntity(sentient, true);
    }
}

// Hit effects count as shown before their models load, so the exchange
// sends them at once.
TEST_F(CombatTest, HitEffectsAreShownBeforeTheirModelsLoad) {
    auto* target = make<Player>("ClassFixtureFighter", 1, 100.0f);
    // The fixture names its own effect files here, so what is spawned does not depend on the
    // sample data.
    gGameData->combatEffect[AttackSoundType::NormalHit] = "Effects/hitFixture.eff";
    gGameData->combatEffect[AttackSoundType::Block] = "Effects/blockFixture.eff";
    gGameData->combatElementalEffect[DamageType::Fire] = "Effects/fireFixture.eff";
    // The target is the one creature in this game, so whatever else the table holds was spawned by
    // the calls below.
    const auto effects = [target] {
        std::vector<Entity*> found;
        for (const EntitySlot& slot : gGame->entityTable())
            if (slot.entity && slot.entity != target) found.push_back(slot.entity);
        return found;
    };
    gCombatSystem->spawnHitEffect(target, AttackSoundType::NormalHit, gCombatSystem);
    gCombatSystem->spawnHitEffect(target, AttackSoundType::Block, gCombatSystem);
    gCombatSystem->spawnElementalEffect(target, DamageType::Fire);
    ASSERT_EQ(effects().size(), 3u);
    for (Entity* effect : effects()) {
        EXPECT_TRUE(effect->hasModelShown());
        // An effect must not stand in anyone's way, although it is an entity like the rest.
        EXPECT_FALSE(effect->solid());
    }
    // A plain entity with the same model waits for it.
    EXPECT_FALSE(gGame->spawnEffectEntity("Effects/hitFixture.eff", target->position(), 1.0f)->hasModelShown());
}

TEST_F(CombatTest, SentientBasicsAndUnknownClass) {
    Player sentient;
    EXPECT_EQ(sentient.stats().get(CharacterStat::Level), 1);
    EXPECT_EQ(sentient.stats().get(CharacterStat::PowerRising), 1);
    EXPECT_EQ(sentient.stats().get(CharacterStat::LastSkillRaised), -1);
    EXPECT_EQ(sentient.stats().count, 135);
    // With 135 stats the last index is 134; asking one past the end must give 0 and not read
    // beyond the table.
    EXPECT_EQ(sentient.getStat(135), 0);
    EXPECT_EQ(sentient.partyShare(), 1.0f);
    sentient.setClass(99, false);
    // An unknown index leaves the hero without a class and puts a line in the log, so the failure
    // can be seen.
    EXPECT_EQ(sentient.characterClass(), nullptr);
    EXPECT_NE(env_.log().find("Unknown class index 99"), std::string::npos);
    sentient.setClass(classIndex("WarriorMale"), true);
    ASSERT_NE(sentient.characterClass(), nullptr);
    EXPECT_EQ(sentient.stats().get(CharacterStat::Class), classIndex("WarriorMale"));
    // Bulwark has four skills, Rending three.
    EXPECT_EQ(sentient.stats().get(CharacterStat::Skill1 + 3), 1);
    EXPECT_EQ(sentient.stats().get(CharacterStat::Skill1 + 4), 0);
    // Offset 22 is the third skill of a tree that starts at offset 20; the next offset is still 0,
    // as that tree has no fourth.
    EXPECT_EQ(sentient.stats().get(CharacterStat::Skill1 + 22), 1);
    EXPECT_EQ(sentient.stats().get(CharacterStat::Skill1 + 23), 0);
}

TEST_F(CombatTest, KeysAreSpentWhereTheyLieAndFailedDropsStayInPlace) {
    Player hero;
    hero.inventory()->setGroupSize(InventoryGroupIndex::Main, 4);
    hero.inventory()->setGroupSize(InventoryGroupIndex::Stash, 2);
    // Any entry will do: placement asks only that an item has one.
    auto key = [](int32_t count) {
        auto* item = new Item();
        item->setEntry(gDatabase->findEntry("CombatSystem"));
        item->keyNames = {"CellarKey"};
        item->maxStack = 5;
        item->stackCount = count;
        return item;
    };
    // Three keys in a stack and one alone make four to spend. The counts below hold only if the
    // two stay apart, although together they would fit a stack of 5.
    ItemBase* stacked = key(3);
    ItemBase* single = key(1);
    ASSERT_EQ(hero.inventory()->addItem(stacked, InventoryGroupIndex::Stash, 0, 0), 0);
    ASSERT_EQ(hero.inventory()->addItem(single, InventoryGroupIndex::Stash, 0, 0), 0);
    // The inventory chooses the slots, so the test looks up where the stack went and does not
    // assume it.
    const int32_t stackSlot = hero.getItem(InventoryGroupIndex::Stash, 0) == stacked ? 0 : 1;

    // A stashed stack loses one and stays in the stash; the tag matches
    // whatever its case.
    EXPECT_TRUE(hero.hasItemNamed("cellarkey"));
    EXPECT_TRUE(hero.removeItemNamed("cellarkey"));
    EXPECT_EQ(hero.getItem(InventoryGroupIndex::Stash, stackSlot), stacked);
    EXPECT_EQ(stacked->stackCount, 2);
    // Spending from a stash stack must not move the rest of it into the bag.
    for (int32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(hero.getItem(InventoryGroupIndex::Main, slot), nullptr);
    // Once the stack is spent down to one, the last key itself goes.
    EXPECT_TRUE(hero.removeItemNamed("CellarKey"));
    EXPECT_TRUE(hero.removeItemNamed("CellarKey"));
    EXPECT_EQ(hero.getItem(InventoryGroupIndex::Stash, stackSlot), nullptr);
    // The fourth key, the single one, is spent here: the stack went from 3 to 2, to 1 and away in
    // the three calls before. The next call finds nothing and says so.
    EXPECT_TRUE(hero.removeItemNamed("CellarKey"));
    EXPECT_FALSE(hero.hasItemNamed("CellarKey"));
    EXPECT_FALSE(hero.removeItemNamed("CellarKey"));

    // Until items can lie on the ground a drop fails and the item keeps its slot.
    ItemBase* sword = key(1);
    ASSERT_EQ(hero.inventory()->addItem(sword, InventoryGroupIndex::Stash, 0, 0), 0);
    hero.dropItem(InventoryGroupIndex::Stash, 0, nullptr);
    EXPECT_EQ(hero.getItem(InventoryGroupIndex::Stash, 0), sword);
}

TEST_F(CombatTest, DamagePipelineCases) {
    auto* a = make<Player>("ClassFixtureFighter", 1, 100.0f);
    auto* b = make<Player>("ClassFixtureFighter", 1, 130.0f);
    // Poison against an inanimate target deals nothing; armour pierced
    // through leaves the amount; below 1 resistance leaves it too.
    Entity crate;
    EXPECT_EQ(gCombatSystem->applyResistance(&crate, a, DamageType::Poison, 10), 0);
    b->stats().set(CharacterStat::Armor, 5);
    // One more than the target's armour of 5, so nothing is left to reduce the 10.
    a->stats().set(CharacterStat::ArmorPiercing, 6);
    EXPECT_EQ(gCombatSystem->applyArmor(b, a, 10), 10);
    EXPECT_EQ(gCombatSystem->applyResistance(b, a, DamageType::Fire, 10), 10);
    // Both Fire percents 0.5: 10 fire damage deals 5 at once.
    gGameData->directDamagePercent[DamageType::Fire] = 0.5f;
    gGameData->damageOverTimePercent[DamageType::Fire] = 0.5f;
    // The other half is not part of the result, as it is left to be dealt over time.
    EXPECT_EQ(gCombatSystem->splitDamageOverTime(DamageType::Fire, b, a, 10), 5);
    // A hit of 0 prints "0" but takes nothing.
    ServerConnection& seen = server_.connect(a);
    const int32_t health = b->health();
    gCombatSystem->dealDamage(b, 0, a, 2, false, false, false, false, false, false, true, nullptr);
    ASSERT_EQ(seen.texts().size(), 1u);
    EXPECT_EQ(seen.texts()[0], "dmg " + std::to_string(b->entityNumber()) + " 0");
    EXPECT_EQ(b->health(), health);
    // The first flag marks a critical hit: the same amount, but printed inside the critical text.
    // The health falls by 3 and is not doubled here, since doubling belongs to the attack's own
    // rolls.
    gCombatSystem->dealDamage(b, 3, a, 2, true, false, false, false, false, false, true, nullptr);
    EXPECT_EQ(seen.texts().back(), "dmg " + std::to_string(b->entityNumber()) + " $$CritHitPrint~<3@@>~$$");
    EXPECT_EQ(b->health(), health - 3);
    // A target that cannot move never avoids: a miss prints nothing.
    Entity post;
    // Health is given so that the entity counts as standing, and its lack of movement is what
    // decides the result.
    post.setMaxHealth(10);
    post.setHealth(10);
    EXPECT_EQ(gCombatSystem->chooseAvoidance(&post), CombatSystem::Miss);
    // Attack 0 always misses; Defense 0 is always hit.
    a->stats().set(CharacterStat::Attack, 0);
    // Both results hold whatever the stream gives next, so this test sets no seed.
    EXPECT_FALSE(gCombatSystem->rollHit(a, nullptr, b));
    a->stats().set(CharacterStat::Attack, 5);
    b->stats().set(CharacterStat::Defense, 0);
    EXPECT_TRUE(gCombatSystem->rollHit(a, nullptr, b));
}

// A hero that left leaves a hole in the game's list of players: a kill
// shared with every hero passes over it.
TEST_F(CombatTest, AKillSharedWithEveryHeroPassesOverOneThatLeft) {
    auto* fighter = make<Fighter>("ClassFixtureFighter", 1, 100.0f);
    auto* left = make<Player>("ClassFixtureFighter", 1, 120.0f);
    auto* other = make<Player>("ClassFixtureFighter", 1, 160.0f);
    auto* target = make<Target>("ClassFixtureFighter", 3, 140.0f);
    gGame->deleteEntity(left, true);
    // Makes sure that the deletion really left a null in the list; without the hole the test would
    // pass and prove nothing.
    ASSERT_NE(std::find(gGame->roster().players().begin(), gGame->roster().players().end(), nullptr),
              gGame->roster().players().end());
    const bool shared = gGameData->shouldShareXP;
    gGameData->shouldShareXP = true;
    // The target is brought to 0 by hand and onKilled called directly, so only the sharing of the
    // kill is tested and no attack roll takes part.
    target->setHealth(0);
    gCombatSystem->onKilled(target, fighter, true, nullptr);
    gGameData->shouldShareXP = shared;
    EXPECT_GT(fighter->stats().get(CharacterStat::Xp), 0);
    // Both heroes are level 1, so an equal share shows as equal points.
    EXPECT_EQ(other->stats().get(CharacterStat::Xp), fighter->stats().get(CharacterStat::Xp));
}

TEST_F(CombatTest, StealGoldAndPartyShares) {
    auto* thief = make<Player>("ClassFixtureFighter", 1, 100.0f);
    auto* victim = make<Player>("ClassFixtureFighter", 1, 130.0f);
    ServerConnection& seen = server_.connect(victim);
    // A victim without money: the theft fails and no message goes out.
    EXPECT_FALSE(thief->stealGold(victim, 10));
    EXPECT_TRUE(seen.texts().empty());
    victim->stats().set(CharacterStat::Money, 7);
    // Asks for 10 of a purse of 7: what is there is taken, and the purse stops at 0.
    EXPECT_TRUE(thief->stealGold(victim, 10));
    EXPECT_EQ(victim->stats().get(CharacterStat::Money), 0);
    EXPECT_EQ(thief->stats().get(CharacterStat::Money), 7);
    ASSERT_EQ(seen.texts().size(), 1u);
    EXPECT_EQ(seen.texts()[0].rfind("msg 2 \"$$GoldStolen~<", 0), 0u) << seen.texts()[0];
    for (int32_t n : {1, 3}) {
        std::vector<Sentient*> members;
        auto* head = new Player();
        // For 3 the loop makes three followers, a party of four with the head; for 1 the second
        // condition keeps it from running, and the head stays alone.
        for (int32_t i = 1; i < n + 1 && n > 1; ++i) {
            auto* follower = new Player();
            follower->setLeader(head);
            head->followers().push_back(follower);
            members.push_back(follower);
        }
        updatePartyShares(head);
        EXPECT_FLOAT_EQ(head->partyShare(), n == 1 ? 1.0f : 0.625f);
        // These heroes were never added to the game, so the test deletes them itself, followers
        // first.
        for (Sentient* member : members) delete member;
        delete head;
    }
}

// The two sample heroes trade blows at their attack speed until one falls.
TEST_F(CombatTest, WarriorAndRogueFightToTheEnd) {
    // The golden log depends on the draws from stream 0, so a change in their order or number
    // changes the file from that point on.
    gRandomSystem->seed(0, 1u);
    Player* fighters[2] = {make<Player>("WarriorMale", 1, 100.0f), make<Player>("RogueMale", 1, 140.0f)};
    ServerConnection* connections[2] = {&server_.connect(fighters[0]), &server_.connect(fighters[1])};
    const char* names[2] = {"WarriorMale", "RogueMale"};
    std::ostringstream log;
    float now = 0.0f;
    float nextAttack[2] = {0.0f, 0.0f};
    int32_t tick = 0;
    for (; tick < 20000 && !fighters[0]->isDead() && !fighters[1]->isDead(); ++tick) {
        gGame->update(0.05f);
        now += 0.05f;
        // Death is tested again for each blow, so a hero felled by the first blow of a tick does
        // not strike back in the same tick.
        for (int32_t i = 0; i < 2 && !fighters[0]->isDead() && !fighters[1]->isDead(); ++i) {
            if (now < nextAttack[i]) continue;
            // Attack speed is in milliseconds and is added to the last due time, so the 0.05
            // second ticks cause no lasting drift.
            nextAttack[i] += float(fighters[i]->stats().get(CharacterStat::AttackSpeed)) / 1000.0f;
            Player* target = fighters[1 - i];
            connections[i]->texts().clear();
            const int32_t dealt = gCombatSystem->attack(target, fighters[i], nullptr, false, 1.0f);
            // Stays "miss" if no text about the target arrives; with several, the last one wins.
            std::string kind = "miss";
            const std::string prefix = "dmg " + std::to_string(target->entityNumber()) + " ";
            for (const std::string& text : connections[i]->texts())
                if (text.rfind(prefix, 0) == 0) kind = text.substr(prefix.size());
            log << tick << " " << names[i] << " " << names[1 - i] << " " << kind << " " << dealt << " "
                << target->health() << "\n";
            if (target->isDead()) {
                log << "kill " << names[i] << " " << names[1 - i] << "\n";
                log << "xp " << names[i] << " " << fighters[i]->stats().get(CharacterStat::Xp) << " level "
                    << fighters[i]->stats().get(CharacterStat::Level) << "\n";
            }
        }
    }
    // Tells a real end of the fight from one stopped by the limit of 20000 ticks.
    ASSERT_TRUE(fighters[0]->isDead() || fighters[1]->isDead());
    const std::string golden = fixturePath("server/combat_main_road.log");
    // With the variable set the file is rewritten first, so the comparison then checks the log
    // against itself.
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << log.str();
    EXPECT_EQ(log.str(), readWholeFile(golden));
}

// The same two heroes fight with their class's basic attack (tree 0 skill
// 0) used through the skill's use.
TEST_F(CombatTest, WarriorAndRogueFightWithTheirClassSkills) {
    gRandomSystem->seed(0, 1u);
    Player* fighters[2] = {make<Player>("WarriorMale", 1, 100.0f), make<Player>("RogueMale", 1, 140.0f)};
    ServerConnection* connections[2] = {&server_.connect(fighters[0]), &server_.connect(fighters[1])};
    const char* names[2] = {"WarriorMale", "RogueMale"};
    std::ostringstream log;
    float now = 0.0f;
    float nextAttack[2] = {0.0f, 0.0f};
    int32_t tick = 0;
    for (; tick < 20000 && !fighters[0]->isDead() && !fighters[1]->isDead(); ++tick) {
        gGame->update(0.05f);
        now += 0.05f;
        for (int32_t i = 0; i < 2 && !fighters[0]->isDead() && !fighters[1]->isDead(); ++i) {
            if (now < nextAttack[i]) continue;
            nextAttack[i] += float(fighters[i]->stats().get(CharacterStat::AttackSpeed)) / 1000.0f;
            Player* target = fighters[1 - i];
            // Looked up anew for each swing, and asserted because the next call needs a real
            // skill.
            Skill* attack = fighters[i]->findSkill(0, 0);
            ASSERT_NE(attack, nullptr);
            connections[i]->texts().clear();
            // The damage is taken as the drop in health across the call, so the log shows what the
            // target really lost.
            const int32_t before = target->health();
            Skill::use(attack, target, fighters[i], 0, false);
            std::string kind = "miss";
            std::string used = "none";
            const std::string prefix = "dmg " + std::to_string(target->entityNumber()) + " ";
            for (const std::string& text : connections[i]->texts()) {
                if (text.rfind(prefix, 0) == 0) kind = text.substr(prefix.size());
                // "usedSkill " is ten characters long, so the rest of the line names what was
                // used.
                if (text.rfind("usedSkill ", 0) == 0) used = text.substr(10);
            }
            log << tick << " " << names[i] << " " << names[1 - i] << " " << kind << " " << before - target->health()
                << " " << target->health() << " used " << used << "\n";
            if (target->isDead()) {
                log << "kill " << names[i] << " " << names[1 - i] << "\n";
                log << "xp " << names[i] << " " << fighters[i]->stats().get(CharacterStat::Xp) << " level "
                    << fighters[i]->stats().get(CharacterStat::Level) << "\n";
            }
        }
    }
    ASSERT_TRUE(fighters[0]->isDead() || fighters[1]->isDead());
    const std::string golden = fixturePath("server/combat_skills.log");
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << log.str();
    EXPECT_EQ(log.str(), readWholeFile(golden));
}

// A scenario hero that writes each blow it lands into the log.
class Duelist : public Player {
public:
    // Hangs on the point where the game reports dealt damage, so the log is written at the moment
    // of the blow and not at the start of the swing. foe, seen, log and tick must all be set
    // before the first blow, as they start out null.
    void recordDamageDealt(int32_t dealt) override {
        std::string kind = "miss";
        const std::string prefix = "dmg " + std::to_string(foe->entityNumber()) + " ";
        for (const std::string& text : seen->texts())
            if (text.rfind(prefix, 0) == 0) kind = text.substr(prefix.size());
        // Cleared after reading, so the next blow does not pick up this one's text.
        seen->texts().clear();
        *log << *tick << " " << label << " " << foe->label << " " << kind << " " << dealt << " " << foe->health()
             << "\n";
        if (foe->isDead()) {
            *log << "kill " << label << " " << foe->label << "\n";
            *log << "xp " << label << " " << stats().get(CharacterStat::Xp) << " level "
                 << stats().get(CharacterStat::Level) << "\n";
        }
    }
    const char* label = "";
    Duelist* foe = nullptr;
    ServerConnection* seen = nullptr;
    std::ostringstream* log = nullptr;
    // Points at the test's own loop counter, so a blow landing inside an update is logged with the
    // current tick.
    const int32_t* tick = nullptr;
};

class AttackTimingTest : public CombatTest {
protected:
    // Asks the base for the resources as well, since the heroes need their models for the attack
    // animation and its marker.
    AttackTimingTest() : CombatTest(true) {}
};

// The same two heroes, now swinging through their attack animations: each
// blow lands when the swing reaches its "attackMarker".
TEST_F(AttackTimingTest, WarriorAndRogueStrikeAtTheirAttackMarkers) {
    gRandomSystem->seed(0, 1u);
    Duelist* fighters[2] = {make<Duelist>("WarriorMale", 1, 100.0f), make<Duelist>("RogueMale", 1, 140.0f)};
    std::ostringstream log;
    int32_t tick = 0;
    const char* names[2] = {"WarriorMale", "RogueMale"};
    // Both fighters are made before this loop, because each needs a pointer to the other.
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_NE(fighters[i]->getAnimationByName("attack"), nullptr) << names[i];
        fighters[i]->label = names[i];
        fighters[i]->foe = fighters[1 - i];
        fighters[i]->seen = &server_.connect(fighters[i]);
        fighters[i]->log = &log;
        fighters[i]->tick = &tick;
        // startAttack takes no target, so the one to strike has to be selected beforehand.
        fighters[i]->setSelectedTarget(fighters[1 - i]);
    }
    float now = 0.0f;
    float nextSwing[2] = {0.0f, 0.0f};
    for (; tick < 20000 && !fighters[0]->isDead() && !fighters[1]->isDead(); ++tick) {
        // Starting a swing deals nothing yet; the blows land inside the update below. This loop
        // therefore needs no test for death between the two heroes.
        for (int32_t i = 0; i < 2; ++i) {
            if (now < nextSwing[i]) continue;
            nextSwing[i] += float(fighters[i]->stats().get(CharacterStat::AttackSpeed)) / 1000.0f;
            fighters[i]->startAttack();
        }
        gGame->update(0.05f);
        now += 0.05f;
    }
    ASSERT_TRUE(fighters[0]->isDead() || fighters[1]->isDead());
    const std::string golden = fixturePath("server/combat_attack_timing.log");
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << log.str();
    // The log compared here was written by the fighters themselves through recordDamageDealt, so
    // it also fixes the tick at which each blow landed.
    EXPECT_EQ(log.str(), readWholeFile(golden));
}

}  // namespace
