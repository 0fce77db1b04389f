// The server's covenant on the monster fixture: the lifestone's warnings as
// it falls and recovers, what an attack stirs, the fall of a covenant, the
// answers without a lifestone, and the Game's list of covenants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "gamedata/TreatyTexts.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Diplomacy.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/TestCovenant.h"
#include "server/creatures/Recruit.h"

namespace {

// A covenant that counts how often it fell.
class FallingCovenant : public TestCovenant {
public:
    // Counts the call and releases nothing, so the member records stay in their slots until the
    // scene's destructor deletes them.
    void releaseMembers() override { ++released; }
    int32_t released = 0;
};

// A hall with one listening player and two covenants at index 0 and 1. The server is declared
// before the world, so it is built first and destroyed last, and it outlives the entities that may
// still speak through it. Tests place stones and members, call the covenant directly and then read
// the watcher's texts.
class CovenantScene {
public:
    CovenantScene() {
        // The global must point at this scene's server before the watcher is added and connected.
        gServerSystem = &server_;
        watcher_ = addEntity(new Player(), HallTiles::at(1, 1));
        server_.connect(static_cast<Player*>(watcher_));
        for (int32_t i = 0; i < 2; ++i) {
            auto* covenant = new FallingCovenant();
            covenant->name = i == 0 ? "Ashen" : "Briar";
            gGame->diplomacy().addCovenant(covenant);
            covenants_.push_back(covenant);
        }
    }
    // The body of a destructor runs before the members of the scene are destroyed, so the
    // covenants can still be asked for their slots here. Deleting an empty slot's null does
    // nothing.
    ~CovenantScene() {
        for (FallingCovenant* covenant : covenants_)
            for (Recruit* member : covenant->getMemberSlots()) delete member;
    }

    FallingCovenant& covenant(int32_t i) { return *covenants_[size_t(i)]; }

