// The hero on the server, on the monster fixture's hall: its time played,
// its moves, the current action and the reach of using objects, the
// automatic attack, friend and foe, armour preference, the Ego challenge,
// the screen shake of hard blows, and a departing hero's marks on the
// monsters that fought it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"

namespace {

// Plays the hero on a small hall with a connected client whose received texts can be read back.
// The fixture's hero stands at tile 5, 4 with a radius of 16, and helpers place objects and
// monsters at distances counted in grid cells from its edge. The tests then drive it through
// setAction, setPosition, update or onDamaged and look at its state, at the counters of the used
// object or at the texts. Most loops run several cases on the same hero, so they reset what the
// case before has changed.
constexpr float kTick = 0.05f;

// An object that counts how it is used.
class CountingObject : public Entity {
public:
    // Counts and then passes on to Entity, whose startUse and stopUse apply and end the object's
    // use effect. The use method counts only.
    void startUse(Entity* user) override {
        ++starts;
        Entity::startUse(user);
    }
    void use(Entity* user) override {
        ++uses;
        (void)user;
    }
    void stopUse(Entity* user) override {
        ++stops;
        Entity::stopUse(user);
    }
    int32_t starts = 0;
    int32_t uses = 0;
    int32_t stops = 0;
};

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() {
        // The world is a member declared before the hero, so it is fully built when this body
        // runs.
        hero_ = addClassedHero("Warrior", HallTiles::at(5, 4));
        hero_->setRadius(16.0f);
        // Points at the server's own connection, which the fixture does not free.
        connection_ = &world_.server().connect(hero_);
    }

    CountingObject* object(const WorldPosition& where) {
        auto* thing = new CountingObject();
        thing->storePosition(where);
        thing->setRadius(8.0f);
        // From here the object belongs to the game, which the tests ask to delete it when needed.
        gGame->addEntity(thing, 0, false);
        return thing;
    }
    Actor* monster(const char* typeName, const WorldPosition& where) {
        auto* actor = new Actor();
        actor->storePosition(where);
        actor->setOrigin(where);
        // Radius and health are set after the database entry has been applied, so the tests work
        // with 16 and 100 whatever the entry says.
        actor->setupFromMonsterEntry(MonsterWorld::type(typeName), 5, false);
        actor->setRadius(16.0f);
        actor->setMaxHealth(100);
        actor->setHealth(100);
        gGame->addEntity(actor, 0, false);
        return actor;
    }
    // A spot on the hero's row, its edge the given number of grid cells
    // from the hero's edge (both radii 16 and the object's 8 taken off).
    WorldPosition gridCellsAway(float cells, float otherRadius) const {
        WorldPosition where = hero_->position();
        where.x += hero_->radius() + otherRadius + cells * gGameData->gridWidth;
        return where;
    }
    // Searching backwards from position 0 can match only at the very start, so a text with the
    // prefix further on does not count.
    std::vector<std::string> textsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& t : connection_->texts())
            if (t.rfind(prefix, 0) == 0) out.push_back(t);
        return out;
    }

    MonsterWorld world_;
    Player* hero_ = nullptr;
    ServerConnection* connection_ = nullptr;
};

TEST_F(PlayerTest, TimePlayedRollsOverIntoDays) {
    struct Case {
        int32_t startMs;
        float seconds;
        int32_t ms;
        int32_t days;
    };
    // The day rolls over only above 86400000 ms, not at it: 86399950 + 50 stays as it is, 86400000
    // + 1 becomes day 1 with 1 ms, and 86399990 + 50 becomes day 1 with 40 ms, so the surplus is
    // kept.
    for (const Case& c : {Case{0, kTick, 50, 0}, Case{86399950, kTick, 86400000, 0}, Case{86400000, 0.001f, 1, 1},
                          Case{86399990, kTick, 40, 1}}) {
        hero_->funStats().set(CharacterFunStat::TimePlayedMilliSeconds, c.startMs);
        hero_->funStats().set(CharacterFunStat::TimePlayedDays, 0);
        hero_->update(c.seconds);
        EXPECT_EQ(hero_->funStats().get(CharacterFunStat::TimePlayedMilliSeconds), c.ms) << c.startMs;
        EXPECT_EQ(hero_->funStats().get(CharacterFunStat::TimePlayedDays), c.days) << c.startMs;
    }
}

