// An actor's hate list on the monster fixture: a table of the targeting
// rules' edge cases and of the hate that signals and blows bring, then a
// target walled off in the sealed cell losing the role to one that can be
// reached.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"
#include "worldgen/PathFinder.h"
#include "worldgen/World.h"

namespace {

// Checks which entries come into an actor's hate list, how much hate each holds, and which one
// chooseTarget makes the target. HateScene builds the monster world and puts actors and heroes on
// hall tiles. The table's cases and the separate tests then bring hate in directly or through
// sight, damage, heals, signals and blows, and read it back from the list. An entry has a second
// side, the enemy's combatOpponents, which several tests check along with the list. No test here
// calls gGame->update: the timers of choosing move only by the kTick handed to chooseTarget, so a
// test that waits must call it again and again.
constexpr float kTick = 0.05f;

// Holds the world for one case. The world lives exactly as long as the scene, so pointers returned
// by monster and hero must not be used after it.
class HateScene {
public:
    // Position and origin are stored before the type is set up and the actor joins the game.
    // Radius, collision mask and health are set after the setup, so these fixed values replace
    // whatever the type's entry gave: every monster here has radius 16 and 100 health, whatever
    // its type.
    Actor* monster(const char* typeName, int32_t column, int32_t row) {
        auto* actor = new Actor();
        actor->storePosition(HallTiles::at(column, row));
        actor->setOrigin(HallTiles::at(column, row));
        actor->setupFromMonsterEntry(MonsterWorld::type(typeName), 5, false);
        actor->setRadius(16.0f);
        actor->setCollisionMask(CollisionMask::Normal);
        actor->setMaxHealth(100);
        actor->setHealth(100);
        gGame->addEntity(actor, 0, false);
        return actor;
    }
    Player* hero(int32_t column, int32_t row) { return addClassedHero("Warrior", HallTiles::at(column, row)); }
    // Gives -99 when there is no entry, a value that none of the expected results uses. A missing
    // entry is thus told apart from a listed enemy at hate 0 and from a hidden one at -1.
    static float hateOf(Actor* actor, const Entity* entity) {
        const HateEntry* entry = actor->hate().findHateEntry(entity);
        return entry ? entry->hate : -99.0f;
    }

private:
    MonsterWorld world_;
};

// One row of the table. The lambda returns nothing, as gtest's ASSERT macros require; a failed
// ASSERT leaves only that lambda, and the rows after it still run.
struct HateCase {
    const char* name;
    std::function<void(HateScene&)> run;
};

const HateCase kCases[] = {
    {"equal hate: the nearer reachable one wins, the target keeps its place against a farther one",
     [](HateScene& s) {
         Actor* a = s.monster("MonsterFixtureHater", 4, 4);
         Player* far = s.hero(8, 4);
         Player* near = s.hero(6, 4);
         a->hate().addHate(10.0f, HateKind::Plain, far);
         a->hate().addHate(10.0f, HateKind::Plain, near);
         // Both hold hate 10, so distance decides: near stands two tiles off and far four. The
         // second call shows that choosing again with nothing changed does not swap the target.
         EXPECT_EQ(a->hate().chooseTarget(kTick), near);
         EXPECT_EQ(a->hate().chooseTarget(kTick), near);
         // Ties go by distance, not by holding the role: the other, now
         // nearer, takes it.
         far->storePosition(HallTiles::at(5, 4));
         EXPECT_EQ(a->hate().chooseTarget(kTick), far);
         // Hate is weighed before distance: 10.5 against 10 wins the role back, though near is two
         // tiles off and far now only one.
         a->hate().addHate(0.5f, HateKind::Plain, near);
         EXPECT_EQ(a->hate().chooseTarget(kTick), near);
     }},
    {"a target that hides gets hate -1 and yields to any reachable entry of hate 0 or more",
     [](HateScene& s) {
         Actor* a = s.monster("MonsterFixtureHater", 4, 4);
         Player* loud = s.hero(5, 4);
         Player* quiet = s.hero(6, 4);
         a->hate().addHate(30.0f, HateKind::Plain, loud);
         // Listing without an amount makes an entry of hate 0, the lowest value that still beats
         // the -1 of a hidden enemy.
         a->hate().addToHateList(quiet);
         ASSERT_EQ(a->hate().chooseTarget(kTick), loud);
         // The flag is added to those already set and later masked out alone, so the hero's other
         // flags stay as they were.
         loud->setFlags(loud->flags() | EntityFlag::Hidden);
         EXPECT_EQ(a->hate().chooseTarget(kTick), quiet);
         EXPECT_EQ(HateScene::hateOf(a, loud), -1.0f);
         EXPECT_EQ(HateScene::hateOf(a, quiet), 0.0f);
         // Seen again it starts from nothing, and at equal hate the nearer
         // one takes the role back.
         loud->setFlags(loud->flags() & ~EntityFlag::Hidden);
         // The 30 from before is lost for good. Both entries now stand at 0, and loud wins only
         // because it is one tile away and quiet two.
         EXPECT_EQ(a->hate().chooseTarget(kTick), loud);
         EXPECT_EQ(HateScene::hateOf(a, loud), 0.0f);
     }},
    {"an ambusher gains hate from damage, not from sight or hearing",
     [](HateScene& s) {
         Actor* a = s.monster("MonsterFixtureHater", 4, 4);
         Actor* seen = s.monster("MonsterFixtureBrute", 5, 4);
         Player* striker = s.hero(4, 5);
         // Both switches are needed for the ambush. Further down only the second is turned off,
         // and noticing works again although the actor is still stealthed.
         a->hate().setStealthed(true);
         a->hate().setIgnoresEnemiesWhileStealthed(true);
         a->noticeEnemy(seen);
         a->noticeThreat(seen);
         // Even hate added directly is refused if its kind is Plain, and no empty entry is left
         // behind. The damage below still gets through, at one hate for each of its 7 points.
         a->hate().addHate(5.0f, HateKind::Plain, seen);
         EXPECT_EQ(a->hate().findHateEntry(seen), nullptr);
         a->takeDamage(7, striker, false, false, false, false, false, false);
         EXPECT_EQ(HateScene::hateOf(a, striker), 7.0f);
         a->hate().setIgnoresEnemiesWhileStealthed(false);
         a->noticeEnemy(seen);
         EXPECT_NE(a->hate().findHateEntry(seen), nullptr);
     }},
    {"a heal of 50 on its enemy gives the healer 50 hate (HealHateMult 0.5, HealingHateMult 2)",
     [](HateScene& s) {
         Actor* a = s.monster("MonsterFixtureHater", 4, 4);
         Player* wounded = s.hero(5, 4);
         Player* healer = s.hero(9, 9);
         a->hate().addToHateList(wounded);
         // Taking 60 off leaves room for the whole heal of 50, so none of it is lost at the health
         // limit and the hate is exactly 50 x 0.5 x 2 = 50. The healer was on no list before; the
         // heal itself makes the entry.
         wounded->setHealth(wounded->maxHealth() - 60);
         ASSERT_GE(wounded->maxHealth() - 60, 1);
         EXPECT_EQ(wounded->heal(50, healer, true), 50);
         EXPECT_EQ(HateScene::hateOf(a, healer), 50.0f);
         // A heal of someone it does not fight means nothing to it.
         Player* stranger = s.hero(9, 10);
         stranger->setHealth(stranger->maxHealth() - 60);
         // Makes the link from one side only: the stranger counts the actor as an opponent, but
         // the actor's list has no entry for the stranger. It is the list that decides, so the
         // healer's hate stays at 50.
         stranger->addCombatOpponent(a);
         stranger->heal(50, healer, true);
         EXPECT_EQ(HateScene::hateOf(a, healer), 50.0f);
     }},
    {"a follower of a player with follower attacks off leaves alone what its party does not fight",
     [](HateScene& s) {
         Player* leader = s.hero(4, 4);
         Actor* pet = s.monster("MonsterFixtureHater", 5, 4);
         Actor* wild = s.monster("MonsterFixtureBrute", 9, 4);
         Sentient::attachFollower(-1, pet, leader);
         leader->setFollowersAttackAll(false);
         // With the switch off, a monster that neither side is fighting is no enemy at all, so the
         // pet's noticing of it makes no entry.
         EXPECT_FALSE(pet->isEnemy(wild));
         pet->noticeEnemy(wild);
         EXPECT_EQ(pet->hate().findHateEntry(wild), nullptr);
         EXPECT_FALSE(pet->isEnemy(leader));
         // Once the monster fights the party, or the party fights it, it is fair game.
         wild->hate().addToHateList(leader);
         EXPECT_TRUE(pet->isEnemy(wild));
         // The answer follows the present state and is not remembered: once the wild monster's
         // list is empty, the pet has no enemy again.
         wild->hate().clearHateList();
         EXPECT_FALSE(pet->isEnemy(wild));
         leader->setSelectedTarget(wild);
         EXPECT_TRUE(pet->isEnemy(wild));
         leader->setSelectedTarget(nullptr);
         // The selection is gone and the wild monster's list is empty, so only the switch itself
         // can make the next answer true.
         leader->setFollowersAttackAll(true);
         EXPECT_TRUE(pet->isEnemy(wild));
     }},
    {"a dead actor is hostile to every enemy, listed or not; a living one only to its list",
     [](HateScene& s) {
         Actor* a = s.monster("MonsterFixtureHater", 4, 4);
         Player* listed = s.hero(5, 4);
         Player* other = s.hero(6, 4);
         a->hate().addToHateList(listed);
         EXPECT_TRUE(a->isHostileTo(listed));
         EXPECT_FALSE(a->isHostileTo(other));
         // Health 0 alone changes the answer; the actor stays in the game and its list still holds
         // only the one hero. Even then it is never hostile to itself.
         a->setHealth(0);
         EXPECT_TRUE(a->isHostileTo(listed));
         EXPECT_TRUE(a->isHostileTo(other));
         EXPECT_FALSE(a->isHostileTo(a));
     }},
    {"the signal its type waits for turns it on the sender: one hate, a guard's share, none while it ambushes",
     [](HateScene& s) {
         Actor* a = s.monster("MonsterFixtureHater", 4, 4);
         Player* ringer = s.hero(9, 4);
         Actor* guard = s.monster("MonsterFixtureBrute", 9, 9);
         guard->setCovenantGuard(true);
         // Scales the hate that goes to a covenant guard: its signal brings 1 x 3 = 3, while the
         // ringer, who is no guard, brings 1 each time.
         gGameData->guardHateMult = 3.0f;
         a->monsterType()->triggerName = "HallBell";
         // A trigger's signal goes to every entity of the game.
         gGame->quests().fireTrigger(ringer, nullptr, "hallbell");
         // Signal names match whatever their case, so "hallbell" answers "HallBell". Each further
         // match adds one more to the same entry, and another name adds nothing.
         EXPECT_EQ(HateScene::hateOf(a, ringer), 1.0f);
         gGame->quests().fireTrigger(ringer, nullptr, "HallGong");
         EXPECT_EQ(HateScene::hateOf(a, ringer), 1.0f);
         gGame->quests().fireTrigger(ringer, nullptr, "HallBell");
         EXPECT_EQ(HateScene::hateOf(a, ringer), 2.0f);
         gGame->quests().fireTrigger(guard, nullptr, "HallBell");
         EXPECT_EQ(HateScene::hateOf(a, guard), 3.0f);
         Player* sneak = s.hero(9, 5);
         a->hate().setStealthed(true);
         a->hate().setIgnoresEnemiesWhileStealthed(true);
         gGame->quests().fireTrigger(sneak, nullptr, "HallBell");
         EXPECT_EQ(a->hate().findHateEntry(sneak), nullptr);
     }},
    {"a blow makes it cry out to those within PainNoiseRange; a gargoyle sitting still takes no notice",
     [](HateScene& s) {
         Actor* victim = s.monster("MonsterFixtureGrunt", 4, 4);
         Actor* near = s.monster("MonsterFixtureGrunt", 7, 4);
         Actor* far = s.monster("MonsterFixtureGrunt", 10, 4);
         Player* striker = s.hero(4, 5);
         // The range is set to fall between the two listeners, one three tiles from the victim and
         // the other six. Those who hear it turn on the striker, not on the one who cried out.
         victim->archetype()->painNoiseRange = 300.0f;
         gCombatSystem->attack(victim, striker, nullptr, true, 1.0f);
         EXPECT_NE(victim->hate().findHateEntry(striker), nullptr);
         EXPECT_NE(near->hate().findHateEntry(striker), nullptr);
         EXPECT_EQ(far->hate().findHateEntry(striker), nullptr);

         Actor* statue = s.monster("MonsterFixtureGrunt", 4, 11);
         Actor* watcher = s.monster("MonsterFixtureGrunt", 6, 11);
         // A second attacker is used so that hate left from the first blow cannot show up in the
         // checks that follow.
         Player* vandal = s.hero(4, 12);
         statue->setGargoyle(true);
         // It takes both the gargoyle mark and a Movement of 0 for a blow to be ignored. The
         // statue then neither lists the attacker nor cries out, which is why the watcher two
         // tiles away learns nothing. Later only Movement is raised, and the mark stays.
         statue->stats().set(CharacterStat::Movement, 0);
         statue->onAttackedBy(vandal);
         EXPECT_EQ(statue->hate().findHateEntry(vandal), nullptr);
         EXPECT_EQ(watcher->hate().findHateEntry(vandal), nullptr);
         // Woken, it moves, and a blow counts again.
         statue->stats().set(CharacterStat::Movement, 100);
         statue->onAttackedBy(vandal);
         EXPECT_NE(statue->hate().findHateEntry(vandal), nullptr);
         EXPECT_NE(watcher->hate().findHateEntry(vandal), nullptr);
     }},
};

TEST(ActorHateTest, TargetingEdgeCases) {
    for (const HateCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so the world is torn down and built anew for each case, and no
        // actor or list carries over into the next.
        HateScene scene;
        c.run(scene);
    }
}

// The sealed hero has a hundred times the hate of the open one, so only being out of reach can
// cost it the role. The test counts the time until that happens and bounds it on both sides.
TEST(ActorHateTest, AWalledOffTargetLosesTheRoleToAReachableOneWithinASecond) {
    HateScene scene;
    // The sealed cell's inside is tiles 11..12 of rows 3..4, its wall one
    // tile thick all round.
    for (int32_t column : {10, 13}) ASSERT_TRUE(gWorld->isPositionBlocked(HallTiles::at(column, 3)));
    Actor* a = scene.monster("MonsterFixtureHater", 8, 3);
    Player* sealed = scene.hero(11, 3);
    Player* open = scene.hero(8, 1);
    a->hate().addHate(100.0f, HateKind::Plain, sealed);
    a->hate().addHate(1.0f, HateKind::Plain, open);
    // New entries count as reachable until their first check.
    ASSERT_EQ(a->hate().chooseTarget(kTick), sealed);
    // Starts at one tick, because the choice just above has already used one. The limit of 2 s in
    // the loop ends the wait if the target never changes, and the check after it then fails.
    float waited = kTick;
    while (a->getCurrentTarget() == sealed && waited < 2.0f) {
        a->hate().chooseTarget(kTick);
        waited += kTick;
    }
    EXPECT_EQ(a->getCurrentTarget(), open);
    // The choice after the check's timer ran out, at most 1.1 s on.
    EXPECT_LE(waited, 1.1f + kTick + 0.001f);
    EXPECT_GE(waited, 0.9f);
    EXPECT_TRUE(a->hate().hasUnreachableEnemy());
    EXPECT_EQ(a->hate().nearestHated(), open);
}

TEST(ActorHateTest, ListsLeaveTheirOpponentsWhenClearedOrTheEntityIsKilled) {
    HateScene scene;
    Actor* a = scene.monster("MonsterFixtureHater", 4, 4);
    Player* one = scene.hero(5, 4);
    Player* two = scene.hero(6, 4);
    a->hate().addToHateList(one);
    // Listing the same enemy twice keeps one entry and one opponent link, so two heroes give a
    // list of two.
    a->hate().addToHateList(one);
    a->hate().addToHateList(two);
    EXPECT_EQ(a->hate().hateList().size(), 2u);
    EXPECT_EQ(one->combatOpponents().size(), 1u);
    EXPECT_TRUE(a->hate().hatesAPlayer());
    a->hate().chooseTarget(kTick);
    // Both stand at hate 0, so the nearer hero, one, holds the role and is the one removed. The
    // target empties at once, without waiting for the next choice.
    a->hate().removeFromHateList(a->getCurrentTarget());
    EXPECT_EQ(a->getCurrentTarget(), nullptr);
    EXPECT_EQ(a->hate().hateList().size(), 1u);
    a->hate().addHate(40.0f, HateKind::Plain, one);
    // The argument is the share taken away, not the share kept: 40 less a quarter is 30. These
    // values are exact as floats, so a plain equality check holds.
    a->hate().decayHate(0.25f);
    EXPECT_EQ(HateScene::hateOf(a, one), 30.0f);
    a->hate().clearHateList();
    EXPECT_TRUE(a->hate().hateList().empty());
    EXPECT_TRUE(one->combatOpponents().empty());
    EXPECT_TRUE(two->combatOpponents().empty());
}

TEST(ActorHateTest, TheListKeepsAGoneEntitysEntryButNoRuleCountsIt) {
    HateScene scene;
    Actor* a = scene.monster("MonsterFixtureHater", 4, 4);
    Actor* gone = scene.monster("MonsterFixtureBrute", 5, 4);
    Player* hero = scene.hero(9, 4);
    ActorHate& hate = a->hate();
    hate.addHate(20.0f, HateKind::Plain, gone);
    hate.addHate(8.0f, HateKind::Plain, hero);
    ASSERT_TRUE(hate.contains(gone));
    ASSERT_EQ(hate.nearestHated(), gone);
    ASSERT_EQ(hate.chooseTarget(kTick), gone);
    // Set by hand, as the actor's own check would take about a second of choices. It shows that
    // the answer is true while the entity exists, so that the false after its deletion means
    // something.
    hate.findHateEntry(gone)->reachable = false;
    ASSERT_TRUE(hate.hasUnreachableEnemy());

    // From here on gone points to a deleted entity and must not be used. Its entry is reached as
    // the front of the list instead, since it was added first.
    gGame->deleteEntity(gone, true);
    // Its pointer empties; the entry stays until the list is next cleared.
    ASSERT_EQ(hate.hateList().size(), 2u);
    EXPECT_EQ(a->getCurrentTarget(), nullptr);
    EXPECT_FALSE(hate.hasUnreachableEnemy());
    EXPECT_EQ(hate.nearestHated(), hero);
    hate.decayHate(0.5f);
    EXPECT_EQ(HateScene::hateOf(a, hero), 4.0f);
    // Decay passes over the empty entry, which keeps 20 where a live one would drop to 10. It is
    // the next choice that marks it -1.
    EXPECT_EQ(hate.hateList().front().hate, 20.0f);
    EXPECT_EQ(hate.chooseTarget(kTick), hero);
    EXPECT_EQ(hate.hateList().front().hate, -1.0f);
    // A target set from outside is the actor's answer until the list drops it.
    Actor* other = scene.monster("MonsterFixtureGrunt", 6, 6);
    // This actor is set as target without ever being listed. Removing it from the list therefore
    // finds no entry and leaves the target alone, whereas clearing the whole list drops the target
    // in any case.
    hate.setCurrentTarget(other);
    EXPECT_EQ(a->getCurrentTarget(), other);
    hate.removeFromHateList(other);
    EXPECT_EQ(a->getCurrentTarget(), other);
    hate.clearHateList();
    EXPECT_EQ(a->getCurrentTarget(), nullptr);
    EXPECT_TRUE(hero->combatOpponents().empty());
}

TEST(ActorHateTest, EachActorsListIsItsOwnAndLeavesWithIt) {
    HateScene scene;
    Actor* a = scene.monster("MonsterFixtureHater", 4, 4);
    Actor* b = scene.monster("MonsterFixtureHater", 4, 6);
    Player* hero = scene.hero(6, 4);
    a->hate().addHate(5.0f, HateKind::Plain, hero);
    b->hate().addHate(9.0f, HateKind::Plain, hero);
    EXPECT_EQ(HateScene::hateOf(a, hero), 5.0f);
    EXPECT_EQ(HateScene::hateOf(b, hero), 9.0f);
    EXPECT_EQ(hero->combatOpponents().size(), 2u);
    // Engaged also when a listed enemy goes after it, in combat or not.
    const bool before = b->hate().isEngaged(false, false, false, 300.0f, false);
    hero->setSelectedTarget(b);
    EXPECT_TRUE(b->hate().isEngaged(false, false, false, 300.0f, false));
    EXPECT_EQ(a->hate().isEngaged(false, false, false, 300.0f, false), before);
    hero->setSelectedTarget(nullptr);
    // A deleted actor's list lets its enemies go.
    gGame->deleteEntity(a, true);
    // Deleting an actor undoes the link on the hero's side too, and only its own: of the two
    // opponents the hero had, b remains.
    ASSERT_EQ(hero->combatOpponents().size(), 1u);
    EXPECT_EQ(hero->combatOpponents().front().get(), b);
}

}  // namespace
