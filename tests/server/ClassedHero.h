#pragma once
// A hero of a class from the running game's data, with the class's starting
// attributes, placed in the Game at a position.
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"

inline Player* addClassedHero(const char* className, const WorldPosition& where) {
    auto* hero = new Player();
    const int32_t index = gGameData->findCharacterClassIndex(className);
    hero->setClass(index, false);
    if (const CharacterClass* c = gGameData->getCharacterClass(index))
        for (int32_t i = 0; i < 5; ++i) hero->stats().set(CharacterStat::BaseStrength + i, c->baseAttributes[i]);
    hero->storePosition(where);
    hero->recalculateStats(true);
    gGame->addEntity(hero, 0, false);
    return hero;
}
