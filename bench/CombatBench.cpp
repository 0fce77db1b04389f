// Combat's hot paths on the combat fixture base: recalculateStats of a
// classed sentient (the target: under 20 us, also with 30 status effects),
// one CombatSystem::attack on a target with armour and resistances (under
// 2 us), on the effects fixture base one sentient update with 30 active
// effects ticking, the marks of a fight and one recalculation (under 20 us),
// recalculateStats of a hero with 18 items, 30 effects and 60 skills (under
// 20 us), on the skill fixture base the AI's skill choice (under 5 us), and a
// tick with 50 projectiles in flight (under 0.5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Projectile.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "shared/DamageRangeList.h"
#include "support/TestSupport.h"

namespace {

SystemsSetup benchSetup(const char* base = "server/combat") {
    SystemsSetup s;
    s.base = fixturePath(base);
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
    for (int32_t i = 0; i < 5; ++i) hero->stats().set(CharacterStat::BaseStrength + i, c->baseAttributes[i]);
    hero->storePosition(WorldPosition{0, x, 100.0f, true});
    hero->recalculateStats(true);
    return hero;
}

void BM_RecalculateStats(benchmark::State& state) {
    SystemsEnvironment env(benchSetup());
    Player* hero = makeHero("WarriorMale", 100.0f);
    for (auto _ : state) {
        hero->recalculateStats(false);
        benchmark::DoNotOptimize(hero->maxHealth());
    }
    delete hero;
}
BENCHMARK(BM_RecalculateStats);

void BM_Attack(benchmark::State& state) {
    SystemsEnvironment env(benchSetup());
    Player* attacker = makeHero("WarriorMale", 100.0f);
    Player* target = makeHero("RogueMale", 140.0f);
    target->stats().set(CharacterStat::Armor, 40);
    target->stats().set(CharacterStat::ResistancePhysical, 15);
    target->stats().set(CharacterStat::ResistanceFire, 15);
    // The target never falls: health goes back after every hit.
    target->setMaxHealth(1000000);
    for (auto _ : state) {
        target->setHealth(target->maxHealth());
        benchmark::DoNotOptimize(gCombatSystem->attack(target, attacker, nullptr, true, 1.0f));
    }
    delete attacker;
    delete target;
}
BENCHMARK(BM_Attack);

constexpr int32_t kEffects = 30;

// 30 lasting effects on a hero of the effects fixture, and two opponents
// whose exchanges leave marks.
struct EffectsScene {
    SystemsEnvironment env{benchSetup("server/effects")};
    Player* hero = nullptr;
    Player* foes[2] = {nullptr, nullptr};
    EffectsScene() {
        hero = new Player();
        hero->storePosition(WorldPosition{0, 100.0f, 100.0f, true});
        hero->recalculateStats(true);
        gGame->addEntity(hero, 0, false);
        for (int32_t i = 0; i < 2; ++i) {
            foes[i] = new Player();
            foes[i]->storePosition(WorldPosition{0, 140.0f + 40.0f * float(i), 100.0f, true});
            gGame->addEntity(foes[i], 0, false);
            hero->addCombatOpponent(foes[i]);
        }
        for (int32_t i = 0; i < kEffects; ++i) hero->addStatusEffectByName("EffectSteady", foes[i % 2], 1.0f);
    }
    ~EffectsScene() { gGame->clear(); }
};

void BM_RecalculateStatsWithEffects(benchmark::State& state) {
    EffectsScene scene;
    if (scene.hero->statusEffects().size() != size_t(kEffects)) state.SkipWithError("the effects did not all join");
    for (auto _ : state) {
        scene.hero->recalculateStats(false);
        benchmark::DoNotOptimize(scene.hero->maxHealth());
    }
}
BENCHMARK(BM_RecalculateStatsWithEffects);

void BM_SentientUpdateWithEffects(benchmark::State& state) {
    EffectsScene scene;
    if (scene.hero->statusEffects().size() != size_t(kEffects)) state.SkipWithError("the effects did not all join");
    Player* hero = scene.hero;
    for (auto _ : state) {
        hero->setHealth(hero->maxHealth() / 2);
        hero->setEntityState(EntityState::Block, scene.foes[0]);
        hero->setEntityState(EntityState::Hit, scene.foes[1]);
        hero->update(0.05f);
        // The update whose tick ended an effect recalculates once.
        hero->recalculateStats(false);
        benchmark::DoNotOptimize(hero->entityStates());
    }
}
BENCHMARK(BM_SentientUpdateWithEffects);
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
    for (int32_t stat = CharacterStat::Skill1; stat <= CharacterStat::Skill60; ++stat) hero->stats().set(stat, 3);
    hero->skills()->rebuild(hero, hero->characterClass());
    for (int32_t slot = 0; slot < Inventory::kEquipmentSlots; ++slot) {
        auto* item = new Item();
        item->setEntry(gDatabase->findEntry("GearBench"));
        item->applyModifiers();
        item->finishSetup();
        hero->inventory()->putItem(InventoryGroupIndex::Equipment, slot, item);
    }
    for (int32_t i = 0; i < 30; ++i) hero->addStatusEffectByName("EffectBench", hero, 1.0f);
    hero->recalculateStats(false);
    state.counters["items"] = double(hero->inventory()->countItems(InventoryGroupIndex::Equipment));
    state.counters["effects"] = double(hero->statusEffects().size());
    state.counters["skills"] = double(hero->skills() ? hero->skills()->skills.size() : 0);
    for (auto _ : state) {
        hero->recalculateStats(false);
        benchmark::DoNotOptimize(hero->maxHealth());
    }
    delete hero;
}
BENCHMARK(BM_RecalculateStatsGeared);

