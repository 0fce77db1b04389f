// The hero's update, its moves, the current action its client asked for,
// the automatic target and attack, and its view of inventory groups.
#include "server/Game.h"
#include "server/creatures/Player.h"

namespace {

bool aliveOrLifeless(const Entity* entity) { return entity && (entity->maxHealth() < 1 || entity->health() > 0); }

}  // namespace

void Player::update(float seconds) { Sentient::update(seconds); }

void Player::setPosition(const WorldPosition& where) { Sentient::setPosition(where); }

Entity* Player::getCurrentTarget() const {
    if (aliveOrLifeless(selectedTarget_.get())) return selectedTarget_.get();
    if (actionCode_ == PlayerActionCode::Attack && aliveOrLifeless(autoTarget_.get())) return autoTarget_.get();
    return nullptr;
}

void Player::setAction(int32_t code, int32_t index) {
    (void)index;
    actionCode_ = code;
}

void Player::setActionEntity(int32_t index) { (void)index; }

void Player::autoAttackStep() {}

void Player::requestUseSkill(const WorldPosition& target, int32_t tree, int32_t skill, Entity* targetEntity) {
    skillTargetPosition_ = target;
    useSkillByIndex(tree, skill, targetEntity);
}

void Player::setAutoTarget(Entity* attacker) { autoTarget_ = attacker; }

Entity* Player::findAutoTarget() const { return nullptr; }

void Player::touchNearbyProjectiles() {}

void Player::collectTradeEntries(const std::vector<TradeTerm>& list, int32_t side, std::vector<TradeTerm>& out) {
    for (const TradeTerm& term : list)
        if (term.side == side && !(term.kind == 6 && term.value == 0)) out.push_back(term);
}

InventorySlotGroup* Player::getInventoryGroup(int32_t group) { return Sentient::getInventoryGroup(group); }

void Player::useInventoryItem(int32_t group, int32_t slot) { Sentient::useInventoryItem(group, slot); }
