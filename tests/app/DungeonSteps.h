// What the sessions share below ground: clicks now and then on a target, a
// fight's presses and targets, and the two steps at a vault shut by its
// lever (the hero put beside the lever outside it, then a click on the lever
// until it is pulled and the vault's door stands open, all as the server
// sees it).
#pragma once

#include <chrono>
#include <cstdint>

#include "app/HeroTargets.h"
#include "app/RoadSession.h"
#include "engine/data/Database.h"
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

// One frame of a fight: the hero kept whole presses on the monster where it
// shows; a monster beyond the window's edge has the hero put beside it again
// now and then.
inline void strikeWhereShown(Player& hero, const Entity& body, bool& pressing, int& offScreen) {
    hero.setHealth(hero.maxHealth());
    if (!heroPlaced()) return;
    float x = 0.0f, y = 0.0f;
    if (!entityPoint(body.entityNumber(), x, y)) {
        letGo(pressing);
        if (++offScreen % 60 == 0) standBeside(hero, body.position(), 2.0f);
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

// The nearest monster the hero may fight becomes the target, the hero put
// beside it; null while there is none.
inline Actor* besideTheNextMonster(Player& hero, int32_t& monster) {
    Actor* next = nearestMonsterToFight(hero);
    if (!next) return nullptr;
    monster = next->entityNumber();
    standBeside(hero, next->position(), 2.0f);
    return next;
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