    // The position is stored and made the origin before the Game learns of the entity, so it is
    // never in the world without a place.
    template <typename T>
    T* addEntity(T* entity, const WorldPosition& where) {
        entity->storePosition(where);
        entity->setOrigin(where);
        gGame->addEntity(entity, 0, false);
        return entity;
    }
    // Gives the covenant a stone at full health; a maximum of 0 is allowed and makes a stone that
    // counts as fraction 0.
    Entity* lifestone(int32_t i, int32_t maxHealth, int32_t column = 7, int32_t row = 4) {
        Entity* stone = addEntity(new Entity(), HallTiles::at(column, row));
        stone->setMaxHealth(maxHealth);
        stone->setHealth(maxHealth);
        covenant(i).setLifestone(stone);
        return stone;
    }
    // A member of the covenant (or of none for -1) standing at the tile.
    Actor* member(int32_t i, int32_t column, int32_t row) {
        auto* actor = new Actor();
        actor->setupFromMonsterEntry(MonsterWorld::type("MonsterFixtureBrute"), 5, false);
        addEntity(actor, HallTiles::at(column, row));
        // Replaces the health that the monster entry and level gave, so the tests work with a
        // round 100.
        actor->setMaxHealth(100);
        actor->setHealth(100);
        // An actor without a covenant gets no record and keeps the covenant index it was set up
        // with.
        if (i < 0) return actor;
        auto* record = new Recruit();
        record->covenantIndex = i;
        record->bind(actor, true);
        actor->setCovenantIndex(i);
        covenant(i).addMemberRecord(record);
        return actor;
    }
    // The lifestone lines the watcher heard since the last call.
    std::vector<std::string> takeWarnings() {
        // Reads the one connection of the scene and then empties it, lines on other matters
        // included, so that two calls never report the same line.
        std::vector<std::string> out;
        for (const std::string& line : server_.connections.front().texts())
            if (line.find("Lifestone") != std::string::npos) out.push_back(line);
        server_.connections.front().texts().clear();
        return out;
    }

private:
    CapturingServer server_;
    MonsterWorld world_;
    Entity* watcher_ = nullptr;
    std::vector<FallingCovenant*> covenants_;
};

// The presence of an entry counts, whatever amount of hate it holds. The cast serves the lookup
// alone.
bool hates(const Actor* actor, const Entity* entity) {
    return const_cast<Actor*>(actor)->hate().findHateEntry(entity) != nullptr;
}

// A falling lifestone warns once per mark and must recover past 0.3 (0.55)
// before that mark warns again; a stone of no maximum counts as fraction 0.
TEST(CovenantTest, TheLifestoneWarnsOncePerMarkUntilItRecovers) {
    struct Step {
        int32_t health;
        const char* warning;  // the key heard, or nullptr
    };
    struct Case {
        int32_t maxHealth;
        std::vector<Step> steps;
    };
    // In the first row 240 of 1000 warns of danger; 280 stays under 0.3, so the next 240 is
    // silent, while 310 passes 0.3 and lets the third 240 warn again. In the same way 600 passes
    // 0.55 and re-arms the milder warning for 490. The last row starts at fraction 0 and hears the
    // graver warning alone.
    const Case cases[] = {
        {1000,
         {{600, nullptr},
          {450, "CovenantsLifestoneIsThreatened"},
          {400, nullptr},
          {240, "CovenantsLifestoneInDanger"},
          {280, nullptr},
          {240, nullptr},
          {310, nullptr},
          {240, "CovenantsLifestoneInDanger"},
          {600, nullptr},
          {490, "CovenantsLifestoneIsThreatened"}}},
        {1000, {{300, "CovenantsLifestoneIsThreatened"}, {200, "CovenantsLifestoneInDanger"}}},
        {0, {{0, "CovenantsLifestoneInDanger"}, {0, nullptr}}},
    };
    for (const Case& c : cases) {
        // A new scene for each row, since the marks already warned of are remembered by the
        // covenant from step to step.
        CovenantScene scene;
        scene.lifestone(0, c.maxHealth);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::to_string(c.maxHealth) + " at " + std::to_string(step.health));
            scene.covenant(0).setLifestoneHealth(step.health);
            // An update of 0 seconds runs the warning check while no time passes for regeneration.
            scene.covenant(0).update(0.0f);
            const std::vector<std::string> heard = scene.takeWarnings();
            if (!step.warning) {
                // The streamed text is evaluated on failure alone, when the list has a line, so
                // front() is never called on an empty one.
                EXPECT_TRUE(heard.empty()) << heard.front();
                continue;
            }
            ASSERT_EQ(heard.size(), 1u);
            // The line names the covenant first and then carries the text key between double
            // dollar signs, for example the name, a space and $$CovenantsLifestoneInDanger$$.
            const std::string text = gGame->diplomacy().getCovenantName(0) + " $$" + step.warning + "$$";
            EXPECT_NE(heard.front().find(text), std::string::npos) << heard.front();
        }
    }
}

// Regeneration per minute, halved below half health and for a stone of no
// maximum, never past the maximum; the glow follows the fraction.
TEST(CovenantTest, TheLifestoneRegeneratesAndGlowsByItsHealth) {
    struct Case {
        int32_t maxHealth, health, after;
    };
    // 120 a minute is 2 a second: 600 becomes 602, 400 lies below half and gains 1, 999 stops at
    // 1000, and a stone without a maximum stays at 0.
    for (const Case& c : {Case{1000, 600, 602}, Case{1000, 400, 401}, Case{1000, 999, 1000}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.health);
        CovenantScene scene;
        Entity* stone = scene.lifestone(0, c.maxHealth);
        scene.covenant(0).setLifestoneRegen(120);
        scene.covenant(0).setLifestoneHealth(c.health);
        scene.covenant(0).update(1.0f);
        EXPECT_EQ(stone->health(), c.after);
        // The glow is taken after regeneration, so 602 of 1000 gives 0.602 and a falloff of 10 +
        // 24.08. At fraction 0 the falloff is 0 and not the base of 10.
        const float f = c.maxHealth > 0 ? float(c.after) / float(c.maxHealth) : 0.0f;
        EXPECT_FLOAT_EQ(stone->lightColor().red, f);
        EXPECT_FLOAT_EQ(stone->lightColor().blue, f);
        EXPECT_FLOAT_EQ(stone->lightFalloff(), f > 0.0f ? 10.0f + 40.0f * f : 0.0f);
        // The statistic adds maximum and health as they stood when the update began: 1600 for the
        // first row, although the stone ends at 602.
        EXPECT_EQ(scene.covenant(0).stats.get(8), c.maxHealth + c.health);  // LifeStone, before regeneration
    }
}

