// The death road on the monster fixture: three attackers wound a brute and
// the last blow's credit goes to whom it answers to; its money and loot
// fall; it dies, lies dead, fades after its DeathFadeTime and is removed
// 5.5 s later; a victim of the killer stands up as its undead 6 s after it
// lay dead. Against its golden log, and the same on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "gamedata/EnumNames.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"

namespace {

constexpr float kTick = 0.05f;

const char* stateName(int32_t state) {
    static const char* const kNames[] = {"alive", "dying", "dead", "fading", "removed"};
    return state >= 0 && state < 5 ? kNames[state] : "?";
}

Actor* spawnActor(const char* typeName, int32_t level, int32_t column, int32_t row) {
    auto* actor = new Actor();
    actor->storePosition(HallTiles::at(column, row));
    actor->setOrigin(HallTiles::at(column, row));
    actor->setupFromMonsterEntry(MonsterWorld::type(typeName), level, false);
    gGame->addEntity(actor, 0, false);
    return actor;
}

// What lies on the ground within the radius, in entity-table order.
std::string groundAround(const WorldPosition& where, float radius) {
    std::ostringstream out;
    for (const auto& slot : gGame->entityTable()) {
        const auto* ground = dynamic_cast<const ItemGround*>(slot.entity);
        if (!ground || !ground->item()) continue;
        if (vec2Length(where.offsetTo(ground->position())) > radius) continue;
        out << " " << ground->item()->entryName() << "x" << ground->item()->stackCount;
    }
    return out.str();
}

std::string hateOf(const Actor* actor, const std::vector<std::pair<const Entity*, const char*>>& names) {
    std::ostringstream out;
    for (const HateEntry& entry : actor->hateList()) {
        const char* name = "other";
        for (const auto& [entity, label] : names)
            if (entry.entity.get() == entity) name = label;
        out << " " << name << "=" << entry.hate;
    }
    return out.str();
}

// One actor's death states as they change, with the tick they were seen at.
class DeathWatch {
public:
    DeathWatch(const char* name, Actor* actor) : name_(name), actor_(actor), state_(actor->deathState()) {}
    void look(std::ostream& log, int32_t tick) {
        if (done_) return;
        if (!actor_) {
            log << tick << " " << name_ << " deleted\n";
            done_ = true;
            return;
        }
        if (actor_->deathState() == state_) return;
        state_ = actor_->deathState();
        log << tick << " " << name_ << " " << stateName(state_) << " opacity " << actor_->opacity();
        if (state_ == 0)
            log << " health " << actor_->health() << "/" << actor_->maxHealth() << " undead "
                << (actor_->findStatusEffectByName("EnhancementNewUndead") != nullptr) << " counts "
                << actor_->countsForLevelClear();
        log << "\n";
    }
    bool done() const { return done_; }

private:
    const char* name_;
    SafePointer<Actor> actor_;
    int32_t state_;
    bool done_ = false;
};

std::string runDeathRoad() {
    MonsterWorld world(1);
    gRandomSystem->seed(0, 1u);
    std::ostringstream log;
    Player* hero = addClassedHero("Warrior", HallTiles::at(4, 10));
    Actor* brute = spawnActor("MonsterFixtureBrute", 1, 5, 10);
    Actor* pet = spawnActor("MonsterFixtureHater", 3, 5, 11);
    Actor* ally = spawnActor("MonsterFixtureHater", 3, 6, 10);
    Actor* killer = spawnActor("MonsterFixtureKiller", 5, 10, 13);
    Actor* victim = spawnActor("MonsterFixtureBrute", 2, 11, 13);
    Sentient::attachFollower(-1, pet, hero);
    brute->stats().set(CharacterStat::Money, 53);
    const WorldPosition grave = brute->position();
    log << "brute health " << brute->health() << "/" << brute->maxHealth() << " opacity " << brute->opacity()
        << " money " << brute->stats().get(CharacterStat::Money) << "\n";

    DeathWatch watches[] = {{"brute", brute}, {"victim", victim}};
    float nextSwing = 0.0f;
    bool lootSeen = false;
    for (int32_t tick = 0; tick < 800 && !(watches[0].done() && watches[1].done()); ++tick) {
        gGame->update(kTick);
        const float now = float(tick + 1) * kTick;
        for (DeathWatch& watch : watches) watch.look(log, tick);
        if (!lootSeen && watches[0].done() == false && brute->deathState() != 0) {
            log << tick << " ground" << groundAround(grave, 160.0f) << "\n";
            lootSeen = true;
        }
        if (tick == 10) {
            // Its blows until the victim falls (resistances take their share).
            for (int32_t blow = 0; blow < 5 && !victim->isDead(); ++blow) {
                const int32_t dealt = gCombatSystem->applyFixedDamage(victim->health(), killer, victim,
                                                                      DamageType::Physical, false, false);
                log << tick << " killer hits victim " << dealt << " health " << victim->health() << "\n";
            }
            log << tick << " victim credit " << (victim->killer() == killer ? "killer" : "other") << "\n";
        }
        if (watches[0].done() || brute->isDead()) continue;
        if (now >= nextSwing) {
            nextSwing += float(hero->stats().get(CharacterStat::AttackSpeed)) / 1000.0f;
            const int32_t dealt = gCombatSystem->attack(brute, hero, nullptr, false, 1.0f);
            log << tick << " hero hits " << dealt << " health " << brute->health() << "\n";
        }
        if (tick % 20 == 5 && !brute->isDead()) {
            const int32_t dealt = gCombatSystem->applyFixedDamage(9, ally, brute, DamageType::Physical, false, false);
            log << tick << " ally hits " << dealt << " health " << brute->health() << "\n";
        }
        // The hero's follower lands the last blow once the brute is nearly down.
        if (!brute->isDead() && brute->health() * 4 <= brute->maxHealth()) {
            log << tick << " hate" << hateOf(brute, {{hero, "hero"}, {pet, "pet"}, {ally, "ally"}}) << "\n";
            const int32_t dealt =
                gCombatSystem->applyFixedDamage(brute->health(), pet, brute, DamageType::Physical, false, false);
            const Entity* credit = brute->killer();
            log << tick << " pet hits " << dealt << " credit "
                << (credit == hero   ? "hero"
                    : credit == pet  ? "pet"
                    : credit == ally ? "ally"
                                     : "none")
                << "\n";
        }
    }
    return log.str();
}

TEST(ActorTest, DeathRoadScenario) {
    const std::string first = runDeathRoad();
    const std::string golden = fixturePath("server/monsters/death_road.log");
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << first;
    EXPECT_EQ(first, readWholeFile(golden));
    EXPECT_EQ(runDeathRoad(), first);
}

}  // namespace
