// The real start-up on the sample content with "ai_numActive 1": a hero that
// takes no damage stands on the heath, cleared of its own monsters, among
// mirelings, a cinder hound, a kiln
// warden it has struck and a husk it fights while a gravecaller looks on;
// farther off, mirelings that stay awake find coin and a second hound finds a
// dead husk. A wounded mireling runs, the others pick the coin up, the husk
// the hero kills is raised, the hound leaps at the hero as it walks to and
// fro, the other hound feeds and embers spread round
// the warden; the log stays clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/behaviors/BehaviorCorpse.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

WorldPosition offset(const WorldPosition& from, float dx, float dy) {
    WorldPosition where = from;
    where.x += dx;
    where.y += dy;
    return where;
}

// A monster of the type at the level, on the open spot nearest the place.
Actor* place(const char* typeName, int32_t level, const WorldPosition& where, bool awake) {
    MonsterTypeDefinition* type = gGameData->findMonsterType(typeName);
    if (!type) return nullptr;
    auto* actor = dynamic_cast<Actor*>(gSpawnSystem->createMonster(type, 0, level, false, false, true));
    if (!actor) return nullptr;
    actor->setPosition(gGame->nearestOpenSpot(where, 12, actor, actor->collisionMask()));
    actor->setOrigin(actor->position());
    actor->setHomePosition(actor->position());
    if (awake) actor->setCanSleep(false);
    if (gGame->addEntity(actor, 0, false) < 0) return nullptr;
    return actor;
}

// The eating behaviour of the actor's stack; null without one.
const BehaviorEatCorpse* eaterOf(const Actor* actor) {
    for (const BehaviorPtr& behavior : actor->behaviors())
        if (const auto* eat = dynamic_cast<const BehaviorEatCorpse*>(behavior.get())) return eat;
    return nullptr;
}

int32_t countByEntry(const char* entryName) {
    const DatabaseEntry* entry = gDatabase->findEntry(entryName);
    int32_t count = 0;
    for (const EntitySlot& slot : gGame->entityTable()) count += slot.entity && slot.entity->getEntry() == entry;
    return count;
}

