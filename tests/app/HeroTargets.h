#pragma once
// The monster a test's hero goes to fight on the sample content.
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/creatures/Player.h"

// A tornado of the weather is an enemy too, but no blow can end it.
inline bool canBeStruck(const Actor& actor) {
    const MonsterArchetypeDefinition* archetype = actor.archetype();
    return archetype && archetype->canBeAttacked && archetype->canPlayerAttack;
}

// The nearest entity of the hero's level that passes the test.
template <typename T, typename Test>
inline T* nearestOnLevel(const Player& hero, Test test) {
    T* best = nullptr;
    float bestGap = 0.0f;
    for (const auto& slot : gGame->entityTable()) {
        auto* found = dynamic_cast<T*>(slot.entity);
        if (!found || found->position().level != hero.position().level || !test(*found)) continue;
        const Vec2 d = hero.position().offsetTo(found->position());
        const float gap = d.x * d.x + d.y * d.y;
        if (!best || gap < bestGap) {
            best = found;
            bestGap = gap;
        }
    }
    return best;
}

// The living monster of the hero's level nearest the hero that the hero may
// fight. Whether one has noticed the hero yet depends on where the level's
// monsters happened to stand; the hero's own view of them does not.
inline Actor* nearestMonsterToFight(const Player& hero) {
    return nearestOnLevel<Actor>(hero, [&hero](const Actor& actor) {
        return !actor.npc() && !actor.isDead() && hero.isEnemy(&actor) && canBeStruck(actor);
    });
}
