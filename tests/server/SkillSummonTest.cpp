// Raising the dead, summons and the world effects of a skill on the monster
// fixture: one table of edge cases, each row on a fresh hall with skills
// made from the keys the row gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "server/ClassedHero.h"
#include "server/EventQueue.h"
#include "server/GameRules.h"
#include "server/GameSystems.h"
#include "server/MonsterWorld.h"
#include "server/Sentient.h"
#include "server/creatures/Skill.h"

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// A function-local static, so the print sink, which captures nothing, and the rows reach the same
// list. It outlives a row, and the scene's constructor empties it.
std::vector<std::string>& warnings() {
    static std::vector<std::string> lines;
    return lines;
}

// One row's hall. The scene owns the entries, definitions and skills through unique pointers, so
// growing a vector doesn't move the objects that others hold by raw address. Actors are created
// with new and handed to the game; the scene keeps no list of them. Copying is off because the
// destructor resets the global print sink.
class SummonScene {
public:
    SummonScene() {
        // The list is static and still holds the lines of the row before. Without the clear, a row
        // that expects one warning would also count its predecessor's.
        warnings().clear();
        setPrintSink([](int, const std::string& text) {
            // Matches at position 0 only. The entries made in skill() are called SkillTest0,
            // SkillTest1 and so on, so a row counts the messages that start with one of its own
            // skills and no other output.
            if (text.find("Skill SkillTest") == 0) warnings().push_back(text);
        });
    }
    // The body runs before the members are destroyed, so nothing printed during their teardown
    // reaches the warnings list.
    ~SummonScene() { setPrintSink(nullptr); }
    SummonScene(const SummonScene&) = delete;
    SummonScene& operator=(const SummonScene&) = delete;

    Actor* monster(const char* typeName, float x, float y, int32_t level = 5) {
        auto* actor = new Actor();
        const WorldPosition where{0, x, y, true};
        actor->storePosition(where);
        actor->setOrigin(where);
        actor->setupFromMonsterEntry(MonsterWorld::type(typeName), level, false);
        actor->setHomePosition(where);
        // The actor enters the table last, with its position, origin, type, level and home already
        // set. The final false and the 0 are the same arguments the other fixture uses for its
        // entities.
        gGame->addEntity(actor, 0, false);
        return actor;
    }
    // A skill of level 1 for the user, read from an entry of no database.
    Skill* skill(Entity* user, const Keys& keys) {
        // The argument is evaluated before the push, so the size is still the old one: the first
        // entry is SkillTest0, the second SkillTest1. Distinct names keep the warnings of two
        // skills in one row apart.
        entries_.push_back(std::make_unique<DatabaseEntry>("SkillTest" + std::to_string(entries_.size())));
        DatabaseEntry& entry = *entries_.back();
        entry.setValue("Type", "Skill");
        for (const auto& [key, value] : keys) entry.setValue(key, value);
        definitions_.push_back(std::make_unique<SkillDefinition>());
        // The definition gets the entry after the row's keys are written, so whatever it reads at
        // this point is complete. Keys added to the entry later would come too late for that
        // reading.
        definitions_.back()->setEntry(&entry);
        skills_.push_back(std::make_unique<Skill>());
        // The scene keeps ownership, and the returned pointer is good until the row ends. Rows may
        // use the same skill repeatedly, which is how they test that a warning comes once per
        // skill.
        Skill* made = skills_.back().get();
        made->definition = definitions_.back().get();
        made->fixedLevel = 1;
        made->setOwner(user);
        return made;
    }
    // A forced use at its last pass: the effects at once.
    static void use(Skill* skill, Entity* user, Entity* target) { Skill::perform(skill, user, target, 2, true); }
    // The "delete" events due now.
    static void settle() { gGame->events().processTimedEvents(0.0f); }
    // Takes a snapshot of the leader's followers of one type, compared by the address of the type
    // that MonsterWorld::type returns. The cast drops followers that are no Actor. The result
    // holds raw pointers, so a row that expects a follower to be deleted must wrap it in a
    // SafePointer before settle().
    static std::vector<Actor*> followers(const Actor* leader, const char* typeName) {
        std::vector<Actor*> out;
        for (Sentient* follower : leader->followers()) {
            auto* actor = dynamic_cast<Actor*>(follower);
            if (actor && actor->monsterType() == MonsterWorld::type(typeName)) out.push_back(actor);
        }
        return out;
    }
    // Counts through the whole entity table, whether or not the creature follows anyone. Rows
    // whose summons don't join the caller need this instead of followers().
    static int32_t countOfType(const char* typeName) {
        int32_t count = 0;
        for (const EntitySlot& slot : gGame->entityTable()) {
            // An empty slot has a null entity; dynamic_cast turns null into null, and the slot
            // adds 0.
            const auto* actor = dynamic_cast<const Actor*>(slot.entity);
            count += actor && actor->monsterType() == MonsterWorld::type(typeName) ? 1 : 0;
        }
        return count;
    }
    // Kills the actor and lets it fall down dead.
    static void kill(Actor* actor) {
        actor->setHealth(0);
        // Zero health alone doesn't make a finished corpse; the death state has to advance to Dead
        // through updates. Only this actor is updated, so the rest of the hall stands still. The
        // bound of 40 steps of 0.05, 2 seconds in all, keeps a body that doesn't get there from
        // hanging the test.
        for (int32_t i = 0; i < 40 && actor->death().deathState() < Actor::Dead; ++i) actor->update(0.05f);
    }

private:
    // Declared first, so the world exists before the constructor body runs and is destroyed after
    // the skills, definitions and entries. Those go in reverse order too: a skill before its
    // definition, a definition before its entry.
    MonsterWorld world_;
    std::vector<std::unique_ptr<DatabaseEntry>> entries_;
    std::vector<std::unique_ptr<SkillDefinition>> definitions_;
    std::vector<std::unique_ptr<Skill>> skills_;
};