TEST_F(PlayerTest, ATinyMoveDoesNothingAndLeavingTownUnarmedWarnsOncePerStep) {
    Actor* foe = monster("MonsterFixtureBrute", HallTiles::at(8, 4));
    const WorldPosition start = hero_->position();
    hero_->setAutoTargetDirectly(foe);
    WorldPosition nudge = start;
    // A move of 0.005 is ignored as a whole: the position stays exactly the same and the automatic
    // target is not dropped, as it is by a real move.
    nudge.x += 0.005f;
    hero_->setPosition(nudge);
    EXPECT_EQ(hero_->position().x, start.x);
    EXPECT_EQ(hero_->autoTarget(), foe);

    const std::string warning = "msg 4 \"$$NoWeaponEquipped$$\" 1";
    hero_->setPosition(HallTiles::at(5, 5, 1));
    EXPECT_EQ(hero_->position().level, 1);
    EXPECT_EQ(hero_->autoTarget(), nullptr);
    // A second move on the level outside the town must not warn again, so the list below holds one
    // text.
    hero_->setPosition(HallTiles::at(6, 5, 1));
    EXPECT_EQ(textsStartingWith("msg 4"), std::vector<std::string>{warning});
}

TEST_F(PlayerTest, LeavingAStartedUseStopsItExactlyOnce) {
    CountingObject* shrine = object(gridCellsAway(1.0f, 8.0f));
    hero_->setAction(PlayerActionCode::StartUse, shrine->entityNumber());
    // Asking again for the use already under way starts nothing new, so the count stays at 1.
    hero_->setAction(PlayerActionCode::StartUse, shrine->entityNumber());
    EXPECT_EQ(shrine->starts, 1);
    EXPECT_EQ(shrine->stops, 0);
    // Attacking ends the use. The two changes after it find no started use, so the stop count
    // stays at 1.
    hero_->setAction(PlayerActionCode::Attack, shrine->entityNumber());
    hero_->setAction(4, shrine->entityNumber());
    hero_->setAction(PlayerActionCode::None, -1);
    EXPECT_EQ(shrine->stops, 1);

    // A skill used while starting to use an object ends the use first.
    hero_->setAction(PlayerActionCode::StartUseOther, shrine->entityNumber());
    hero_->requestUseSkill(hero_->position(), 0, 0, nullptr);
    EXPECT_EQ(shrine->stops, 2);
}

TEST_F(PlayerTest, UsingReachesOnlyObjectsOfTheHerosLevelWithinTwoGridCells) {
    struct Case {
        const char* name;
        int32_t code;
        float cells;
        int32_t level;
        bool attached;
        // Where a placed object's origin lies, in cells like `cells`; the
        // reach is measured to it, as the client measures it.
        float originCells = -1.0f;
    };
    // The limit is two grid cells: 1.5 is within reach and 2.5 is not. In the last two cases the
    // origin decides against the place: an object 3.5 cells away is usable with its origin at 1.5,
    // and one at 1.5 is not with its origin at 2.5.
    const Case cases[] = {
        {"start use within reach", PlayerActionCode::StartUse, 1.5f, 0, true},
        {"use at once within reach", PlayerActionCode::UseAtOnceOther, 1.5f, 0, true},
        {"start use out of reach", PlayerActionCode::StartUseOther, 2.5f, 0, false},
        {"use at once out of reach", PlayerActionCode::UseAtOnce, 2.5f, 0, false},
        {"use on another level", PlayerActionCode::UseAtOnce, 1.0f, 1, false},
        {"attack out of reach keeps its target", PlayerActionCode::Attack, 2.5f, 0, true},
        {"a large object's origin within reach", PlayerActionCode::StartUse, 3.5f, 0, true, 1.5f},
        {"a large object's origin out of reach", PlayerActionCode::StartUse, 1.5f, 0, false, 2.5f},
    };
    for (const Case& c : cases) {
        WorldPosition where = gridCellsAway(c.cells, 8.0f);
        where.level = c.level;
        CountingObject* thing = object(where);
        // A negative value leaves the origin as the object got it on being added.
        if (c.originCells >= 0.0f) {
            WorldPosition origin = gridCellsAway(c.originCells, 8.0f);
            origin.level = c.level;
            thing->storeOrigin(origin);
        }
        hero_->setAction(c.code, thing->entityNumber());
        // The action code is taken over even when the object is out of reach; only the object
        // itself is then left out.
        EXPECT_EQ(hero_->actionCode(), c.code) << c.name;
        EXPECT_EQ(hero_->actionEntity() == thing, c.attached) << c.name;
        EXPECT_EQ(hero_->selectedTarget() == thing, c.attached) << c.name;
        const bool used = thing->starts + thing->uses > 0;
        // Attacking takes the object as its target without using it.
        EXPECT_EQ(used, c.attached && c.code != PlayerActionCode::Attack) << c.name;
        // Lets go of this case's object, so that the next one begins without a use under way.
        hero_->setAction(PlayerActionCode::None, -1);
    }
}

