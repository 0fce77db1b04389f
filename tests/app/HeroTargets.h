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

// The living monster of the hero's level nearest the hero that the hero may
// fight. Whether one has noticed the hero yet depends on where the level's
// monsters happened to stand; the hero's own view of them does not.
inline Actor* nearestMonsterToFight(const Player& hero) {
    Actor* best = nullptr;
    float bestGap = 0.0f;
    for (const auto& slot : gGame->entityTable()) {
        auto* actor = dynamic_cast<Actor*>(slot.entity);
        if (!actor || actor->npc() || actor->isDead() || actor->position().level != hero.position().level ||
            !hero.isEnemy(actor) || !canBeStruck(*actor))
            continue;
        const Vec2 d = hero.position().offsetTo(actor->position());
        const float gap = d.x * d.x + d.y * d.y;
        if (!best || gap < bestGap) {
            best = actor;
            bestGap = gap;
        }
    }
    return best;
}
