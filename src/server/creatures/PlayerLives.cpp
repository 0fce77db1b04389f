// The hero's lives: resurrection and the start of a world.
#include "server/Game.h"
#include "server/creatures/Player.h"

void Player::resurrect(bool moveToSafety) { (void)moveToSafety; }

void Player::onResurrectEvent(Event* event) {
    (void)event;
    resurrect(true);
}

void Player::startWorld() {}

void Player::resetForNewWorld() {}

void Player::applyWorldEffects() {}

void Player::removeMonsterItemsFromBags() {}

void Game::announcePlayerDeath(Player* player, Entity* killer) { (void)player, (void)killer; }
