// The hostile sub-folder of the monster fixture: data written to hurt (summon
// counts of a million, a million powerup tries, a spawner of its own kind, a
// raise loop of bombers that call up more bombers at their death, a death
// skill that would raise its own user) run for 600 ticks around a hero. Each
// fault gives its one warning and the creatures never reach past the
// threshold; the tick times are reported, not held to a bound here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/behaviors/BehaviorStack.h"
#include "server/creatures/Skill.h"
#include "support/PrintCapture.h"

namespace {

Actor* monster(const char* typeName, float x, float y) {
    Actor* actor = MonsterWorld::placeAwakeMonster(typeName, x, y);
    EXPECT_NE(actor, nullptr) << typeName;
    return actor;
}

int32_t countActors() {
    int32_t count = 0;
    for (const EntitySlot& slot : gGame->entityTable())
        count += slot.entity && slot.entity->getEntityType() == EntityTypeCode::Actor;
    return count;
}

int32_t countOfType(const char* typeName) {
    const MonsterTypeDefinition* type = MonsterWorld::type(typeName);
    int32_t count = 0;
    for (const EntitySlot& slot : gGame->entityTable()) {
        const auto* actor = dynamic_cast<const Actor*>(slot.entity);
        count += actor && actor->monsterType() == type;
    }
    return count;
}

TEST(HostileMonsters, EachFaultWarnsOnceAndTheCreaturesStayBelowTheThreshold) {
    MonsterWorld world(1, "server/monsters/hostile");
    PrintCapture warnings({MessageWarning});
    ASSERT_TRUE(world.built());
    Player* hero = addClassedHero("Warrior", WorldPosition{0, 300, 300, true});
    hero->setFlags(hero->flags() | EntityFlag::TakeNoDamage);
    monster("MonsterHostileBreeder", 400, 300);
    monster("MonsterHostileBomber", 300, 400);
    monster("MonsterHostileBomber", 200, 400);
    monster("MonsterHostileRaiser", 500, 400);
    SafePointer<Actor> riser(monster("MonsterHostileRiser", 200, 250));
    Actor* user = monster("MonsterFixtureGrunt", 550, 250);
    ASSERT_FALSE(HasFailure());
    // The breeder's template names its own type: one warning when it is read.
    BehaviorStack breederStack;
    breederStack.load(gGameData->findMonsterArchetype("ArchetypeHostileBreeder"), "BehaviorStackHostileBreeder");
    EXPECT_EQ(warnings.countWith("SpawnerDataHostileBreeder", "never spawned"), 1);
    warnings.clear();
    // Plain entities fill the table to 20 short of the bound, so the brood
    // meets it soon.
    while (gGame->countLiveEntities() < gGame->rules().purgeEntitiesThreshold * float(Game::kEntitySlots) - 20.0f) {
        auto* filler = new Entity();
        filler->storePosition(WorldPosition{0, 40, 40, true});
        ASSERT_NE(gGame->addEntity(filler, 0, false), -1);
    }

    const int32_t actorsBefore = countActors();
    const int32_t fillers = gGame->countLiveEntities() - actorsBefore - 1;
    Skill* horde = user->addSkillByDefinition("SkillHostileHorde");
    Skill* reroll = user->addSkillByDefinition("SkillHostileReroll");
    ASSERT_NE(horde, nullptr);
    ASSERT_NE(reroll, nullptr);
    Skill::use(horde, user, user, 0, true);
    Skill::use(reroll, user, user, 0, true);

    const int32_t limit = int32_t(gGame->rules().purgeEntitiesThreshold * float(Game::kEntitySlots)) + 1;
    int32_t mostActors = 0, mostLive = 0;
    bool riserRose = false, riserDied = false;
    std::vector<double> tickMs;
    for (int32_t tick = 0; tick < 600; ++tick) {
        const auto started = std::chrono::steady_clock::now();
        gGame->update(0.05f);
        tickMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        mostActors = std::max(mostActors, countActors());
        mostLive = std::max(mostLive, gGame->countLiveEntities());
        if (tick == 0) {
            EXPECT_LE(countActors(), actorsBefore + Skill::kMaxSummonsPerUse);
        }
        if (riser.get()) {
            if (riser->death().deathState() >= Actor::Dead) riserDied = true;
            if (riserDied && riser->isAlive()) riserRose = true;
        }
    }
    EXPECT_EQ(warnings.countWith("SkillHostileHorde", "1000000 monsters in one use; 32 are made"), 1);
    EXPECT_EQ(warnings.countWith("SkillHostileReroll", "1000000 times; 64 are made"), 1);
    // Summons refused at the bound are reported once per skill, not every
    // use.
    EXPECT_LE(warnings.countWith("SkillHostileBrood", "no monster"), 1);
    EXPECT_EQ(warnings.countWith("SkillHostileHorde", "no monster"), 1);
    EXPECT_EQ(warnings.countWith("SpawnerDataHostileBreeder", ""), 0);
    EXPECT_EQ(countOfType("MonsterHostileBreeder"), 1);
    EXPECT_LE(mostActors + fillers, limit);
    EXPECT_LT(mostLive, Game::kEntitySlots);
    EXPECT_TRUE(riserDied);
    EXPECT_FALSE(riserRose);

    std::sort(tickMs.begin(), tickMs.end());
    std::printf("hostile run: %zu ticks, median %.2f ms, p99 %.2f ms, slowest %.2f ms; at most %d actors, %d live\n",
                tickMs.size(), tickMs[tickMs.size() / 2], tickMs[tickMs.size() * 99 / 100], tickMs.back(), mostActors,
                mostLive);
}

}  // namespace
