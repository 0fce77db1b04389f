// The Game's part in chests and doors: the alarm of a guarded chest or door
// under attack, what an opened chest tells the game, and what the world's
// objects report of secrets, gates and traps.
#include <string>

#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Spawner.h"
#include "server/objects/Chest.h"

void Game::surpriseAttack(Entity* attacker, Entity* guard, float radius) {
    if (!guard) return;
    if (attacker) attacker->addStatusEffectByName("StatusEffectSurprisePenalty", guard, 1.0f);
    alertNearby(guard, attacker, radius);
}

void Game::onChestOpened(Entity* chest, Entity* opener) {
    (void)opener;
    auto* opened = dynamic_cast<Chest*>(chest);
    if (!opened) return;
    if (opened->marksLevelChest()) {
        spawner().markBonusChestOpened(opened->position().level);
        return;
    }
    // The quests hear of the other chests once they name chests of their own.
}

void Game::replaceWithDeadBody(Actor* actor) {
    // Without a body entry the person fades like a monster.
    if (!actor || !Chest::setupDeadBody(actor, actor->position(), false)) return;
    if (!gEventSystem || !Entity::deleteEventType) return;
    Event* event = gEventSystem->newEvent(Entity::deleteEventType);
    event->name = Entity::deleteEventType->name;
    events().scheduleEvent(event, actor, 0.0f);
}

namespace {
int32_t numberOf(const Entity* entity) { return entity ? entity->entityNumber() : -1; }
}  // namespace

void Game::shareGateDiscovery(int32_t levelIndex, Player* player) {
    objectHookCalls_.push_back({"shareGateDiscovery", numberOf(player), levelIndex, false, false, false});
    if (player) player->activateGate(levelIndex);
    if (!gGameData || !gGameData->shouldShareGates) return;
    const std::vector<Player*> present = roster_->players();
    for (Player* other : present)
        if (other && other != player) other->activateGate(levelIndex);
}

void Game::notifyQuestsOfTrap(Entity* groundTrap) {
    objectHookCalls_.push_back({"notifyQuestsOfTrap", numberOf(groundTrap), -1, false, false, false});
}
