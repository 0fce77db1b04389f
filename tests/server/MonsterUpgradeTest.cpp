// A monster that kills may grow stronger, on the monster fixture's hall: a
// grunt kills a hater through the combat system's kill road while a hero
// listens. With the victim's upgrade chance the killer gives way to a rarer
// grunt on its spot and everyone hears of it; the killer's party mates, a
// unique killer, a risen undead and a zero chance leave everything as it
// was. The monsters and the hero are set up through the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/SafeClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/creatures/CombatSystem.h"

namespace {

constexpr float kTick = 0.05f;

struct UpgradeCase {
    const char* name;
    float chance;        // MonsterKillMonsterUpgradeChance
    int32_t rarity;      // the killer's
    bool undead;         // the killer holds EnhancementNewUndead
    bool followerKills;  // the leader's follower makes the kill
    bool leaderGrows;    // the leader gives way to a rarer grunt
    bool followerGrows;
};

const UpgradeCase kCases[] = {
    {"a normal killer with the chance grows", 1.0f, MonsterRarity::Normal, false, false, true, false},
    {"only the killer grows, not its party", 1.0f, MonsterRarity::Normal, false, true, false, true},
    {"no chance, no growth", 0.0f, MonsterRarity::Normal, false, false, false, false},
    {"a unique killer stays as it is", 1.0f, MonsterRarity::Unique, false, false, false, false},
    {"a risen undead stays as it is", 1.0f, MonsterRarity::Normal, true, false, false, false},
};

// The grunts other than those given, with where they stand.
std::vector<Actor*> otherGrunts(const std::vector<const Entity*>& known) {
    std::vector<Actor*> found;
    for (const EntitySlot& slot : gGame->entityTable()) {
        auto* actor = dynamic_cast<Actor*>(slot.entity);
        if (!actor || actor->monsterType() != MonsterWorld::type("MonsterFixtureGrunt")) continue;
        bool seen = false;
        for (const Entity* k : known) seen = seen || k == actor;
        if (!seen) found.push_back(actor);
    }
    return found;
}

bool heard(const ServerConnection& connection, const std::string& key) {
    for (const std::string& line : connection.texts())
        if (line.find(key) != std::string::npos) return true;
    return false;
}

TEST(MonsterUpgradeTest, AKillerGrowsByItsVictimsChance) {
    for (const UpgradeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        MonsterWorld world;
        ASSERT_TRUE(world.built());
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        gGameData->monsterKillMonsterUpgradeChance = c.chance;
        gRandomSystem->seed(0, 1u);
        Player* hero = addClassedHero("Warrior", HallTiles::at(3, 12));
        const ServerConnection& ears = world.server().connect(hero);

        Actor* leaderActor =
            MonsterWorld::placeAwakeMonster("MonsterFixtureGrunt", HallTiles::at(5, 4).x, HallTiles::at(5, 4).y);
        Actor* followerActor =
            MonsterWorld::placeAwakeMonster("MonsterFixtureGrunt", HallTiles::at(7, 4).x, HallTiles::at(7, 4).y);
        Actor* victim = MonsterWorld::placeMonster("MonsterFixtureHater", HallTiles::at(6, 5).x, HallTiles::at(6, 5).y);
        ASSERT_TRUE(leaderActor && followerActor && victim);
        leaderActor->setMonsterRarity(c.rarity);
        leaderActor->setFacing(3);
        Sentient::attachFollower(-1, followerActor, leaderActor);
        ASSERT_EQ(followerActor->leader(), leaderActor);
        Actor* killerActor = c.followerKills ? followerActor : leaderActor;
        if (c.undead) killerActor->addStatusEffectByName("EnhancementNewUndead", killerActor, 1.0f);
        SafePointer<Entity> leader(leaderActor), follower(followerActor);

        const WorldPosition killerAt = killerActor->position();
        const int32_t killerFacing = killerActor->facing();
        victim->setHealth(0);
        gCombatSystem->onKilled(victim, killerActor, true, nullptr);
        // The rarer grunt stands in the killer's place at once.
        const std::vector<Actor*> grown = otherGrunts({leader.get(), follower.get()});
        ASSERT_EQ(grown.size(), size_t(c.leaderGrows || c.followerGrows ? 1 : 0));
        EXPECT_EQ(heard(ears, "$$NormalMonsterUpgrade"), !grown.empty());
        if (!grown.empty()) {
            const Actor* rarer = grown.front();
            EXPECT_GE(rarer->monsterRarity(), MonsterRarity::Common);
            EXPECT_LE(rarer->monsterRarity(), MonsterRarity::Uncommon);
            EXPECT_TRUE(rarer->position().withinDistance(killerAt, 0.01f));
            EXPECT_EQ(rarer->facing(), killerFacing);
            EXPECT_FALSE(rarer->flags() & EntityFlag::Hidden);
        }
        // The killer itself goes on the next tick.
        gGame->update(kTick);
        EXPECT_EQ(leader.get() == nullptr, c.leaderGrows);
        EXPECT_EQ(follower.get() == nullptr, c.followerGrows);
    }
}

}  // namespace
