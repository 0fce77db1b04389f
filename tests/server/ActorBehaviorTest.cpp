// The pack hunt on the monster fixture's row of halls, seed 1: a grunt and a
// slinger sleep by their homes north of the pillar row while the hero stands
// in the next hall, more than 1,500 away from both. The hero walks in; each wakes as the hero comes within its
// IdleDistance, sees the hero, and comes for it: the grunt round the pillars
// to strike, the slinger up to its band to throw. The hero runs off; the
// grunt chases, gives up after its ChaseTime, grumbles, forgets the hero and
// walks home. One line per event against its golden log, the same on every
// run, and never more path searches in a tick than the game allows. The
// whole pack (below) adds a necromancer and a hero who fights back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "gamedata/EnumNames.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/behaviors/BehaviorBase.h"
#include "server/behaviors/BehaviorMelee.h"
#include "server/behaviors/BehaviorReturnHome.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Projectile.h"

namespace {

constexpr float kTick = 0.05f;
constexpr float kWalkSpeed = 100.0f;
constexpr float kRunSpeed = 300.0f;

std::vector<std::string>& printed() {
    static std::vector<std::string> lines;
    return lines;
}

// Everything an actor showed last tick, to tell what changed.
struct Watch {
    const char* name = "";
    Actor* actor = nullptr;
    bool active = true;
    const Entity* target = nullptr;
    int32_t behavior = -1;
    int32_t animationStarts = 0;
    bool blowQueued = false;
    bool melee = false;
    int32_t plannedFor = -1;  // the behaviour whose first walk was logged
    float crossedAt = -1.0f;  // the hero came within its IdleDistance
    float swungAt = -1.0f;
    int32_t blows = 0;
};

class PackHunt {
public:
    PackHunt() : world_(1, "server/monsters", false, "HallRow") {
        printed().clear();
        setPrintSink([](int, const std::string& text) {
            if (text.rfind("Active actors", 0) == 0) printed().push_back(text);
        });
        gUserVarSystem->getVar("ai_numActive")->setText("1");
    }
    ~PackHunt() {
        gUserVarSystem->getVar("ai_numActive")->setText("0");
        setPrintSink(nullptr);
    }
    PackHunt(const PackHunt&) = delete;
    PackHunt& operator=(const PackHunt&) = delete;

    std::string run();

protected:
    Actor* spawn(const char* typeName, const WorldPosition& home) {
        auto* actor = new Actor();
        actor->storePosition(home);
        actor->setOrigin(home);
        actor->setupFromMonsterEntry(MonsterWorld::type(typeName), 1, false);
        actor->setHomePosition(home);
        gGame->addEntity(actor, 0, false);
        return actor;
    }
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The hero moves towards the point at the speed; true once there.
    bool heroStep(const WorldPosition& to, float speed);
    void look(Watch& w);
    void lookAtShots();
    void lookAtSounds();
    // Who made a sound: the names given, else the hunt's own.
    const char* soundSource(const Entity* source) const;