// The AI's choice among 8 skills of a monster with a target in view (the
// target: under 5 us), on the skill fixture base.
class ChoosingActor : public Actor {
public:
    Entity* getCurrentTarget() const override { return target; }
    Entity* target = nullptr;
};

void BM_ChooseAISkill(benchmark::State& state) {
    SystemsEnvironment env(benchSetup("server/skills"));
    auto* actor = new ChoosingActor();
    actor->setClass(gGameData->findCharacterClassIndex("ClassSkillTest"), true);
    actor->skills()->rebuild(actor, actor->characterClass());
    actor->storePosition(WorldPosition{0, 100.0f, 100.0f, true});
    actor->recalculateStats(true);
    actor->stats().set(CharacterStat::Power, 100);
    auto* target = new Player();
    target->setClass(gGameData->findCharacterClassIndex("ClassSkillTest"), true);
    target->storePosition(WorldPosition{0, 150.0f, 100.0f, true});
    target->recalculateStats(true);
    actor->target = target;
    if (actor->skills()->skills.size() != 8) state.SkipWithError("the fixture class must have 8 skills");
    for (auto _ : state) {
        actor->skills()->chooseAISkill(actor);
        benchmark::DoNotOptimize(actor->skills()->aiChoice());
    }
    delete actor;
    delete target;
}
BENCHMARK(BM_ChooseAISkill);

// One server tick with 50 projectiles in flight (under 0.5 ms): 30 homing
// bolts and 10 straight darts that are put back at their start after every
// tick so that they never arrive, and 10 still rings that sweep for victims.
void BM_ProjectilesInFlight(benchmark::State& state) {
    SystemsSetup setup = benchSetup("server/projectiles");
    setup.steps = {"listeners"};
    SystemsEnvironment env(std::move(setup));
    gGame->levels().levelRecords().push_back(std::make_unique<LevelRecord>());
    // The victims are plain creatures: heroes never hurt one another.
    auto place = [](float x, float y, bool isHero) {
        Sentient* hero = isHero ? new Player() : new Sentient();
        hero->stats().set(CharacterStat::Level, 1);
        hero->storePosition(WorldPosition{0, x, y, true});
        hero->setRadius(16.0f);
        hero->recalculateStats(true);
        hero->setMaxHealth(1000000);
        hero->setHealth(hero->maxHealth());
        gGame->addEntity(hero, 0, false);
        return hero;
    };
    Sentient* source = place(100.0f, 500.0f, true);
    source->setFacing(2);
    Sentient* far = place(1000.0f, 500.0f, false);
    for (int32_t i = 0; i < 6; ++i) place(60.0f + 20.0f * float(i), 560.0f, false);
    DamageRangeList damage;
    damage.add(DamageType::Physical, 1, 1);
    const WorldPosition3 aim = makeWorldPosition(far->position());
    std::vector<Projectile*> flying;
    for (int32_t i = 0; i < 50; ++i) {
        const char* name = i < 30 ? "TestBolt" : i < 40 ? "TestDart" : "TestBenchRing";
        Projectile* p = Projectile::spawn(name, &damage, false, false, source, far, aim, nullptr, 1, 0.0f, nullptr,
                                          nullptr, 0.0f, false);
        if (i < 40) flying.push_back(p);
    }
    const WorldPosition start = source->position();
    for (auto _ : state) {
        gGame->update(0.05f);
        for (Projectile* p : flying) p->setPosition(start);
    }
    state.counters["entities"] = double(gGame->countLiveEntities());
    gGame->clear();
}
BENCHMARK(BM_ProjectilesInFlight);

}  // namespace