TEST_F(PlayerTest, TheAutomaticTargetIsAttackedOnlyWithinReachOnceTheTimerRanOut) {
    gGameData->autoAttack = true;
    Actor* foe = monster("MonsterFixtureBrute", gridCellsAway(2.5f, 16.0f));
    // Attacks without naming an entity, so the automatic target becomes the current one.
    hero_->setAction(PlayerActionCode::Attack, -1);
    hero_->setAutoTargetDirectly(foe);
    ASSERT_EQ(hero_->getCurrentTarget(), foe);
    hero_->update(kTick);
    EXPECT_FALSE(hero_->actionTimer().running) << "out of reach";

    foe->storePosition(gridCellsAway(1.5f, 16.0f));
    // The foe is now within reach, so only the running timer can hold back the swing. One tick of
    // 0.05 takes at most that much from 1.0, which leaves 0.95.
    hero_->actionTimer().running = true;
    hero_->actionTimer().remaining = 1.0f;
    hero_->update(kTick);
    EXPECT_GT(hero_->actionTimer().remaining, 0.9f) << "the timer still runs: no new swing";

    hero_->actionTimer().remaining = 0.0f;
    hero_->update(kTick);
    // The attack speed is in milliseconds. A speed of 2000 would allow a timer between 1.9 and 2.1
    // seconds, as the length may vary by up to 5 percent.
    const float expected = float(hero_->getStat(CharacterStat::AttackSpeed)) / 1000.0f;
    EXPECT_TRUE(hero_->actionTimer().running);
    EXPECT_GE(hero_->actionTimer().length, expected * 0.95f);
    EXPECT_LT(hero_->actionTimer().length, expected * 1.05f);
    // The new swing has its full length before it, so the tick that started it takes nothing off.
    EXPECT_EQ(hero_->actionTimer().remaining, hero_->actionTimer().length);
}

TEST_F(PlayerTest, AnAttackerDoesNotTakeOverANearLivingAutomaticTarget) {
    gGameData->autoTarget = true;
    WorldPosition close = hero_->position();
    // Measured from centre to centre, unlike gridCellsAway, which adds both radii.
    close.x += 1.5f * gGameData->gridWidth;
    Actor* near = monster("MonsterFixtureBrute", close);
    Actor* other = monster("MonsterFixtureBrute", HallTiles::at(9, 5));
    hero_->setAutoTarget(near);
    ASSERT_EQ(hero_->autoTarget(), near);
    hero_->onAttackedBy(other);
    EXPECT_EQ(hero_->autoTarget(), near);
    // With the target dead, the next attacker takes its place.
    near->setHealth(0);
    hero_->onAttackedBy(other);
    EXPECT_EQ(hero_->autoTarget(), other);
}

