// The actor's senses and the parts of its tick around the behaviours: the
// sleep/wake check, sight and hearing, facing, fading and morale.
#include "server/Actor.h"
#include "server/Game.h"

void Actor::checkActivity() {}

bool Actor::senses() { return false; }

float Actor::getSightRange(Entity*) { return 0.0f; }

void Actor::onHeardSoundEvent(Event*) {}

bool Actor::isPlayerWithin(float distance) const {
    const Player* player = gGame ? gGame->findNearestPlayer(position()) : nullptr;
    return player && distanceTo(player, false) <= distance;
}

Player* Actor::findPlayerLookingAtMe() const { return nullptr; }

bool Actor::standsAtPost() const { return false; }

void Actor::updateFacing() {}

void Actor::updateFading() {}

void Actor::updateMorale(float) {}