    MonsterWorld world_;
    std::string log_;
    float now_ = 0.0f;
    Player* hero_ = nullptr;
    Actor* slinger_ = nullptr;
    size_t soundsSeen_ = 0;
    std::vector<const Entity*> shots_;
    std::string lastActive_;
    std::vector<std::pair<const Entity*, const char*>> names_;
};

void PackHunt::line(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%6.2f ", now_);
    log_ += stamp;
    log_ += text;
    log_ += '\n';
}

bool PackHunt::heroStep(const WorldPosition& to, float speed) {
    const Vec2 way = hero_->position().offsetTo(to);
    const float left = vec2Length(way);
    const float step = speed * kTick;
    WorldPosition next = to;
    if (left > step) next = offsetWorldPosition(hero_->position(), way * (step / left));
    hero_->setPosition(next);
    hero_->setOrigin(next);
    return left <= step;
}

// Pillars stand on row 7 at the even columns 2..12.
bool onPillar(const WorldPosition& p) {
    const int32_t column = int32_t(std::floor(p.x / HallTiles::kTile));
    const int32_t row = int32_t(std::floor(p.y / HallTiles::kTile));
    return row == 7 && column >= 2 && column <= 12 && column % 2 == 0;
}

void PackHunt::look(Watch& w) {
    Actor* a = w.actor;
    const float heroDistance = a->distanceTo(hero_, false);
    if (w.crossedAt < 0.0f && heroDistance < a->idleDistance()) w.crossedAt = now_;
    if (a->isAiActive() != w.active) {
        w.active = a->isAiActive();
        line("%s %s (hero %.1f away)", w.name, w.active ? "wakes" : "sleeps", heroDistance);
        if (w.active) {
            EXPECT_GE(w.crossedAt, 0.0f) << w.name;
            EXPECT_LE(now_ - w.crossedAt, 0.6f + 1e-3f) << w.name;
        }
    }
    if (a->getCurrentTarget() != w.target) {
        w.target = a->getCurrentTarget();
        if (w.target) {
            line("%s sees the hero %.1f away", w.name, heroDistance);
            EXPECT_LE(heroDistance, a->getSightRange(hero_)) << w.name;
            EXPECT_TRUE(a->hasLineOfSight(hero_)) << w.name;
        } else {
            line("%s forgets the hero (hates %d)", w.name, int32_t(a->hate().hateList().size()));
        }
    }
    if (a->currentBehaviorType() != w.behavior) {
        w.behavior = a->currentBehaviorType();
        line("%s: %s", w.name, w.behavior < 0 ? "no behaviour" : actorBehaviorName(w.behavior));
    }
    // The first road of each behaviour (a chase plans anew at each of the
    // hero's steps).
    if (a->movement().moving() && a->movement().path().stepCount > 0 && w.plannedFor != w.behavior) {
        w.plannedFor = w.behavior;
        line("%s plans %d steps to (%.0f, %.0f)", w.name, a->movement().path().stepCount, a->movement().pathGoal().x,
             a->movement().pathGoal().y);
    }
    EXPECT_FALSE(onPillar(a->position())) << w.name << " at " << a->position().x << ", " << a->position().y;
    if (a->animationStartCount() != w.animationStarts) {
        w.animationStarts = a->animationStartCount();
        if (w.melee && a->animationName() == "attack" && a->getCurrentTarget() == hero_) {
            w.swungAt = now_;
            line("%s swings at the hero %.1f away edge to edge", w.name, a->distanceTo(hero_, true));
        }
    }
    const bool queued = gGame->events().findTimedEvent(Sentient::attackEventType, a) != nullptr;
    if (w.blowQueued && !queued) {
        ++w.blows;
        line("%s's blow lands: hero health %d", w.name, hero_->health());
        const float marker = Entity::getAnimationTime("attack", a, "attackMarker");
        EXPECT_NEAR(now_ - w.swungAt, marker, kTick + 1e-3f) << w.name;
    }
    w.blowQueued = queued;
}

void PackHunt::lookAtShots() {
    for (const EntitySlot& slot : gGame->entityTable()) {
        const auto* shot = dynamic_cast<const Projectile*>(slot.entity);
        if (!shot || shot->getSource() != slinger_) continue;
        bool known = false;
        for (const Entity* seen : shots_) known = known || seen == shot;
        if (known) continue;
        shots_.push_back(shot);
        const float distance = slinger_->distanceTo(hero_, false);
        line("slinger throws a stone from %.1f away", distance);
        EXPECT_GE(distance, 80.0f);
        EXPECT_LE(distance, 300.0f);
    }
}

const char* PackHunt::soundSource(const Entity* source) const {
    for (const auto& [entity, name] : names_)
        if (source && entity == source) return name;
    return source == slinger_ ? "slinger" : source == hero_ ? "hero" : source ? "grunt" : "nobody";
}

void PackHunt::lookAtSounds() {
    const auto& sounds = world_.server().sounds;
    for (; soundsSeen_ < sounds.size(); ++soundsSeen_) {
        const CapturingServer::Sound& sound = sounds[soundsSeen_];
        line("sound %s from %s", sound.name.c_str(), soundSource(gGame->getEntity(sound.source)));
    }
}

std::string PackHunt::run() {
    EXPECT_TRUE(world_.built());
    // Everyone stands on grid points (16 + 32 k), where walks begin and end.
    Actor* grunt = spawn("MonsterFixtureGrunt", WorldPosition{0, 304, 752, true});
    slinger_ = spawn("MonsterFixtureSlinger", WorldPosition{0, 560, 752, true});
    // The hero's start: a grid point of the next hall east.
    WorldPosition start{0, gGameData->levelWidth + 944.0f, 208.0f, true};
    start.normalize();
    EXPECT_NE(start.level, 0) << "the hall has a neighbour to its east";
    hero_ = addClassedHero("Warrior", start);
    world_.server().connect(hero_);
    Watch watches[2];
    watches[0].name = "grunt";
    watches[0].actor = grunt;
    watches[0].melee = true;
    watches[1].name = "slinger";
    watches[1].actor = slinger_;

    // Both see the hero standing there through the gaps of the pillar row;
    // the grunt's way to it is round the pillars.
    const WorldPosition stand{0, 400, 304, true};
    const WorldPosition corner{0, 944, 80, true};
    const WorldPosition farCorner{0, 944, 944, true};
    int32_t maxSearches = 0;
    int32_t phase = 0;  // 0 waits, 1 walks in, 2 stands, 3 runs off
    bool home = false;
    bool wasReturning = false;
    bool gaveUp = false;
    int32_t heroHealth = hero_->health();
    auto* melee = [&]() -> BehaviorMelee* {
        for (const BehaviorPtr& b : grunt->behaviors())
            if (auto* m = dynamic_cast<BehaviorMelee*>(b.get())) return m;
        return nullptr;
    }();
    EXPECT_NE(melee, nullptr);

    for (int32_t tick = 0; tick < 1600 && !(home && !grunt->isAiActive()); ++tick) {
        now_ = float(tick) * kTick;
        if (phase == 0 && now_ >= 1.0f) {
            EXPECT_FALSE(grunt->isAiActive());
            EXPECT_FALSE(slinger_->isAiActive());
            phase = 1;
            const float nearest = std::min(grunt->distanceTo(hero_, false), slinger_->distanceTo(hero_, false));
            EXPECT_GE(nearest, 1500.0f);
            line("hero walks in from %.1f away", nearest);
        } else if (phase == 1 && heroStep(stand, kWalkSpeed)) {
            phase = 2;
            line("hero stands");
        } else if (phase == 2 && watches[0].blows >= 3) {
            phase = 3;
            line("hero runs off");
        } else if (phase == 3 && heroStep(corner, kRunSpeed)) {
            phase = 4;
        } else if (phase == 4) {
            heroStep(farCorner, kRunSpeed);
        }
        gGame->update(kTick);
        maxSearches = std::max(maxSearches, gGame->pathSearchesThisTick());
        if (!printed().empty() && printed().back() != lastActive_) {
            lastActive_ = printed().back();
            line("%s", lastActive_.substr(0, lastActive_.size() - 1).c_str());
        }
        for (Watch& w : watches) look(w);
        lookAtShots();
        lookAtSounds();
        if (hero_->health() != heroHealth) {
            heroHealth = hero_->health();
            line("hero health %d", heroHealth);
        }
        if (melee && melee->gaveUp() && !gaveUp) {
            gaveUp = true;
            line("grunt gives up the chase after %.2f s", melee->chaseTime());
            EXPECT_GT(melee->chaseTime(), melee->chaseTimeLimit());
            EXPECT_LE(melee->chaseTime(), melee->chaseTimeLimit() + kTick + 1e-3f);
        }
        // Home once its walk home ends: on its spot, or at the end of a leg
        // that stops within the behaviour's home distance of it.
        const bool returning = grunt->currentBehaviorType() == ActorBehavior::ReturnHome;
        if (gaveUp && !home && (wasReturning || returning)) {
            const float fromHome = ActorMovement::positionDistance(grunt->position(), grunt->homePosition());
            if ((returning && grunt->position().withinDistance(grunt->homePosition(), 0.5f)) ||
                (!returning && fromHome < BehaviorReturnHome::kHomeDistance)) {
                home = true;
                line("grunt is home, %.1f from its spot", fromHome);
            }
        }
        wasReturning = returning;
    }
    EXPECT_TRUE(home);
    EXPECT_LT(maxSearches, Game::kPathSearchesPerTick);
    return log_;
}

std::string runPackHunt() {
    PackHunt hunt;
    return hunt.run();
}

// The whole pack, seed 1: a grunt and a necromancer sleep north of the
// pillar row, the necromancer by the far wall. The hero walks in and strikes back; three wounds break the
// grunt's nerve and it runs, the hero runs it down and kills it. The
// necromancer calls up husks that follow it and crumble after their time,
// and raises the grunt, which comes back for the hero.
class PackFull : public PackHunt {
public:
    std::string run();

private:
    // A husk the necromancer called up, watched until it crumbles.
    struct Husk {
        SafePointer<Actor> actor;
        Watch watch;
        float cameAt = 0.0f;
        bool followed = false;
        bool gone = false;
    };
    void strike(Actor* grunt);
    void lookAtHusks(Actor* necromancer);