TEST_F(PlayerTest, AnotherHeroIsAnEnemyOnlyWithoutSharedExperienceAndAlwaysAnAlly) {
    struct Case {
        bool share;
        bool alive;
        bool enemy;
    };
    // Sharing experience or being dead each ends the enmity, while being an ally holds in all
    // three cases and hostility in none.
    for (const Case& c : {Case{false, true, true}, Case{true, true, false}, Case{false, false, false}}) {
        Player* other = addClassedHero("Warrior", HallTiles::at(6, 4));
        gGameData->shouldShareXP = c.share;
        if (!c.alive) other->setHealth(0);
        EXPECT_EQ(hero_->isEnemy(other), c.enemy) << c.share << " " << c.alive;
        EXPECT_TRUE(hero_->isAlly(other)) << c.share << " " << c.alive;
        EXPECT_FALSE(hero_->isHostileTo(other)) << c.share << " " << c.alive;
        gGame->deleteEntity(other, true);
    }
}

TEST_F(PlayerTest, EgoHalvesOnlyExperienceFromLowerLevels) {
    struct Case {
        bool ego;
        int32_t levelOffset;
        bool halved;
    };
    for (const Case& c : {Case{true, -1, true}, Case{true, 0, false}, Case{true, 1, false}, Case{false, -1, false}}) {
        // Two equal heroes for each case: the plain one shows what the award would be without the
        // challenge. They are made anew so that experience from one case does not carry into the
        // next.
        Player* challenged = addClassedHero("Warrior", HallTiles::at(9, 9));
        Player* plain = addClassedHero("Warrior", HallTiles::at(9, 10));
        for (Player* p : {challenged, plain}) p->stats().set(CharacterStat::Level, 5);
        challenged->setFlag(PlayerFlag::Ego, c.ego);
        // Twice the amount halved is the amount.
        const int32_t got = challenged->awardExperience(5 + c.levelOffset, 0, 2.0f);
        const int32_t expected = plain->awardExperience(5 + c.levelOffset, 0, c.halved ? 1.0f : 2.0f);
        // With an award of 0 or 1, halving could vanish in the rounding and the comparison would
        // prove nothing.
        ASSERT_GT(expected, 1);
        EXPECT_EQ(got, expected) << c.ego << " " << c.levelOffset;
        gGame->deleteEntity(challenged, true);
        gGame->deleteEntity(plain, true);
    }
}

TEST_F(PlayerTest, OnlySpecialHitsOrWholeHealthBlowsShakeTheScreen) {
    struct Case {
        const char* name;
        int32_t amount;
        float percent;
        bool critical;
        bool overTime;
        bool shakes;
    };
    // An ordinary blow has to take the whole health: 99 of 100 is not enough, even when the
    // configured percent is tiny. A critical blow shakes with only 5 points, but not when it is
    // damage over time.
    const Case cases[] = {
        {"99 of 100", 99, 0.5f, false, false, false},
        {"99 of 100, a small percent", 99, 0.01f, false, false, false},
        {"a critical blow", 5, 0.5f, true, false, true},
        {"the whole health", 100, 1.0f, false, false, true},
        {"a critical tick over time", 5, 0.5f, true, true, false},
    };
    gGameData->specialHitScreenShakeStrength = 2.0f;
    // The text has one decimal, so 0.25 is sent as 0.2.
    gGameData->specialHitScreenShakeTime = 0.25f;
    hero_->setMaxHealth(100);
    for (const Case& c : cases) {
        // Refilled for each case, as the blow before has taken health, and the texts are cleared
        // so that an earlier shake is not counted again.
        hero_->setHealth(100);
        connection_->texts().clear();
        gGameData->specialHitDamagePercent = c.percent;
        hero_->onDamaged(c.amount, nullptr, c.overTime, false, c.critical, false, false, false);
        const std::vector<std::string> shakes = textsStartingWith("shake");
        EXPECT_EQ(shakes, c.shakes ? std::vector<std::string>{"shake 2.0 0.2"} : std::vector<std::string>{}) << c.name;
    }
}

