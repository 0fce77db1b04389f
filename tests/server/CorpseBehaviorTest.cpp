// The corpse behaviours on the monster fixture: smashing, eating and raising
// the fallen. One table of their edge cases, each row on a fresh hall.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/ClassedHero.h"
#include "server/EventQueue.h"
#include "server/GameSystems.h"
#include "server/MonsterWorld.h"
#include "server/Sentient.h"
#include "server/behaviors/BehaviorCorpse.h"

namespace {

// Drives three corpse behaviours (eat, destroy, raise) through a table of cases, each run against
// its own scene by the single test at the end. A case places monsters, kills some so that they
// become bodies, then replaces one actor's behaviour stack with a single behaviour built from key
// and value pairs. From there it either calls the behaviour directly or advances the game in
// ticks, and reads the outcome from the actors, the behaviour and the global entity table. Bodies
// must have finished dying before a search is expected to find them, so the kill comes before the
// first tick or question.
constexpr float kTick = 0.05f;
using Keys = std::vector<std::pair<std::string, std::string>>;

class CorpseScene {
public:
    Actor* monster(const char* typeName, float x, float y) { return MonsterWorld::placeMonster(typeName, x, y); }
    // Kills the actor and lets it fall down dead.
    static void kill(Actor* actor) {
        actor->setHealth(0);
        // Relies on the death states being ordered, with Dead reached by counting upwards. The cap
        // is 40 updates of 0.05 s, or 2 s of falling; an actor that needs longer is left short of
        // Dead without any failure here.
        for (int32_t i = 0; i < 40 && actor->death().deathState() < Actor::Dead; ++i) actor->update(kTick);
    }
    // The actor's stack becomes this one behaviour, read from the keys (an
    // entry of no database).
    template <class T>
    T* only(Actor* actor, int32_t type, const Keys& keys) {
        // The entry is held by the scene because loadData gets only a raw pointer to it. The
        // running count keeps names distinct: CorpseTest0, then CorpseTest1.
        entries_.push_back(std::make_unique<DatabaseEntry>("CorpseTest" + std::to_string(entries_.size())));
        // A key may appear twice in the list, as ShowSurface does below; each pair is set in turn,
        // so list order is the order the entry receives them.
        for (const auto& [key, value] : keys) entries_.back()->setValue(key, value);
        BehaviorPtr made = createBehavior(type);
        made->loadData(entries_.back().get());
        made->setOwner(actor);
        // The current behaviour is dropped before the stack is emptied, so that the actor is not
        // left pointing at an element that clear removes.
        actor->clearCurrentBehavior();
        actor->behaviors().clear();
        actor->behaviors().push_back(std::move(made));
        // Yields null when T does not match the behaviour made for type. The cases use the result
        // unchecked, so the two arguments must agree.
        return dynamic_cast<T*>(actor->behaviors().back().get());
    }
    // One game tick (clock, animations, the dead), then the actors'
    // behaviours and walks: no hero is near to wake them.
    static void tick(std::initializer_list<Actor*> actors) {
        gGame->update(kTick);
        for (Actor* actor : actors) {
            // Behaviours run before the walk, so a move chosen in this tick is also walked in this
            // tick.
            actor->runBehaviors(kTick);
            actor->movement().walk();
        }
    }
    static int32_t effectsAt(const std::string& model) {
        int32_t count = 0;
        // Slots can be empty, hence the test of the entity before its model name is compared.
        for (const EntitySlot& slot : gGame->entityTable())
            count += slot.entity && slot.entity->modelName() == model ? 1 : 0;
        return count;
    }

private:
    MonsterWorld world_;
    std::vector<std::unique_ptr<DatabaseEntry>> entries_;
};

struct CorpseCase {
    const char* name;
    // A plain function pointer suffices because the lambdas in the table capture nothing; all they
    // need comes in through the scene.
    void (*run)(CorpseScene&);
};

using S = CorpseScene;

const CorpseCase kCases[] = {
    {"EatCorpse with CanMove 0 and no AnimName eats in the first update after it starts",
     [](S& s) {
         Actor* eater = s.monster("MonsterFixtureScavenger", 400, 400);
         Actor* husk = s.monster("MonsterFixtureHusk", 440, 400);
         S::kill(husk);
         auto* eat = s.only<BehaviorEatCorpse>(
             eater, ActorBehavior::EatCorpse, {{"MaxCorpsesToEat", "1"}, {"MaxRange", "100"}, {"HealthRegen", "0.25"}});
         // Health is lowered so that the gain can show. A HealthRegen of 0.25 lifts 50 to 75; a
         // quarter of the current 50 would give only about 62, so the share is not taken from
         // current health.
         eater->setHealth(50);
         // The first ask starts a sensing wait of SenseTime 0: it finds at once.
         EXPECT_TRUE(eat->canStart());
         S::tick({eater});
         EXPECT_EQ(eat->corpsesEaten(), 1);
         EXPECT_EQ(eat->phase(), BehaviorEatCorpse::Done);
         EXPECT_EQ(husk->death().deathState(), Actor::Removed);
         EXPECT_EQ(eater->health(), 75);
     }},
    {"EatCorpse with MaxCorpsesToEat 3 and ShowSurface 4, 5: surface 4, then 5, then none; then never again",
     [](S& s) {
         Actor* eater = s.monster("MonsterFixtureScavenger", 400, 400);
         auto* eat = s.only<BehaviorEatCorpse>(eater, ActorBehavior::EatCorpse,
                                               {{"MaxCorpsesToEat", "3"},
                                                {"MaxRange", "200"},
                                                {"ShowSurface", "4"},
                                                {"ShowSurface", "5"},
                                                {"AnimName", "eat"},
                                                {"StatusEffect", "EnhancementFixtureFed"}});
         // Both surfaces must start hidden, or the checks after each meal would prove nothing.
         ASSERT_FALSE(eater->surfaceMask()[4]);
         ASSERT_FALSE(eater->surfaceMask()[5]);
         // One row per meal, with surface 4 then surface 5. The third meal has no ShowSurface left
         // to use, so its row repeats the second.
         const bool shown[3][2] = {{true, false}, {true, true}, {true, true}};
         for (int32_t meal = 0; meal < 3; ++meal) {
             SCOPED_TRACE(meal);
             Actor* husk = s.monster("MonsterFixtureHusk", 440, 400);
             S::kill(husk);
             // Stops at the tick in which the count moves past meal, with a limit of 100 ticks (5
             // s) so that a behaviour that never eats fails instead of hanging.
             for (int32_t i = 0; i < 100 && eat->corpsesEaten() == meal; ++i) S::tick({eater});
             ASSERT_EQ(eat->corpsesEaten(), meal + 1);
             EXPECT_EQ(eater->surfaceMask()[4], shown[meal][0]);
             EXPECT_EQ(eater->surfaceMask()[5], shown[meal][1]);
             // The meal's mark, at the number of meals.
             EXPECT_NE(eater->findStatusEffectByName("EnhancementFixtureFed"), nullptr);
             for (int32_t i = 0; i < 5; ++i) S::tick({eater});
         }
         // This body lies at the same 40 units as the three eaten ones, so range cannot explain
         // the refusal; the limit of 3 meals does.
         Actor* more = s.monster("MonsterFixtureHusk", 440, 400);
         S::kill(more);
         for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(eat->canStart());
     }},
    {"EatCorpse walks to the body, eats with its clip at priority 9 and takes the food bonus",
     [](S& s) {
         Actor* eater = s.monster("MonsterFixtureScavenger", 400, 400);
         // The body is 160 units off: inside MaxRange 300, but well beyond the 40 demanded while
         // the clip plays, so the eater has to walk.
         Actor* husk = s.monster("MonsterFixtureHusk", 560, 400);
         // Both effects go on while the husk is alive. Only Tasty may pass to the eater; Fury is
         // the control that shows effects are not all copied.
         husk->addStatusEffectByName("EnhancementFixtureTasty", husk, 1.0f);
         husk->addStatusEffectByName("EnhancementFixtureFury", husk, 1.0f);
         S::kill(husk);
         auto* eat = s.only<BehaviorEatCorpse>(eater, ActorBehavior::EatCorpse,
                                               {{"MaxCorpsesToEat", "1"},
                                                {"MaxRange", "300"},
                                                {"CanMove", "1"},
                                                {"AnimName", "eat"},
                                                {"FoodSpecificBonus", "1"}});
         bool sawEating = false;
         for (int32_t i = 0; i < 200 && eat->corpsesEaten() == 0; ++i) {
             S::tick({eater});
             if (eater->animationName() == "eat") {
                 // The checks in this branch run only on ticks that show the clip, so the flag is
                 // needed to prove that they ran at all.
                 sawEating = true;
                 EXPECT_EQ(eater->animationPriority(), BehaviorEatCorpse::kEatPriority);
                 EXPECT_LT(eater->distanceTo(husk, false), 40.0f);
             }
         }
         EXPECT_TRUE(sawEating);
         EXPECT_EQ(eat->corpsesEaten(), 1);
         EXPECT_NE(eater->findStatusEffectByName("EnhancementFixtureHuskMeat"), nullptr);
         EXPECT_NE(eater->findStatusEffectByName("EnhancementFixtureTasty"), nullptr);
         EXPECT_EQ(eater->findStatusEffectByName("EnhancementFixtureFury"), nullptr);
     }},
    {"EatCorpse does not start while its enemy is attacking it; a body of no CanBeEaten is never food",
     [](S& s) {
         Actor* eater = s.monster("MonsterFixtureScavenger", 400, 400);
         Actor* husk = s.monster("MonsterFixtureHusk", 440, 400);
         // The brute lies 20 units from the eater and the husk 40, so a search that simply took
         // the nearest body would return the wrong one.
         Actor* brute = s.monster("MonsterFixtureBrute", 380, 400);
         Actor* enemy = s.monster("MonsterFixtureGrunt", 300, 400);
         S::kill(husk);
         S::kill(brute);
         auto* eat = s.only<BehaviorEatCorpse>(eater, ActorBehavior::EatCorpse,
                                               {{"MaxCorpsesToEat", "1"}, {"MaxRange", "100"}});
         EXPECT_EQ(eat->findCorpse(), husk);
         eater->hate().setCurrentTarget(enemy);
         enemy->hate().setCurrentTarget(eater);
         EXPECT_FALSE(eat->canStart());
         EXPECT_FALSE(eat->canStart());
         // Only the enemy's target is cleared. The eater still has its own, which shows that being
         // targeted is what blocks the start, not having a target.
         enemy->hate().setCurrentTarget(nullptr);
         EXPECT_TRUE(eat->canStart());
     }},
    {"DestroyCorpse's blow of 25 hits its enemies within 100 of the body, and the body is gone for good",
     [](S& s) {
         Actor* smasher = s.monster("MonsterFixtureGrunt", 400, 400);
         Actor* body = s.monster("MonsterFixtureBrute", 480, 400);
         // The near hero stands 80 from the body but 160 from the smasher, and the far one 160
         // from the body. Near is hit only if the 100 is measured from the body.
         Player* near = addClassedHero("Warrior", WorldPosition{0, 560, 400, true});
         Player* far = addClassedHero("Warrior", WorldPosition{0, 640, 400, true});
         S::kill(body);
         const int32_t nearBefore = near->health(), farBefore = far->health();
         auto* destroy = s.only<BehaviorDestroyCorpse>(smasher, ActorBehavior::DestroyCorpse,
                                                       {{"MaxRange", "200"}, {"DestroyTime", "2"}});
         // The first ask starts the wait of 2 to 2.2 s.
         EXPECT_FALSE(destroy->canStart());
         // 1.9 s falls short of the shortest wait of 2, and the further 0.3 makes 2.2, the
         // longest, so both answers hold whatever wait was drawn.
         CountdownTimer::tickAll(destroy->timers(), 1.9f);
         EXPECT_FALSE(destroy->canStart());
         CountdownTimer::tickAll(destroy->timers(), 0.3f);
         ASSERT_TRUE(destroy->canStart());
         // The blow lands inside start itself, so its results are read with no tick in between.
         destroy->start();
         EXPECT_LT(near->health(), nearBefore);
         EXPECT_EQ(far->health(), farBefore);
         EXPECT_EQ(body->death().deathState(), Actor::Removed);
         EXPECT_FALSE(destroy->shouldContinue());
         // The timer has been armed again for a full wait, at least the DestroyTime of 2.
         EXPECT_GE(destroy->destroyTimer().remaining, 2.0f);
         // Gone for good: nothing left to smash.
         EXPECT_EQ(destroy->findCorpse(), nullptr);
     }},
    {"RaiseDead raises the body it sees after its clip at priority 11, with the glow and the status effect",
     [](S& s) {
         Actor* raiser = s.monster("MonsterFixtureNecromancer", 400, 400);
         Actor* body = s.monster("MonsterFixtureGrunt", 480, 400);
         S::kill(body);
         auto* raise = s.only<BehaviorRaiseDead>(raiser, ActorBehavior::RaiseDead,
                                                 {{"MaxRange", "300"},
                                                  {"RaiseEntity", "MonsterFixtureGrunt"},
                                                  {"AnimName", "cast"},
                                                  {"EffectName", "Models/Test/raiseGlow.mdl"},
                                                  {"EffectTime", "2"},
                                                  {"StatusEffect", "EnhancementRaised"}});
         // A single tick both starts the behaviour and begins the clip, while the body stays dead
         // until later in the clip.
         S::tick({raiser});
         ASSERT_EQ(raiser->currentBehavior(), raise);
         EXPECT_EQ(raiser->animationName(), "cast");
         EXPECT_EQ(raiser->animationPriority(), BehaviorRaiseDead::kRaisePriority);
         EXPECT_EQ(S::effectsAt("Models/Test/raiseGlow.mdl"), 1);
         EXPECT_TRUE(body->isDead());
         for (int32_t i = 0; i < 40 && body->isDead(); ++i) S::tick({raiser});
         EXPECT_FALSE(body->isDead());
         EXPECT_NE(body->findStatusEffectByName("EnhancementRaised"), nullptr);
         EXPECT_FALSE(raise->shouldContinue());
     }},
    {"RaiseDead passes over a body it cannot see, of another kind, or that cannot be raised",
     [](S& s) {
         Actor* raiser = s.monster("MonsterFixtureNecromancer", 400, 400);
         // Inside the sealed cell: no line of sight.
         const WorldPosition cell = HallTiles::at(11, 3);
         // MaxRange is 2000 in this case, so the walls and not the distance must rule this body
         // out, although it is of the right kind.
         Actor* walled = s.monster("MonsterFixtureGrunt", cell.x, cell.y);
         Actor* brute = s.monster("MonsterFixtureBrute", 440, 400);
         Actor* lurker = s.monster("MonsterFixtureLurker", 360, 400);
         for (Actor* a : {walled, brute, lurker}) S::kill(a);
         auto* raise = s.only<BehaviorRaiseDead>(raiser, ActorBehavior::RaiseDead,
                                                 {{"MaxRange", "2000"}, {"RaiseEntity", "MonsterFixtureGrunt"}});
         EXPECT_EQ(raise->findCorpse(), nullptr);
         // A grunt in the open, 80 units away, proves that the search works and that the null
         // above came from the three bodies themselves.
         Actor* seen = s.monster("MonsterFixtureGrunt", 400, 480);
         S::kill(seen);
         EXPECT_EQ(raise->findCorpse(), seen);
     }},
    {"RaiseDead with RaiseAnyFriendly raises any kind whose relation to the raiser is above 1",
     [](S& s) {
         Actor* raiser = s.monster("MonsterFixtureNecromancer", 400, 400);
         Actor* foe = s.monster("MonsterFixtureBrute", 440, 400);
         foe->setFactionIndex(gFactionSystem->findFaction("FactionFixtureHeroes"));
         S::kill(foe);
         auto* raise = s.only<BehaviorRaiseDead>(raiser, ActorBehavior::RaiseDead,
                                                 {{"MaxRange", "300"}, {"RaiseAnyFriendly", "1"}});
         // Checks the premise first: if the fixture factions changed, the case stops here instead
         // of passing or failing for another reason.
         ASSERT_LE(gFactionSystem->getRelationLevel(raiser, foe), 1);
         EXPECT_EQ(raise->findCorpse(), nullptr);
         // Same kind and same 40 units as the foe, but with its faction left alone, so the
         // relation is what decides between them.
         Actor* neutral = s.monster("MonsterFixtureBrute", 360, 400);
         S::kill(neutral);
         ASSERT_GT(gFactionSystem->getRelationLevel(raiser, neutral), 1);
         EXPECT_EQ(raise->findCorpse(), neutral);
     }},
};

TEST(CorpseBehaviorTest, SmashingEatingAndRaisingEdgeCases) {
    for (const CorpseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop so that no bodies, effects or entries carry over between cases. A
        // failed ASSERT returns only from its own lambda, so the later cases still run.
        CorpseScene scene;
        c.run(scene);
    }
}

}  // namespace