    std::vector<std::unique_ptr<Husk>> husks_;
    float struckAt_ = -10.0f;
};

constexpr float kStrikeReach = 60.0f;
constexpr float kStrikeTime = 1.0f;
constexpr int32_t kStrikeDamage = 10;
constexpr float kHuskTime = 8.0f;
constexpr float kRaiseTime = 3.0f;
constexpr float kCastTime = 0.6f;  // the "cast" clip: 6 frames at 10 a second

void PackFull::strike(Actor* grunt) {
    if (now_ - struckAt_ < kStrikeTime || hero_->distanceTo(grunt, true) > kStrikeReach) return;
    struckAt_ = now_;
    gCombatSystem->applyFixedDamage(kStrikeDamage, hero_, grunt, DamageType::Physical, false, false);
    line("hero strikes the grunt: health %d, morale %.2f", grunt->health(), grunt->getMorale());
}

void PackFull::lookAtHusks(Actor* necromancer) {
    for (const EntitySlot& slot : gGame->entityTable()) {
        auto* actor = dynamic_cast<Actor*>(slot.entity);
        if (!actor || actor->monsterType() != MonsterWorld::type("MonsterFixtureHusk")) continue;
        bool known = false;
        for (const auto& husk : husks_) known = known || husk->actor.get() == actor;
        if (known) continue;
        auto husk = std::make_unique<Husk>();
        husk->actor = actor;
        husk->cameAt = now_;
        husk->watch.name = "husk";
        husk->watch.actor = actor;
        husk->watch.melee = true;
        line("necromancer calls up a husk %.1f away", necromancer->distanceTo(actor, false));
        EXPECT_EQ(actor->leader(), necromancer);
        EXPECT_NE(actor->findStatusEffectByName("EnhancementRaised"), nullptr);
        names_.emplace_back(actor, "husk");
        husks_.push_back(std::move(husk));
    }
    for (const auto& husk : husks_) {
        if (husk->gone) continue;
        if (!husk->actor.get()) {
            husk->gone = true;
            line("a husk crumbles after %.2f s", now_ - husk->cameAt);
            EXPECT_NEAR(now_ - husk->cameAt, kHuskTime, kTick + 1e-3f);
            continue;
        }
        if (!husk->followed && husk->actor->currentBehaviorType() == ActorBehavior::FollowLeader) {
            husk->followed = true;
            line("a husk follows the necromancer from %.1f away", husk->actor->distanceTo(necromancer, false));
        }
    }
}

std::string PackFull::run() {
    EXPECT_TRUE(world_.built());
    Actor* grunt = spawn("MonsterFixtureGrunt", WorldPosition{0, 304, 752, true});
    Actor* necromancer = spawn("MonsterFixtureNecromancer", WorldPosition{0, 336, 880, true});
    grunt->setMaxHealth(60);
    grunt->setHealth(60);
    hero_ = addClassedHero("Warrior", WorldPosition{0, 880, 80, true});
    world_.server().connect(hero_);
    names_ = {{grunt, "grunt"}, {necromancer, "necromancer"}, {hero_, "hero"}};
    Watch watches[2];
    watches[0].name = "grunt";
    watches[0].actor = grunt;
    watches[0].melee = true;
    watches[1].name = "necromancer";
    watches[1].actor = necromancer;
    const SafePointer<Actor> stays[2] = {SafePointer<Actor>(grunt), SafePointer<Actor>(necromancer)};

    const WorldPosition stand{0, 400, 304, true};
    int32_t phase = 0;  // 0 waits, 1 walks in, 2 fights, 3 runs the grunt down, 4 goes back, 5 stands
    float diedAt = -1.0f;
    float raisedAt = -1.0f;
    bool foughtAgain = false;
    for (int32_t tick = 0; tick < 2400 && !(foughtAgain && !husks_.empty() && husks_.back()->gone); ++tick) {
        now_ = float(tick) * kTick;
        if (phase == 0 && now_ >= 1.0f) {
            phase = 1;
            line("hero walks in");
        } else if (phase == 1 && heroStep(stand, kWalkSpeed)) {
            phase = 2;
            line("hero stands");
        } else if (phase == 2 || phase == 3) {
            if (phase == 2 && grunt->currentBehaviorType() == ActorBehavior::Retreat) {
                phase = 3;
                line("hero runs after the grunt");
                EXPECT_LT(grunt->getMorale(), 0.0f);
            }
            if (phase == 3) heroStep(grunt->position(), kRunSpeed / 2.0f);
            strike(grunt);
        } else if (phase == 4 && heroStep(stand, kWalkSpeed)) {
            phase = 5;
            line("hero stands again");
        }
        gGame->update(kTick);
        if (!printed().empty() && printed().back() != lastActive_) {
            lastActive_ = printed().back();
            line("%s", lastActive_.substr(0, lastActive_.size() - 1).c_str());
        }
        if (!stays[0].get() || !stays[1].get()) {
            ADD_FAILURE() << "the " << (stays[0].get() ? "necromancer" : "grunt") << " left the game at " << now_;
            break;
        }
        for (Watch& w : watches) look(w);
        lookAtHusks(necromancer);
        for (const auto& husk : husks_)
            if (!husk->gone && husk->actor.get()) look(husk->watch);
        lookAtSounds();
        if (diedAt < 0.0f && grunt->isDead()) {
            diedAt = now_;
            phase = 4;
            line("the grunt falls");
        }
        if (diedAt >= 0.0f && raisedAt < 0.0f && !grunt->isDead()) {
            raisedAt = now_;
            line("necromancer raises the grunt %.2f s after it fell", raisedAt - diedAt);
            // It looks for bodies every RaiseTime to 1.1 RaiseTime, then casts.
            // A call of the dead already begun is cast to its end first.
            EXPECT_LE(raisedAt - diedAt, 1.1f * kRaiseTime + 2.0f * kCastTime + kTick);
            EXPECT_NE(grunt->findStatusEffectByName("EnhancementRaised"), nullptr);
        }
        if (raisedAt >= 0.0f && !foughtAgain && watches[0].swungAt > raisedAt) {
            foughtAgain = true;
            line("the raised grunt fights again");
        }
        // The hero's potions keep it standing.
        if (hero_->health() < hero_->maxHealth() / 2) {
            hero_->setHealth(hero_->maxHealth());
            line("hero drinks a potion");
        }
    }
    EXPECT_GE(diedAt, 0.0f);
    EXPECT_GE(raisedAt, 0.0f);
    EXPECT_TRUE(foughtAgain);
    EXPECT_FALSE(husks_.empty());
    for (const auto& husk : husks_) EXPECT_TRUE(husk->gone);
    return log_;
}

std::string runPackFull() {
    PackFull pack;
    return pack.run();
}

TEST(ActorBehaviorTest, PackHuntScenario) {
    const std::string first = runPackHunt();
    const std::string golden = fixturePath("server/monsters/pack_hunt.log");
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << first;
    EXPECT_EQ(first, readWholeFile(golden));
    EXPECT_EQ(runPackHunt(), first);
}

TEST(ActorBehaviorTest, PackFullScenario) {
    const std::string first = runPackFull();
    const std::string golden = fixturePath("server/monsters/pack_full.log");
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << first;
    EXPECT_EQ(first, readWholeFile(golden));
    EXPECT_EQ(runPackFull(), first);
}

}  // namespace