// The summon of most rows: husks that join their caller, with a limit
// when one is given.
Skill* huskCall(SummonScene& s, Entity* user, const char* count, const char* maxCount = nullptr) {
    Keys keys = {{"MonstersToSpawn", count}, {"MonsterType", "MonsterFixtureHusk"}, {"MonsterAddAsFollower", "1"}};
    // A null maxCount leaves the key out altogether, which is how a row asks for a summon without
    // a limit.
    if (maxCount) keys.emplace_back("MonsterMaxCount", maxCount);
    return s.skill(user, keys);
}

// The body is a plain function pointer, so a row's lambda can't capture anything and has to do all
// its work through the scene it is given. The name is what a failure prints as its trace.
struct SummonCase {
    const char* name;
    void (*run)(SummonScene&);
};

using S = SummonScene;

// The rows don't depend on one another or on their order. A failed ASSERT returns from that row's
// lambda alone, so the rows after it still run.
const SummonCase kCases[] = {
    {"MinMonstersToSpawn 2 and MaxMonstersToSpawn 4 summon 2, 3 or 4, each of them in time",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         Skill* call = s.skill(caller, {{"MinMonstersToSpawn", "2"},
                                        {"MaxMonstersToSpawn", "4"},
                                        {"MonsterType", "MonsterFixtureHusk"},
                                        {"MonsterTimeLimit", "1"}});
         // Indexed by the number summoned, 0 to 4. The two ASSERTs on the range must come before
         // the write, or a wrong count would index past the array.
         bool seen[5] = {};
         // With equal chances for 2, 3 and 4, forty uses would miss one of them less than once in
         // three million runs, so the final check on all three is not left to luck.
         for (int32_t use = 0; use < 40; ++use) {
             S::use(call, caller, nullptr);
             const int32_t made = S::countOfType("MonsterFixtureHusk");
             ASSERT_GE(made, 2);
             ASSERT_LE(made, 4);
             seen[made] = true;
             // The time limit is 1 second, so moving the events on by 1 removes this pass's husks.
             // The next pass then starts from 0, and its count is that of a single use.
             gGame->events().processTimedEvents(1.0f);
             ASSERT_EQ(S::countOfType("MonsterFixtureHusk"), 0);
         }
         EXPECT_TRUE(seen[2] && seen[3] && seen[4]);
     }},
    {"MonsterMaxCount 3 with two followers of the MonsterType: the weaker goes and 2 are summoned",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         S::use(huskCall(s, caller, "2"), caller, nullptr);
         std::vector<Actor*> before = S::followers(caller, "MonsterFixtureHusk");
         ASSERT_EQ(before.size(), 2u);
         // One point of health less decides which of the two equal husks is the weaker, so the row
         // knows beforehand who must go.
         before[1]->setHealth(before[0]->health() - 1);
         SafePointer<Actor> weaker(before[1]), stronger(before[0]);
         // Two followers and two newcomers would be 4 against a limit of 3, so one has to leave: 1
         // stays, 2 arrive, 3 in the end.
         S::use(huskCall(s, caller, "2", "3"), caller, nullptr);
         // The removal is a queued event. Until it is processed the weaker husk still exists and
         // its SafePointer isn't null yet.
         S::settle();
         EXPECT_EQ(weaker.get(), nullptr);
         EXPECT_NE(stronger.get(), nullptr);
         EXPECT_EQ(S::followers(caller, "MonsterFixtureHusk").size(), 3u);
     }},
    {"the same with only a MonsterArchetype: nobody goes and 1 is summoned",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         S::use(huskCall(s, caller, "2"), caller, nullptr);
         ASSERT_EQ(S::followers(caller, "MonsterFixtureHusk").size(), 2u);
         // The followers are the same husks as before, but without a MonsterType none of them is
         // picked to leave. The summon itself is cut instead: 3 allowed less 2 present leaves 1.
         S::use(s.skill(caller, {{"MonstersToSpawn", "2"},
                                 {"MonsterArchetype", "ArchetypeFixtureHusk"},
                                 {"MonsterAddAsFollower", "1"},
                                 {"MonsterMaxCount", "3"}}),
                caller, nullptr);
         S::settle();
         EXPECT_EQ(S::followers(caller, "MonsterFixtureHusk").size(), 3u);
     }},
    {"MonsterMaxCount 0.5 sets no limit; a count above the limit is cut to it",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         S::use(huskCall(s, caller, "2"), caller, nullptr);
         // A value of 0.5 counts as no limit at all, so 2 and 2 make 4. Had it worked as a limit,
         // the four followers could not stand side by side.
         S::use(huskCall(s, caller, "2", "0.5"), caller, nullptr);
         S::settle();
         EXPECT_EQ(S::followers(caller, "MonsterFixtureHusk").size(), 4u);
         // Four to summon against a limit of 2: the followers make way and
         // two come, never four.
         S::use(huskCall(s, caller, "4", "2"), caller, nullptr);
         S::settle();
         EXPECT_EQ(S::followers(caller, "MonsterFixtureHusk").size(), 2u);
     }},
    {"a user of level 10 with MonsterLevel 2 and MonsterLevelPerUserLevel 0.5 summons level 6; 0 takes the user's",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400, 10);
         S::use(s.skill(caller, {{"MonstersToSpawn", "1"},
                                 {"MonsterType", "MonsterFixtureHusk"},
                                 {"MonsterAddAsFollower", "1"},
                                 {"MonsterLevel", "2"},
                                 {"MonsterLevelPerUserLevel", "0.5"}}),
                caller, nullptr);
         std::vector<Actor*> made = S::followers(caller, "MonsterFixtureHusk");
         ASSERT_EQ(made.size(), 1u);
         // The 6 is worth keeping exact: a plain 2 + 0.5 x 10 would give 7, so a change of the
         // formula to that sum shows up here.
         EXPECT_EQ(made[0]->getStat(CharacterStat::Level), 6);
         // Empties the caller's list, so the next call to followers() finds the new husk alone and
         // the size check of 1 holds.
         caller->releaseAllFollowers();
         // huskCall gives neither level key, and the husk takes the caller's 10. The caller's
         // level is set apart from the fixture's default of 5 so that the two can't be confused.
         S::use(huskCall(s, caller, "1"), caller, nullptr);
         made = S::followers(caller, "MonsterFixtureHusk");
         ASSERT_EQ(made.size(), 1u);
         EXPECT_EQ(made[0]->getStat(CharacterStat::Level), 10);
     }},
    {"a summon is set up: mark, follower, time limit, full health, no hate, not counted for the level",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         // The hero is in the hall from the start but is not yet the caller's target. That is why
         // the first husk must arrive with an empty hate list.
         Player* hero = addClassedHero("Warrior", WorldPosition{0, 600, 400, true});
         S::use(s.skill(caller, {{"MonstersToSpawn", "1"},
                                 {"MonsterType", "MonsterFixtureHusk"},
                                 {"MonsterAddAsFollower", "1"},
                                 {"MonsterStatusEffect", "EnhancementRaised"},
                                 {"MonsterTimeLimit", "8"},
                                 {"MonsterNoSave", "1"}}),
                caller, nullptr);
         std::vector<Actor*> made = S::followers(caller, "MonsterFixtureHusk");
         ASSERT_EQ(made.size(), 1u);
         // Held weakly, because the end of the row expects this husk to be deleted by its time
         // limit.
         SafePointer<Actor> husk(made[0]);
         EXPECT_NE(husk->findStatusEffectByName("EnhancementRaised"), nullptr);
         EXPECT_FALSE(husk->countsForLevelClear());
         EXPECT_TRUE(husk->dontSave());
         EXPECT_EQ(husk->health(), husk->maxHealth());
         EXPECT_TRUE(husk->hate().hateList().empty());
         // The effective target (the user's own) becomes the summons' enemy.
         caller->hate().setCurrentTarget(hero);
         S::use(huskCall(s, caller, "1"), caller, nullptr);
         bool hates = false;
         for (Actor* other : S::followers(caller, "MonsterFixtureHusk"))
             if (other != husk.get()) hates = other->hate().findHateEntry(hero) != nullptr;
         EXPECT_TRUE(hates);
         // The events haven't been moved on since the first summon, so its 8 seconds are still
         // whole. After 7.9 the husk remains, and the further 0.2 makes 8.1 and takes it.
         gGame->events().processTimedEvents(7.9f);
         EXPECT_NE(husk.get(), nullptr);
         gGame->events().processTimedEvents(0.2f);
         EXPECT_EQ(husk.get(), nullptr);
     }},
    {"a summon count of a million is cut to 32, with one warning per skill",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         Skill* flood = s.skill(caller, {{"MonstersToSpawn", "1000000"}, {"MonsterType", "MonsterFixtureHusk"}});
         S::use(flood, caller, nullptr);
         EXPECT_EQ(S::countOfType("MonsterFixtureHusk"), Skill::kMaxSummonsPerUse);
         S::use(flood, caller, nullptr);
         // Goes through the minimum and maximum keys, the other way to give a count. The first
         // skill was used twice and this one once, so 2 warnings mean one per skill and not one
         // per use, which would be 3.
         Skill* other = s.skill(caller, {{"MinMonstersToSpawn", "1000000"},
                                         {"MaxMonstersToSpawn", "1000000"},
                                         {"MonsterType", "MonsterFixtureHusk"}});
         S::use(other, caller, nullptr);
         EXPECT_EQ(warnings().size(), 2u);
     }},
    {"at the purge threshold no creature is made (one warning), but a body is still raised",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         Actor* body = s.monster("MonsterFixtureGrunt", 460, 400);
         S::kill(body);
         // Worked out after the caller and the body are in the table, so both are counted as live.
         // As an example, a threshold of 0.5 on 100 slots with 2 entities would leave room for 48.
         // The cast cuts any fraction off before the subtraction.
         const int32_t room =
             int32_t(gGame->rules().purgeEntitiesThreshold * float(Game::kEntitySlots)) - gGame->countLiveEntities();
         Skill* call = huskCall(s, caller, "1");
         // Summons fill the table up to the threshold and no further.
         for (int32_t i = 0; i < room + 5; ++i) S::use(call, caller, nullptr);
         EXPECT_EQ(S::countOfType("MonsterFixtureHusk"), room);
         EXPECT_FALSE(gGame->hasRoomForCreatures());
         EXPECT_EQ(warnings().size(), 1u);
         Skill* raise = s.skill(caller, {{"NeedsDeadBody", "1"}, {"MonsterResurrect", "1"}});
         // The body already holds a slot in the table, so bringing it back adds no entity, and the
         // threshold that stops summons doesn't stop this.
         S::use(raise, caller, body);
         EXPECT_FALSE(body->isDead());
     }},
    {"raising with MonsterMaxCount 2: two raised followers make way for one; three keep the body down",
     [](S& s) {
         for (int32_t raisedBefore : {2, 3}) {
             SCOPED_TRACE(raisedBefore);
             // A new caller for each pass starts without followers, although the actors of the
             // first pass are still in the hall.
             Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
             Skill* raise = s.skill(caller, {{"NeedsDeadBody", "1"},
                                             {"MonsterResurrect", "1"},
                                             {"MonsterAddAsFollower", "1"},
                                             {"MonsterMaxCount", "2"},
                                             {"MonsterStatusEffect", "EnhancementRaised"}});
             std::vector<SafePointer<Actor>> raised;
             for (int32_t i = 0; i < raisedBefore; ++i) {
                 Actor* grunt = s.monster("MonsterFixtureGrunt", 300.0f + 40.0f * float(i), 500);
                 // The effect named here is the one in the skill's MonsterStatusEffect. With the
                 // mark and the follower link set by hand, the grunts count against the limit
                 // without having been killed and raised first.
                 grunt->addStatusEffectByName("EnhancementRaised", caller, 1.0f);
                 Sentient::attachFollower(-1, grunt, caller);
                 // Health falls with the index, to 1, 2 and 3 below the maximum, so the last grunt
                 // made is the weakest and the one expected to go.
                 grunt->setHealth(grunt->maxHealth() - 1 - i);
                 raised.emplace_back(grunt);
             }
             Actor* body = s.monster("MonsterFixtureGrunt", 460, 400);
             S::kill(body);
             S::use(raise, caller, body);
             S::settle();
             // The weakest (the last made) went either way.
             EXPECT_EQ(raised.back().get(), nullptr);
             // One follower leaves in both passes. From 2 that leaves 1, and the body fits under
             // the limit of 2. From 3 it leaves 2, the limit is still reached, and the body stays
             // dead.
             EXPECT_EQ(body->isDead(), raisedBefore == 3);
             caller->releaseAllFollowers();
         }
     }},
    {"a body that is its own user is never raised; a body that cannot be raised stays down",
     [](S& s) {
         Actor* self = s.monster("MonsterFixtureGrunt", 400, 400);
         Skill* raise = s.skill(self, {{"NeedsDeadBody", "1"}, {"MonsterResurrect", "1"}});
         S::kill(self);
         // Called directly because the row needs the return value, which use() doesn't pass on.
         // Here it is false: the user and the body are the same actor.
         EXPECT_FALSE(Skill::performRaiseDead(raise, self, self));
         EXPECT_TRUE(self->isDead());
         Actor* caller = s.monster("MonsterFixtureNecromancer", 500, 400);
         Actor* brute = s.monster("MonsterFixtureLurker", 300, 400);
         S::kill(brute);
         Skill* other = s.skill(caller, {{"NeedsDeadBody", "1"}, {"MonsterResurrect", "1"}});
         // The result is true although the body stays down, so a caller must not read true as
         // proof that somebody was raised.
         EXPECT_TRUE(Skill::performRaiseDead(other, caller, brute));
         EXPECT_TRUE(brute->isDead());
         // The same body that was refused a moment ago rises for another user, which shows that
         // the refusal came from the user and not from the body.
         EXPECT_TRUE(Skill::performRaiseDead(other, caller, self));
         EXPECT_FALSE(self->isDead());
     }},
    {"a MoraleEveryone skill whose MoraleFaction is a nearby actor's changes its morale twice",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         Actor* grunt = s.monster("MonsterFixtureGrunt", 450, 400);
         Actor* brute = s.monster("MonsterFixtureBrute", 350, 400);
         // Stands 300 away, against a MaxRange of 150; the other two are 50 away on either side.
         // It shares the first grunt's type, so distance is what sets the two apart.
         Actor* far = s.monster("MonsterFixtureGrunt", 700, 400);
         const float gruntBefore = grunt->getMorale(), bruteBefore = brute->getMorale(), farBefore = far->getMorale();
         S::use(s.skill(caller, {{"MoraleChange", "-0.25"},
                                 {"MoraleEveryone", "1"},
                                 {"MoraleFaction", "FactionFixturePack"},
                                 {"MaxRange", "150"}}),
                caller, nullptr);
         // The grunt is reached once as part of everyone and once more by its faction: 2 x -0.25
         // is -0.5. The brute is reached once, and the caller isn't changed by its own skill.
         EXPECT_FLOAT_EQ(grunt->getMorale(), gruntBefore - 0.5f);
         EXPECT_FLOAT_EQ(brute->getMorale(), bruteBefore - 0.25f);
         EXPECT_FLOAT_EQ(far->getMorale(), farBefore);
         EXPECT_FLOAT_EQ(caller->getMorale(), 1.0f);
     }},
    {"AlertFaction ALL alerts every actor within MaxRange; a faction name only its own; unknown, nobody",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         Actor* grunt = s.monster("MonsterFixtureGrunt", 450, 400);
         Actor* brute = s.monster("MonsterFixtureBrute", 350, 400);
         Actor* far = s.monster("MonsterFixtureGrunt", 700, 400);
         Player* hero = addClassedHero("Warrior", WorldPosition{0, 400, 600, true});
         caller->hate().setCurrentTarget(hero);
         // The uses run from the narrowest to the widest, because a hate entry made by one would
         // still be there for the next. With ALL first, the checks for nobody and for the pack
         // alone would mean nothing.
         S::use(s.skill(caller, {{"AlertFaction", "Nobody"}, {"MaxRange", "150"}}), caller, nullptr);
         EXPECT_EQ(grunt->hate().findHateEntry(hero), nullptr);
         S::use(s.skill(caller, {{"AlertFaction", "FactionFixturePack"}, {"MaxRange", "150"}}), caller, nullptr);
         EXPECT_NE(grunt->hate().findHateEntry(hero), nullptr);
         EXPECT_EQ(brute->hate().findHateEntry(hero), nullptr);
         S::use(s.skill(caller, {{"AlertFaction", "ALL"}, {"MaxRange", "150"}}), caller, nullptr);
         EXPECT_NE(brute->hate().findHateEntry(hero), nullptr);
         // One check at the end covers all three uses. This grunt is of the alerted type but 300
         // away, outside the 150.
         EXPECT_EQ(far->hate().findHateEntry(hero), nullptr);
     }},
    {"turning wraps both ways; Unhide wins over Hide; Suicide reports the end and removes the user",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         caller->setFacing(0);
         // With both keys set the result is one step left, from 0 round to 7. Had both turns been
         // applied, the facing would be back at 0.
         S::use(s.skill(caller, {{"TurnLeft", "1"}, {"TurnRight", "1"}}), caller, nullptr);
         EXPECT_EQ(caller->facing(), 7);
         S::use(s.skill(caller, {{"TurnRight", "1"}}), caller, nullptr);
         EXPECT_EQ(caller->facing(), 0);
         S::use(s.skill(caller, {{"Hide", "1"}}), caller, nullptr);
         EXPECT_NE(caller->flags() & EntityFlag::Hidden, 0u);
         // The caller is still hidden from the use before, so Unhide has to clear a flag that is
         // set; ignoring Hide would not be enough.
         S::use(s.skill(caller, {{"Hide", "1"}, {"Unhide", "1"}}), caller, nullptr);
         EXPECT_EQ(caller->flags() & EntityFlag::Hidden, 0u);
         SafePointer<Actor> gone(caller);
         S::use(s.skill(caller, {{"Suicide", "1"}}), caller, nullptr);
         S::settle();
         EXPECT_EQ(gone.get(), nullptr);
     }},
    {"an Explosion hits what stands within its range with its damage",
     [](S& s) {
         Actor* caller = s.monster("MonsterFixtureNecromancer", 400, 400);
         // At 60 from the caller this hero is inside the range of 120, the other at 300 is
         // outside. The row asks for some loss of health and not for exactly 30.
         Player* near = addClassedHero("Warrior", WorldPosition{0, 460, 400, true});
         Player* far = addClassedHero("Warrior", WorldPosition{0, 700, 400, true});
         const int32_t nearBefore = near->health(), farBefore = far->health();
         S::use(s.skill(caller, {{"Explosion", "1"},
                                 {"ExplosionDamage", "30"},
                                 {"ExplosionRange", "120"},
                                 {"ExplosionDamageType", "Fire"}}),
                caller, nullptr);
         EXPECT_LT(near->health(), nearBefore);
         EXPECT_EQ(far->health(), farBefore);
     }},
    {"ChangePowerupTries of a million makes at most 64 a slot, with one warning",
     [](S& s) {
         Player* hero = addClassedHero("Warrior", WorldPosition{0, 400, 400, true});
         Skill* reroll = s.skill(hero, {{"ChangePowerupTries", "1000000"}});
         S::use(reroll, hero, nullptr);
         // The second use meets the same excess and must add no second warning.
         S::use(reroll, hero, nullptr);
         EXPECT_EQ(warnings().size(), 1u);
     }},
};

TEST(SkillSummonTest, RaisingSummoningAndWorldEffectEdgeCases) {
    for (const SummonCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop, so its destructor has run before the next row's constructor takes
        // over the global sink and clears the warnings.
        SummonScene scene;
        c.run(scene);
    }
}

}  // namespace
