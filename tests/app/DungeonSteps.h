// What the sessions share below ground: clicks now and then on a target, a
// fight's presses and targets, and the two steps at a vault shut by its
// lever (the hero put beside the lever outside it, then a click on the lever
// until it is pulled and the vault's door stands open, all as the server
// sees it).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/HeroTargets.h"
#include "app/RoadSession.h"
#include "engine/data/Database.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Spawner.h"
#include "server/creatures/Player.h"
#include "server/objects/Door.h"
#include "server/objects/Trigger.h"

namespace road {

// Fills every block of a level at once rather than as the hero walks near.
inline void fillEveryBlock(int32_t level) {
    for (int32_t cell = 0; cell < LevelRecord::cellCount(); ++cell) gGame->spawner().populateCell(level, cell, 0);
}

// Lets go of a held press.
inline void letGo(bool& pressing) {
    if (pressing) gPending.push_back("mouseup 1");
    pressing = false;
}

// One frame of a fight as a player fights it: a press on the monster where
// it shows; a monster beyond the window's edge is walked to by clicks.
inline void strikeWhereShown(int call, const Entity& body, bool& pressing, ClickWalk& walk) {
    if (!heroPlaced()) return;
    float x = 0.0f, y = 0.0f;
    if (!entityPoint(body.entityNumber(), x, y) || coveredByPanel(x, y)) {
        letGo(pressing);
        walkByClicks(call, walk, body.position(), 0.0f);
        return;
    }
    pressAgainAt(x, y, pressing);
}

// A click on an entity now and then (a click may start no walk), the hero
// put beside it again while no part of it shows on the screen.
inline void clickNowAndThen(int call, Player& hero, int32_t number) {
    Entity* body = gGame->getEntity(number);
    if (!body || call % 150 != 1) return;
    if (!clickWhereShown(number)) standBeside(hero, body->position(), 3.0f);
}

// When a fight's monster has fallen (or none is chosen yet): the press let
// go, and a kill counted with a step's time of its own. False while it
// still stands.
inline bool fightTargetGone(int32_t& monster, bool& pressing, int32_t& kills, Session& session) {
    const Entity* body = monster >= 0 ? gGame->getEntity(monster) : nullptr;
    if (body && !body->isDead()) return false;
    letGo(pressing);
    if (monster >= 0) {
        ++kills;
        session.since = std::chrono::steady_clock::now();
    }
    monster = -1;
    return true;
}

// A fight by input alone: the nearest monster the hero may fight is walked
// to and pressed on until it falls, then the next, until enough have
// fallen. A hurt hero whose next monster still sleeps rests first, as a
// player waits for health to come back. A fallen hero ends the session.
struct Fight {
    int32_t monster = -1, kills = 0;
    bool pressing = false, heroHurt = false, resting = false;
    ClickWalk walk;
    // Where the hero looks for monsters when none is left in the filled
    // blocks: the level's quarters in turn.
    int32_t search = 0;
    std::string fellTo;
    // Every monster fought, in turn.
    std::vector<int32_t> fought;
};

inline Step killByClicks(const char* name, Fight& f, int32_t wanted, Session& session) {
    return {name, [name, &f, wanted, &session](int call) {
                Player* hero = serverHero();
                if (!hero || !heroPlaced()) return false;
                if (hero->isDead()) {
                    session.failed = std::string(name) + ": the hero fell after " + std::to_string(f.kills) + " kills" +
                                     (f.fellTo.empty() ? "" : " fighting " + f.fellTo);
                    return false;
                }
                if (hero->health() < hero->maxHealth()) f.heroHurt = true;
                if (fightTargetGone(f.monster, f.pressing, f.kills, session)) {
                    if (f.kills >= wanted) return true;
                    if (Actor* next = nearestMonsterToFight(*hero)) {
                        f.monster = next->entityNumber();
                        f.fellTo = next->name();
                        f.fought.push_back(f.monster);
                        return false;
                    }
                    // None known near: the level's quarters are walked in
                    // turn, filling their blocks as the hero comes near.
                    const float w = float(gLevelWidthUnits), h = float(gLevelHeightUnits);
                    const WorldPosition quarter{hero->position().level, w * (0.25f + 0.5f * float(f.search % 2)),
                                                h * (0.25f + 0.5f * float((f.search / 2) % 2)), true};
                    if (walkByClicks(call, f.walk, quarter, gGameData->blockWidth)) ++f.search;
                    return false;
                }
                auto* actor = dynamic_cast<Actor*>(gGame->getEntity(f.monster));
                if (!actor) return false;
                // A hurt hero rests while its monster sleeps.
                const bool low = hero->health() * 2 < hero->maxHealth();
                const bool whole = hero->health() * 10 >= hero->maxHealth() * 9;
                if (!actor->isAiActive() && (low || (f.resting && !whole))) {
                    f.resting = true;
                    letGo(f.pressing);
                    return false;
                }
                f.resting = false;
                strikeWhereShown(call, *actor, f.pressing, f.walk);
                return false;
            }};
}

struct VaultLever {
    int32_t lever = -1, vault = -1;
    bool shutBefore = false, used = false, openAfter = false;
};

inline Step besideTheVaultLever(const char* name, VaultLever& v) {
    return {name, [&v](int) {
                Player* hero = serverHero();
                if (!hero || !heroPlaced()) return false;
                const DatabaseEntry* leverEntry = gDatabase->findEntry("TriggerKilnVaultLever");
                const DatabaseEntry* vaultEntry = gDatabase->findEntry("ObjectDoorKilnVault");
                Trigger* lever =
                    nearestOnLevel<Trigger>(*hero, [&](const Trigger& t) { return t.getEntry() == leverEntry; });
                Door* vault = nearestOnLevel<Door>(*hero, [&](const Door& d) { return d.getEntry() == vaultEntry; });
                if (!lever || !vault) return false;
                v.lever = lever->entityNumber();
                v.vault = vault->entityNumber();
                standBeside(*hero, lever->position(), 3.0f);
                return true;
            }};
}

inline Step leverOpensTheVault(VaultLever& v) {
    return {"a click on the lever opens the vault's door", [&v](int call) {
                auto* lever = dynamic_cast<Trigger*>(gGame->getEntity(v.lever));
                auto* vault = dynamic_cast<Door*>(gGame->getEntity(v.vault));
                Player* hero = serverHero();
                if (!lever || !vault || !hero || !heroPlaced()) return false;
                hero->setHealth(hero->maxHealth());
                // The lever claims the door once the hero stands near.
                if (lever->triggerName().empty() || vault->requiresKey() != lever->triggerName()) return false;
                if (!lever->used() && vault->state() == DoorState::Closed && vault->solid()) v.shutBefore = true;
                v.used = lever->used();
                v.openAfter = vault->state() == DoorState::Open && !vault->solid();
                if (v.used && v.openAfter) return true;
                if (!lever->used()) clickNowAndThen(call, *hero, v.lever);
                return false;
            }};
}

inline void expectTheVaultOpenedByItsLever(const VaultLever& v) {
    EXPECT_TRUE(v.shutBefore) << "the vault stood shut before the lever";
    EXPECT_TRUE(v.used) << "the lever was pulled on the server";
    EXPECT_TRUE(v.openAfter) << "the vault's door opened on the server";
}

}  // namespace road
