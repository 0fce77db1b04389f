#pragma once
// The monster a test's hero goes to fight on the sample content.
#include <cstdint>
#include <vector>

#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"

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

// The level's living monsters; the level fills further blocks as the hero
// comes near them, so a fight's count is kept over the monsters that were
// there when it began.
inline std::vector<int32_t> livingMonsters(int32_t level) {
    std::vector<int32_t> numbers;
    for (const auto& slot : gGame->entityTable()) {
        auto* actor = dynamic_cast<Actor*>(slot.entity);
        if (actor && !actor->npc() && !actor->isDead() && actor->position().level == level && canBeStruck(*actor))
            numbers.push_back(actor->entityNumber());
    }
    return numbers;
}

inline int32_t stillLiving(const std::vector<int32_t>& numbers) {
    int32_t count = 0;
    for (int32_t number : numbers) {
        const Entity* body = gGame->getEntity(number);
        if (body && !body->isDead() && dynamic_cast<const Actor*>(body)) ++count;
    }
    return count;
}

// Warps the hero a few grid cells to the left of a place.
inline void standBeside(Player& hero, const WorldPosition& place, float cells) {
    WorldPosition near = place;
    near.x -= cells * gGameData->gridWidth;
    hero.warpTo(near);
}