// What an attack on a member stirs, by who strikes and from where.
TEST(CovenantTest, AnAttackStirsHateWarAndTheDecisionTimerByWhoStrikes) {
    struct Case {
        const char* name;
        int32_t attackerCovenant;  // -1: none
        int32_t treatyBefore;
        float victimX;  // world units from the lifestone's x, on its row
        // Passed on to onAttack as its last argument; when true, the distance from home plays no
        // part, as the row at 50 units shows.
        bool ignoreHome;
        // What is expected: a fellow member hates the attacker, both sides get a new treaty stamp,
        // and the decision timer is pending.
        bool hate, war, busy;
    };
    using T = CovenantTreaty::Value;
    // The rows at 199 and 201 units enclose the limit of 200 from the lifestone. A war already
    // running is told from a new one by its stamp, since the treaty reads War in both.
    const Case cases[] = {
        {"no covenant: only hate", -1, T::Peace, 150.0f, true, true, false, false},
        {"a covenant at peace: war, stamped", 1, T::Peace, 150.0f, true, true, true, false},
        {"already at war: the old stamp stays", 1, T::War, 150.0f, true, true, false, false},
        {"a fellow member: nothing", 0, T::Peace, 150.0f, false, false, false, false},
        {"199 units from home wakes the covenant", -1, T::Peace, 199.0f, false, true, false, true},
        {"201 units from home does not", -1, T::Peace, 201.0f, false, true, false, false},
        {"a hurt over time never does", -1, T::Peace, 50.0f, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CovenantScene scene;
        Entity* stone = scene.lifestone(0, 900, 4, 4);
        Actor* victim = scene.member(0, 4, 4);
        // The victim is moved along the stone's row, so its distance from home is exactly victimX.
        victim->storePosition(WorldPosition{0, stone->position().x + c.victimX, stone->position().y, true});
        // Hate is looked for in this second member, not in the victim, because the attack has to
        // stir the whole covenant.
        Actor* friendOfVictim = scene.member(0, 5, 6);
        Actor* attacker = scene.member(c.attackerCovenant, 9, 6);
        const GameClock before = gGame->clock();
        // Both sides start with the same treaty and stamp, so a change on either side shows.
        scene.covenant(0).setTreatyWithTime(1, c.treatyBefore, before);
        scene.covenant(1).setTreatyWithTime(0, c.treatyBefore, before);
        // Five minutes must pass before the attack, or a new stamp would equal the old one.
        gGame->clock().minutes += 5;
        scene.covenant(0).onAttack(victim, attacker, 12, c.ignoreHome);
        EXPECT_EQ(hates(friendOfVictim, attacker), c.hate);
        const bool changed = scene.covenant(0).getTreatyTime(1).minutes != before.minutes;
        EXPECT_EQ(changed, c.war);
        EXPECT_EQ(scene.covenant(1).getTreatyTime(0).minutes != before.minutes, c.war);
        if (c.war) {
            EXPECT_EQ(scene.covenant(0).getTreaty(1), T::War);
            EXPECT_EQ(scene.covenant(1).getTreaty(0), T::War);
        }
        EXPECT_EQ(scene.covenant(0).isDecisionPending(), c.busy);
    }
}

// The blow that takes the lifestone to 0 destroys the covenant, once; while
// it stands, its hurt is hate in every member.
TEST(CovenantTest, TheLifestoneAtZeroDestroysTheCovenantOnce) {
    CovenantScene scene;
    Entity* stone = scene.lifestone(0, 900);
    Actor* guard = scene.member(0, 5, 6);
    Actor* attacker = scene.member(-1, 9, 6);
    // The test sets the stone's health itself; onAttack is told of a blow already taken and
    // compares what is left. With 100 left the 40 of damage becomes 40 hate in the guard.
    stone->setHealth(100);
    scene.covenant(0).onAttack(stone, attacker, 40, false);
    ASSERT_NE(guard->hate().findHateEntry(attacker), nullptr);
    EXPECT_FLOAT_EQ(guard->hate().findHateEntry(attacker)->hate, 40.0f);
    EXPECT_FALSE(scene.covenant(0).destroyed);
    stone->setHealth(0);
    // Influence and the statistic get values other than 0, so that their being wiped by the fall
    // can be seen.
    scene.covenant(0).setInfluenceBuckets({5, 6, 7, 8});
    scene.covenant(0).stats.set(5, 77);  // MaxLifeStone
    scene.covenant(0).onAttack(stone, attacker, 40, false);
    // The second blow on the dead stone must not release the members again, which the count of 1
    // below proves.
    scene.covenant(0).onAttack(stone, attacker, 40, false);
    EXPECT_TRUE(scene.covenant(0).destroyed);
    EXPECT_EQ(scene.covenant(0).released, 1);
    EXPECT_EQ(scene.covenant(0).getInfluence(), 0);
    EXPECT_EQ(scene.covenant(0).stats.get(5), 0);
    EXPECT_FLOAT_EQ(stone->lightFalloff(), 0.0f);
    // A fallen covenant no longer ticks its lifestone.
    scene.covenant(0).setLifestoneRegen(600);
    // 600 a minute would be 10 a second, halved to 5 below half health. A stone still at 10 of 900
    // after one second was not ticked.
    stone->setHealth(10);
    scene.covenant(0).update(1.0f);
    EXPECT_EQ(stone->health(), 10);
}

// Without a bound lifestone the health operations answer 0 and change
// nothing; the stone's stats answer for the stone alone.
TEST(CovenantTest, LifestoneAnswersNeedTheLifestone) {
    CovenantScene scene;
    Covenant& bare = scene.covenant(1);
    // Both setters are dropped without a stone: the getters answer 0, not 500 and 300, and the
    // fraction divides by nothing.
    bare.setLifestoneMaxHealth(500);
    bare.setLifestoneHealth(300);
    EXPECT_EQ(bare.getLifestoneMaxHealth(), 0);
    EXPECT_EQ(bare.getLifestoneHealth(), 0);
    EXPECT_EQ(bare.getLifestoneFraction(), 0.0f);

    Entity* stone = scene.lifestone(0, 900);
    Covenant& own = scene.covenant(0);
    // The arguments are defence, armor and six resistances, of which the first answers for
    // physical and the sixth for magic.
    own.setLifestoneDefences(11, 22, {1, 2, 3, 4, 5, 6});
    Actor* other = scene.member(0, 5, 6);
    struct Case {
        int32_t stat;
        const Entity* entity;
        int32_t value;
    };
    // A stat that the stone does not have, such as its level, answers 0, and so does any entity
    // other than the stone, even a member of the same covenant.
    for (const Case& c :
         {Case{CharacterStat::Defense, stone, 11}, Case{CharacterStat::Armor, stone, 22},
          Case{CharacterStat::ResistancePhysical, stone, 1}, Case{CharacterStat::ResistanceMagic, stone, 6},
          Case{CharacterStat::Level, stone, 0}, Case{CharacterStat::Armor, other, 0}})
        EXPECT_EQ(own.getLifestoneStat(c.stat, c.entity), c.value) << c.stat;
    EXPECT_EQ(stone->getStat(CharacterStat::Armor), 22);
    // The stone stood at 900, so lowering its maximum to 400 pulls the health down with it.
    own.setLifestoneMaxHealth(400);
    EXPECT_EQ(stone->health(), 400);
    EXPECT_EQ(stone->covenantIndex(), 0);
    EXPECT_EQ(own.townPosition.x, stone->position().x);
}

// Relation levels and the counts over the Game's covenants.
TEST(CovenantTest, RelationLevelsAndRaidsFollowTheTreaties) {
    CovenantScene scene;
    auto* third = new TestCovenant();
    gGame->diplomacy().addCovenant(third);
    Actor* mine = scene.member(0, 4, 4);
    Actor* theirs = scene.member(1, 5, 4);
    Actor* nobody = scene.member(-1, 6, 4);
    Covenant& own = scene.covenant(0);
    using T = CovenantTreaty::Value;
    struct Case {
        const Entity* entity;
        int32_t treaty;
        int32_t level;
    };
    // The levels are 4 for an own member, 0 for a member of a covenant at war or raid, and 2 for
    // the rest: no entity, an ally, or an actor without a covenant.
    for (const Case& c : {Case{mine, T::War, 4}, Case{nullptr, T::War, 2}, Case{theirs, T::War, 0},
                          Case{theirs, T::Raid, 0}, Case{theirs, T::Alliance, 2}, Case{nobody, T::War, 2}}) {
        own.setTreaty(1, c.treaty);
        EXPECT_EQ(Covenant::entityRelationLevel(c.entity, &own), c.level) << c.treaty;
    }
    own.setTreaty(1, T::War);
    own.setTreaty(2, T::War);
    EXPECT_EQ(own.countWars(-1), 2);
    // The argument names a covenant to leave out; -1 leaves out none. Of the wars with 1 and 2,
    // leaving out 2 keeps one.
    EXPECT_EQ(own.countWars(2), 1);
    third->destroyed = true;
    EXPECT_EQ(own.countWars(-1), 1);
    // War alone is no raid: a raid needs the target and the treaty Raid together, which the next
    // lines supply.
    EXPECT_FALSE(own.isRaiding());
    own.raidTarget = 1;
    own.setTreaty(1, T::Raid);
    EXPECT_TRUE(own.isRaiding());
    // The attack is counted although covenant 1 has not yet set its own treaty, so the count looks
    // at the raider's side.
    EXPECT_EQ(scene.covenant(1).countAttackers(-1), 1);
    scene.covenant(1).setTreaty(0, T::Raid);
    EXPECT_TRUE(scene.covenant(1).isUnderAttack());
    // Leaving out covenant 0, the one raider, nobody is left who attacks.
    EXPECT_FALSE(scene.covenant(1).isUnderAttack(0));
}

// The list holds 32 covenants and refuses a 33rd; a treaty is set on both
// sides with the clock, and a raid's target makes war a raid.
TEST(CovenantTest, TheGameKeepsThirtyTwoCovenantsAndStampsTreatiesOnBothSides) {
    CovenantScene scene;
    Diplomacy& list = gGame->diplomacy();
    while (list.getCovenantCount() < Covenant::kMaxCovenants) ASSERT_TRUE(list.addCovenant(new TestCovenant()));
    // On the stack, which works because the full list refuses it and so keeps no pointer to it.
    TestCovenant extra;
    EXPECT_FALSE(list.addCovenant(&extra));
    EXPECT_EQ(list.getCovenantCount(), 32);
    EXPECT_EQ(list.getCovenant(31)->index, 31);
    EXPECT_EQ(list.getCovenantName(0), formatCovenantName(&scene.covenant(0)));
    EXPECT_EQ(list.getCovenantName(32), "");

    // A clock at hour 3 makes the stamp on the second covenant recognisable.
    gGame->clock().hours = 3;
    list.setTreaty(0, 1, CovenantTreaty::War, false);
    EXPECT_EQ(scene.covenant(0).getTreaty(1), CovenantTreaty::War);
    EXPECT_EQ(scene.covenant(1).getTreaty(0), CovenantTreaty::War);
    EXPECT_EQ(scene.covenant(1).getTreatyTime(0).hours, 3);
    // Covenant 1 now has 0 as its raid target, so the war set next is written as Raid, and
    // covenant 0 sees the same.
    scene.covenant(1).raidTarget = 0;
    list.setTreaty(1, 0, CovenantTreaty::War, false);
    EXPECT_EQ(scene.covenant(0).getTreaty(1), CovenantTreaty::Raid);
    // Three calls that must change nothing: a covenant with itself, an index outside the list, and
    // a destroyed partner. The Raid from before has to survive them.
    list.setTreaty(0, 0, CovenantTreaty::Peace, false);
    list.setTreaty(0, 40, CovenantTreaty::Peace, false);
    scene.covenant(1).destroyed = true;
    list.setTreaty(0, 1, CovenantTreaty::Peace, false);
    EXPECT_EQ(scene.covenant(0).getTreaty(1), CovenantTreaty::Raid);
    EXPECT_TRUE(scene.takeWarnings().empty());
}

}  // namespace
