// A crowd of warders and prowlers around two heroes set up through the
// server, 2,000 ticks: the warders cry to lift their kin, hunt the heroes
// and fall to the heroes' blows. The log of who takes the cry, which skill
// each monster's AI prefers, the falls and the heroes' wounds is kept as a
// golden file, so a change in how a buff finds its target shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "gamedata/SkillDefinition.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Skill.h"

namespace {

constexpr int32_t kTicks = 2000;
constexpr float kTick = 0.05f;

struct Watched {
    SafePointer<Actor> actor;
    std::string name;
    bool cried = false;
    std::string choice = "none";
    bool fallen = false;
};

std::string choiceOf(Actor* actor) {
    const Skill* skill = actor->skills() ? actor->skills()->aiChoice() : nullptr;
    return skill && skill->definition ? skill->definition->name : "none";
}

std::string runCrowd() {
    MonsterWorld world(1, "server/monsters", false, "World");
    EXPECT_TRUE(world.built());
    gRandomSystem->seed(0, 7u);
    Player* heroes[2] = {addClassedHero("Warrior", HallTiles::at(3, 2)),
                         addClassedHero("Warrior", HallTiles::at(12, 5))};
    for (Player* hero : heroes) world.server().connect(hero);
    std::vector<Watched> crowd;
    for (int32_t i = 0; i < 18; ++i) {
        const bool warder = i % 3 != 2;
        const WorldPosition home = HallTiles::at(1 + (i * 5) % 14, 1 + (i * 3) % 6);
        Actor* actor =
            MonsterWorld::placeAwakeMonster(warder ? "MonsterFixtureWarder" : "MonsterFixtureProwler", home.x, home.y);
        EXPECT_NE(actor, nullptr);
        if (!actor) continue;
        actor->setAiActive(true);
        crowd.push_back(Watched{SafePointer<Actor>(actor), (warder ? "warder" : "prowler") + std::to_string(i)});
    }
    const auto nameOf = [&](const Entity* entity) -> std::string {
        for (const Watched& w : crowd)
            if (w.actor.get() == entity) return w.name;
        return entity ? "another" : "nobody";
    };
    std::ostringstream log;
    int32_t cries = 0;
    int32_t heroHealth[2] = {heroes[0]->health(), heroes[1]->health()};
    for (int32_t tick = 0; tick < kTicks; ++tick) {
        // Every two seconds each hero strikes the nearest standing monster.
        if (tick % 40 == 39)
            for (Player* hero : heroes) {
                Actor* nearest = nullptr;
                for (const Watched& w : crowd)
                    if (Actor* actor = w.actor.get();
                        actor && !actor->isDead() &&
                        (!nearest || hero->distanceTo(actor, false) < hero->distanceTo(nearest, false)))
                        nearest = actor;
                if (nearest) gCombatSystem->applyFixedDamage(15, hero, nearest, DamageType::Physical, false, false);
            }
        gGame->update(kTick);
        for (Watched& w : crowd) {
            Actor* actor = w.actor.get();
            if (!actor) continue;
            const bool cried = actor->findStatusEffectByName("EnhancementFixtureWarcry") != nullptr;
            if (cried != w.cried) {
                log << tick << " " << w.name << (cried ? " takes" : " loses") << " the cry\n";
                cries += cried ? 1 : 0;
                w.cried = cried;
            }
            const std::string choice = choiceOf(actor);
            if (choice != w.choice) {
                log << tick << " " << w.name << " prefers " << choice;
                // The buff's target as the AI would aim it now.
                if (choice == "Warcry")
                    log << " for " << nameOf(Skill::chooseAITarget(actor->skills()->aiChoice(), actor));
                log << "\n";
                w.choice = choice;
            }
            if (actor->isDead() && !w.fallen) {
                log << tick << " " << w.name << " falls\n";
                w.fallen = true;
            }
        }
        for (int32_t h = 0; h < 2; ++h) {
            if (heroes[h]->health() != heroHealth[h]) log << tick << " hero" << h << " " << heroes[h]->health() << "\n";
            // Potions keep the heroes standing.
            if (heroes[h]->health() < heroes[h]->maxHealth() / 2) {
                heroes[h]->setHealth(heroes[h]->maxHealth());
                log << tick << " hero" << h << " drinks\n";
            }
            heroHealth[h] = heroes[h]->health();
        }
    }
    int32_t fallen = 0;
    for (const Watched& w : crowd) fallen += w.fallen ? 1 : 0;
    log << "cries " << cries << " fallen " << fallen << "\n";
    // The scenario shows the buff's choice only when the cries go round and
    // the crowd thins.
    EXPECT_GE(cries, 12);
    EXPECT_GT(fallen, 0);
    return log.str();
}

TEST(CrowdBuffTest, WardersCryOverTwoThousandTicks) {
    const std::string first = runCrowd();
    const std::string golden = fixturePath("server/monsters/crowd_buff.log");
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << first;
    EXPECT_EQ(first, readWholeFile(golden));
}

}  // namespace
