// The chests that stand for something in the story: a town person's body,
// the statue raised in a hero's honour, a named chest a quest fills and a
// town person's gift. Each has its fixed entry and a name made of a key and
// a person's name.
#include <string>

#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/objects/Chest.h"
#include "shared/EntityAnimation.h"
#include "worldgen/World.h"

namespace {
// The facing of statues, named chests and gifts (SouthEast).
constexpr int32_t kStoryFacing = 3;

// A new chest of the entry at the level, capped, set up for the position's
// level; null when the entry does not exist.
Chest* makeChest(const std::string& entryName, int32_t level, const WorldPosition& position) {
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(entryName) : nullptr;
    if (!entry) return nullptr;
    auto* chest = new Chest();
    chest->setEntry(entry);
    chest->setLevelCapped(level);
    chest->setupForLevel(position.level);
    return chest;
}

// The first free spot in rings around the snapped point, else that point;
// the point itself when asked not to search or its level is not loaded.
WorldPosition placeFor(Chest* chest, const WorldPosition& position, bool search) {
    if (!search || !gGame || !gWorld || !gWorld->isLevelLoaded(position.level)) return position;
    WorldPosition snapped = position;
    snapToGrid(snapped.x, snapped.y);
    snapped.valid = true;
    snapped.normalize();
    const int32_t rings = gGameData ? gGameData->levelGridWidth : 0;
    return gGame->nearestOpenSpot(snapped, rings, chest, 0);
}

// Placement, the first animation, the name, and the chest into the game;
// null (the chest deleted) when the table is full.
Chest* finish(Chest* chest, const WorldPosition& where, const char* animation, const std::string& nameKey,
              const std::string& nameArgument) {
    chest->setPosition(where);
    chest->setOrigin(where);
    chest->playAnimation(animation, AnimationPriority::Idle, AnimationLoopMode::Loop, true);
    chest->setDisplayName(makeLocToken(nameKey, "%s", nameArgument.c_str()));
    if (!gGame || gGame->addEntity(chest, 0, true) < 0) {
        delete chest;
        return nullptr;
    }
    return chest;
}

int32_t monsterLevelAt(int32_t levelIndex) {
    return levelIndex >= 0 && gWorld ? gWorld->getLevelMonsterLevel(levelIndex) : 1;
}
}  // namespace

Chest* Chest::setupDeadBody(Actor* actor, const WorldPosition& position, bool findFreeSpot) {
    if (!actor || !actor->npc()) return nullptr;
    const char* entry = actor->isMale() ? "ChestDeadBodyUniqueMale" : "ChestDeadBodyUniqueFemale";
    Chest* chest = makeChest(entry, monsterLevelAt(position.level), position);
    if (!chest) return nullptr;
    const WorldPosition where = placeFor(chest, position, findFreeSpot);
    chest->setScale(actor->scale());
    chest->setModelHandle(actor->model());
    chest->setFacing(actor->facing());
    return finish(chest, where, "closed", "DeadBodyName", actor->getName());
}

Chest* Chest::setupPlayerStatue(Player* player, const WorldPosition& position) {
    if (!player) return nullptr;
    const char* entry = player->isMale() ? "ChestStatueMale" : "ChestStatueFemale";
    Chest* chest = makeChest(entry, 1, position);
    if (!chest) return nullptr;
    const WorldPosition where = placeFor(chest, position, true);
    chest->setFacing(kStoryFacing);
    return finish(chest, where, "idle", "PlayerStatueName", player->name());
}

Chest* Chest::setupNamedChest(const std::string& entryName, const std::string& nameKey, const std::string& nameArgument,
                              int32_t level, const WorldPosition& position) {
    Chest* chest = makeChest(entryName, level, position);
    if (!chest) return nullptr;
    const WorldPosition where = placeFor(chest, position, true);
    chest->setFacing(kStoryFacing);
    return finish(chest, where, "closed", nameKey, nameArgument);
}

Chest* Chest::setupPersonalGift(Actor* actor, const WorldPosition& position) {
    if (!actor || !actor->npc()) return nullptr;
    Chest* chest = makeChest("ChestPersonalGift", actor->getStat(CharacterStat::Level), position);
    if (!chest) return nullptr;
    const WorldPosition where = placeFor(chest, position, true);
    chest->setFacing(kStoryFacing);
    return finish(chest, where, "closed", "PersonalGiftChestName", actor->getName());
}