TEST(MonsterTricksDriver, MirelingsFleeAndTakeCoinAHuskRisesHoundsLeapAndFeedAndEmbersSpread) {
    constexpr int32_t kHeath = 1;
    constexpr int kFrames = 1600;
    // The hero's two posts lie this far apart, within the hound's leap; it
    // walks as a client would, 15 units a tick, faster than the hound runs.
    constexpr float kStepBack = 280.0f;
    constexpr float kStride = 15.0f;
    constexpr int kRestFrames = 40;
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.script = {"setUserVar ai_numActive 1"};
    options.frames = kFrames;
    SafePointer<Player> hero;
    SafePointer<Actor> coward, hound, feeder, warden, fodder, husk, gravecaller;
    std::vector<SafePointer<Actor>> hoarders;
    std::vector<SafePointer<Entity>> coins;
    std::set<int32_t> cowardDid, houndDid;
    int32_t hoardersMoneyBefore = 0, hoardersMoneyAfter = 0, mostEmbers = 0, eaten = 0, leaps = 0;
    bool cowardRanAway = false, huskFell = false, huskRose = false, raisedMark = false;
    int32_t coinsLeft = -1;
    float cowardStartDistance = 0.0f, longestLeap = 0.0f, callerToBody = -1.0f;
    WorldPosition den, post, leapFrom, houndBefore;
    bool wasLeaping = false;
    const WorldPosition* walkingTo = nullptr;
    int restUntil = 0;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            startDriverWorld();
            ASSERT_TRUE(gGame->isStarted());
            const WorldPosition middle{kHeath, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
            hero = addClassedHero("WarriorMale", middle);
            den = gGame->nearestOpenSpot(middle, 12, hero.get(), hero->collisionMask());
            post = gGame->nearestOpenSpot(offset(den, -kStepBack, 0), 12, hero.get(), hero->collisionMask());
            hero->setPosition(den);
            hero->setOrigin(den);
            hero->setFlags(hero->flags() | EntityFlag::TakeNoDamage);
            coward = place("MonsterMireling2", 2, offset(den, 90, 0), false);
            hound = place("MonsterCinderHound1", 6, offset(den, 0, 260), false);
            warden = place("MonsterKilnWarden1", 6, offset(den, 0, -180), false);
            husk = place("MonsterHusk1", 2, offset(den, -40, 40), true);
            gravecaller = place("MonsterGravecaller1", 4, offset(den, -200, 200), true);
            for (int32_t i = 0; i < 2; ++i)
                hoarders.emplace_back(place("MonsterMireling2", 2, offset(den, 900, 60.0f * float(i)), true));
            feeder = place("MonsterCinderHound1", 6, offset(den, -900, 0), true);
            fodder = place("MonsterHusk1", 2, offset(den, -840, 0), true);
            for (Actor* actor :
                 {coward.get(), hound.get(), warden.get(), husk.get(), gravecaller.get(), feeder.get(), fodder.get()})
                ASSERT_NE(actor, nullptr);
            ASSERT_NE(eaterOf(feeder.get()), nullptr);
            for (const SafePointer<Actor>& hoarder : hoarders) {
                ASSERT_NE(hoarder.get(), nullptr);
                hoardersMoneyBefore += hoarder->stats().get(CharacterStat::Money);
            }
            for (int32_t i = 0; i < 2; ++i)
                coins.emplace_back(
                    static_cast<Entity*>(gSpawnSystem->createMoneyAmount(20, offset(den, 1050, 80.0f * float(i)))));
            for (const SafePointer<Entity>& coin : coins) ASSERT_NE(coin.get(), nullptr);
            cowardStartDistance = coward->distanceTo(hero.get(), false);
            // The hero has struck the warden and the hound: they know their
            // enemy from the start. It fights the husk beside it.
            warden->hate().addHate(10.0f, HateKind::Plain, hero.get());
            // The gravecaller stays to see its husk fall, whoever strikes it.
            gravecaller->setFlags(gravecaller->flags() | EntityFlag::TakeNoDamage);
            hound->hate().addHate(10.0f, HateKind::Plain, hero.get());
            // The hound outlasts the hero's blows, so that it keeps coming.
            hound->setFlags(hound->flags() | EntityFlag::TakeNoDamage);
            gGameData->autoAttack = true;
            hero->setAction(PlayerActionCode::Attack, husk->entityNumber());
        }
        if (!hero.get()) return;
        // The heath's own monsters go once they are spawned, so that only
        // the cast above acts.
        if (frame == 2) {
            std::set<const Entity*> cast = {coward.get(),      hound.get(),  warden.get(), husk.get(),
                                            gravecaller.get(), feeder.get(), fodder.get()};
            for (const SafePointer<Actor>& hoarder : hoarders) cast.insert(hoarder.get());
            std::vector<Entity*> strangers;
            for (const EntitySlot& slot : gGame->entityTable())
                if (dynamic_cast<Actor*>(slot.entity) && slot.entity->position().level == kHeath &&
                    !cast.count(slot.entity))
                    strangers.push_back(slot.entity);
            for (Entity* stranger : strangers) gGame->deleteEntity(stranger, true);
        }
        // The body the second hound finds.
        if (frame == 20) {
            fodder->takeDamage(fodder->maxHealth() * 10, nullptr, false, false, false, false, false, false);
        }
        // The hero wounds the mireling beside it below a quarter of its health.
        if (frame == 100 && coward.get() && coward->isAlive())
            coward->takeDamage(coward->health() - coward->maxHealth() / 10, hero.get(), false, false, false, false,
                               false, false);
        // And the husk it fights, so that it falls while the gravecaller
        // still stands at its post: idle, it wanders off now and then.
        if (frame == 100 && husk.get() && husk->isAlive())
            husk->takeDamage(husk->health() - husk->maxHealth() / 10, hero.get(), false, false, false, false, false,
                             false);
        if (coward.get() && coward->isAlive()) {
            cowardDid.insert(coward->currentBehaviorType());
            const float fromDen = vec2Length(den.offsetTo(coward->position()));
            if (frame > 100 && fromDen > cowardStartDistance + 150.0f) cowardRanAway = true;
        }
        if (husk.get()) {
            if (husk->isDead() && !huskFell && gravecaller.get())
                callerToBody = gravecaller->distanceTo(husk.get(), false);
            if (husk->isDead()) huskFell = true;
            if (huskFell && husk->isAlive()) {
                huskRose = true;
                raisedMark = raisedMark || husk->findStatusEffectByName("EnhancementRaised") != nullptr;
            }
        }
        // Once its husk has risen, the hero's client walks it to and fro
        // between its two posts, resting 2 s at each; till then it stands, so
        // that the gravecaller has no cause to blink away.
        if (huskRose) {
            if (!walkingTo && frame >= restUntil)
                walkingTo = vec2Length(hero->position().offsetTo(den)) < 1.0f ? &post : &den;
            if (walkingTo) {
                Vec2 way = hero->position().offsetTo(*walkingTo);
                const float left = vec2Normalize(way);
                WorldPosition next = *walkingTo;
                if (left > kStride) {
                    next = hero->position();
                    next.x += way.x * kStride;
                    next.y += way.y * kStride;
                } else {
                    walkingTo = nullptr;
                    restUntil = frame + kRestFrames;
                }
                hero->setPosition(next);
            }
        }
        if (hound.get()) {
            const bool leaping = hound->currentBehaviorType() == ActorBehavior::Jump;
            // The take-off happened in the last tick: from where the hound stood before it.
            if (leaping && !wasLeaping) leapFrom = houndBefore;
            houndBefore = hound->position();
            if (!leaping && wasLeaping) {
                ++leaps;
                longestLeap = std::max(longestLeap, vec2Length(leapFrom.offsetTo(hound->position())));
            }
            wasLeaping = leaping;
            houndDid.insert(hound->currentBehaviorType());
        }
        if (feeder.get()) eaten = eaterOf(feeder.get())->corpsesEaten();
        int32_t money = 0;
        for (const SafePointer<Actor>& hoarder : hoarders)
            money += hoarder.get() ? hoarder->stats().get(CharacterStat::Money) : 0;
        hoardersMoneyAfter = money;
        coinsLeft = 0;
        for (const SafePointer<Entity>& coin : coins) coinsLeft += coin.get() ? 1 : 0;
        mostEmbers = std::max(mostEmbers, countByEntry("ActorKilnEmber"));
        gGame->update(0.05f);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(cowardDid.count(ActorBehavior::Retreat));
    EXPECT_TRUE(cowardRanAway);
    EXPECT_EQ(hoardersMoneyAfter, hoardersMoneyBefore + 40);
    EXPECT_EQ(coinsLeft, 0);
    EXPECT_TRUE(huskFell);
    EXPECT_TRUE(huskRose) << "the gravecaller stood " << callerToBody << " from the body";
    EXPECT_TRUE(raisedMark);
    EXPECT_TRUE(houndDid.count(ActorBehavior::Jump)) << houndDid.size() << " behaviours seen";
    EXPECT_GT(leaps, 0);
    // A leap covers the gap to the hero, not a step.
    EXPECT_GT(longestLeap, 60.0f);
    EXPECT_GT(eaten, 0);
    EXPECT_GT(mostEmbers, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log.substr(0, 4000);
}

}  // namespace
