// Combat's hot paths on the combat fixture base: recalculateStats of a
// classed sentient (the target: under 20 us, with effects, items and skills
// still to come) and one CombatSystem::attack on a target with armour and
// resistances (under 2 us).
#include <benchmark/benchmark.h>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Skill.h"
#include "server/objects/Item.h"
#include "support/TestSupport.h"

namespace {

SystemsSetup benchSetup() {
    SystemsSetup s;
    s.base = fixturePath("server/combat");
    s.console = true;
    s.readConfigFiles = true;
    s.random = true;
    s.database = true;
    s.loadDatabase = true;
    s.rows = {"listeners", "events", "gameData", "game"};
    return s;
}

Player* makeHero(const char* className, float x) {
    auto* hero = new Player();
    const int32_t index = gGameData->findCharacterClassIndex(className);
    hero->setClass(index, true);
    const CharacterClass* c = gGameData->getCharacterClass(index);
    for (int32_t i = 0; i < 5; ++i) hero->stats.set(CharacterStat::BaseStrength + i, c->baseAttributes[i]);
    hero->position = WorldPosition{0, x, 100.0f, true};
    hero->recalculateStats(true);
    return hero;
}

void BM_RecalculateStats(benchmark::State& state) {
    SystemsEnvironment env(benchSetup());
    Player* hero = makeHero("WarriorMale", 100.0f);
    for (auto _ : state) {
        hero->recalculateStats(false);
        benchmark::DoNotOptimize(hero->maxHealth);
    }
    delete hero;
}
BENCHMARK(BM_RecalculateStats);

void BM_Attack(benchmark::State& state) {
    SystemsEnvironment env(benchSetup());
    Player* attacker = makeHero("WarriorMale", 100.0f);
    Player* target = makeHero("RogueMale", 140.0f);
    target->stats.set(CharacterStat::Armor, 40);
    target->stats.set(CharacterStat::ResistancePhysical, 15);
    target->stats.set(CharacterStat::ResistanceFire, 15);
    // The target never falls: health goes back after every hit.
    target->maxHealth = 1000000;
    for (auto _ : state) {
        target->health = target->maxHealth;
        benchmark::DoNotOptimize(gCombatSystem->attack(target, attacker, nullptr, true, 1.0f));
    }
    delete attacker;
    delete target;
}
BENCHMARK(BM_Attack);

// A hero of the stats fixture in full gear (18 items), under 30 effects, with
// three trees of skills all learned (60): the target is under 20 us.
SystemsSetup statsSetup() {
    SystemsSetup s = benchSetup();
    s.base = fixturePath("server/statsbench");
    return s;
}

void BM_RecalculateStatsGeared(benchmark::State& state) {
    SystemsEnvironment env(statsSetup());
    Player* hero = makeHero("BenchHero", 100.0f);
    for (int32_t stat = CharacterStat::Skill1; stat <= CharacterStat::Skill60; ++stat) hero->stats.set(stat, 3);
    hero->skills->rebuild(hero, hero->characterClass);
    for (int32_t slot = 0; slot < Inventory::kEquipmentSlots; ++slot) {
        auto* item = new Item();
        item->setEntry(gDatabase->findEntry("GearBench"));
        item->applyModifiers();
        item->finishSetup();
        hero->inventory->putItem(InventoryGroupIndex::Equipment, slot, item);
    }
    for (int32_t i = 0; i < 30; ++i) hero->addStatusEffectByName("EffectBench", hero, 1.0f);
    hero->recalculateStats(false);
    state.counters["items"] = double(hero->inventory->countItems(InventoryGroupIndex::Equipment));
    state.counters["effects"] = double(hero->statusEffects.size());
    state.counters["skills"] = double(hero->skills ? hero->skills->skills.size() : 0);
    for (auto _ : state) {
        hero->recalculateStats(false);
        benchmark::DoNotOptimize(hero->maxHealth);
    }
    delete hero;
}
BENCHMARK(BM_RecalculateStatsGeared);

}  // namespace