// The heaviest kind the hero can wear is preferred together with the next lighter one. Learning
// mail therefore moves the rogue from leather and cloth to mail and leather, and cloth drops out.
// A weapon is judged by whether the class may use it: the dagger yes, the sword no.
TEST_F(PlayerTest, ArmourPreferenceFollowsTheHeaviestArmourWorn) {
    struct Case {
        const char* className;
        bool learnsMail;
        int32_t item;
        bool preferred;
    };
    using R = ItemRequirement::Value;
    // The rogue wears cloth, leather and capes; with mail learnt it wears
    // mail and leather but not plate. The warrior wears everything.
    const Case cases[] = {
        {"Rogue", true, R::ArmorMail, true},        {"Rogue", true, R::ArmorLeather, true},
        {"Rogue", true, R::ArmorCloth, false},      {"Rogue", true, R::Cape, false},
        {"Rogue", true, R::ArmorPlate, false},      {"Rogue", true, R::WeaponDagger, true},
        {"Rogue", true, R::WeaponSword, false},     {"Rogue", false, R::ArmorLeather, true},
        {"Rogue", false, R::ArmorCloth, true},      {"Rogue", false, R::ArmorMail, false},
        {"Warrior", false, R::ArmorPlate, true},    {"Warrior", false, R::ArmorMail, true},
        {"Warrior", false, R::ArmorLeather, false}, {"Warrior", false, R::Cape, false},
    };
    for (const Case& c : cases) {
        Player* wearer = addClassedHero(c.className, HallTiles::at(9, 9));
        // Mail is learnt through the hero's extra requirements, while its class stays as it is.
        if (c.learnsMail) wearer->extraItemRequirements().push_back(R::ArmorMail);
        Item item;
        item.basicType = c.item;
        EXPECT_EQ(wearer->isPreferredArmorClass(&item), c.preferred)
            << c.className << " " << c.learnsMail << " " << c.item;
        EXPECT_FALSE(wearer->isPreferredArmorClass(nullptr));
        gGame->deleteEntity(wearer, true);
    }
}

TEST_F(PlayerTest, ADepartingHeroLeavesTheMonstersOpponentListsAndItsUsesEnd) {
    // The object's use effect ends when the hero stops using it.
    DatabaseEntry shrineEntry("FixtureShrine", true);
    shrineEntry.setValue("UseStatusEffect", "EnhancementFixtureFury");
    CountingObject* shrine = object(gridCellsAway(1.0f, 8.0f));
    shrine->setEntry(&shrineEntry);
    shrine->loadFromDatabase(&shrineEntry);
    const DatabaseEntry* fury = gDatabase->findEntry("EnhancementFixtureFury");
    // An effect that has ended may still be in the list, so it counts only while it is valid.
    const auto hasFury = [&] {
        const auto& effects = hero_->statusEffects();
        return std::any_of(effects.begin(), effects.end(),
                           [&](const StatusEffect* e) { return e->getEntry() == fury && e->isValid(); });
    };
    hero_->setAction(PlayerActionCode::StartUse, shrine->entityNumber());
    ASSERT_TRUE(hasFury());
    hero_->setAction(PlayerActionCode::None, -1);
    EXPECT_FALSE(hasFury());

    // Removing the object releases the hero that uses it.
    hero_->setAction(PlayerActionCode::StartUse, shrine->entityNumber());
    // The hero has to be using the shrine at the moment of its removal; otherwise the effect's end
    // would show nothing about the release.
    ASSERT_TRUE(hero_->usesObject(shrine));
    ASSERT_TRUE(hasFury());
    gGame->deleteEntity(shrine, true);
    EXPECT_FALSE(hasFury());

    // The hero attacks; the monster counts it among its opponents until
    // the hero leaves the game.
    Actor* foe = monster("MonsterFixtureBrute", gridCellsAway(1.0f, 16.0f));
    hero_->setAction(PlayerActionCode::Attack, foe->entityNumber());
    ASSERT_EQ(foe->combatOpponents().size(), 1u);
    EXPECT_EQ(foe->combatOpponents()[0].get(), hero_);
    gGame->deleteEntity(hero_, true);
    // The fixture's pointer is cleared, since the hero it named is gone.
    hero_ = nullptr;
    // The entry keeps its place in the monster's list, but its reference now gives null, and being
    // in combat has to be judged without it.
    EXPECT_EQ(foe->combatOpponents()[0].get(), nullptr);
    EXPECT_FALSE(foe->isInCombat(false, false, false, 0.0f, false));
    // Lets the monster think for five ticks with the empty entry still in its list.
    for (int32_t i = 0; i < 5; ++i) gGame->update(kTick);
}

}  // namespace
