// Who a hero fights and protects, what its client is sent wherever it
// stands, its covenant, and the small answers of its virtual operations.
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/ServerSystem.h"
#include "server/creatures/Player.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"

void Player::onItemAdded(int32_t group, int32_t slot, ItemBase* item) { Sentient::onItemAdded(group, slot, item); }

void Player::onItemRemoved(int32_t group, int32_t slot, ItemBase* item) { Sentient::onItemRemoved(group, slot, item); }

bool Player::isEnemy(const EntityBase* other) const { return Sentient::isEnemy(other); }

bool Player::isWithOwnCovenantNpc() const { return false; }

float Player::getScale() const { return Sentient::getScale(); }

void Player::onAttackedBy(Entity* attacker) { Sentient::onAttackedBy(attacker); }

bool Player::isAlly(const Entity* other) const { return Sentient::isAlly(other); }

void Player::getHitEffectName(int32_t index, std::string& out) const { Sentient::getHitEffectName(index, out); }

WorldPosition Player::getTargetPosition() const { return Sentient::getTargetPosition(); }

void Player::recordDamageDealt(int32_t amount) { Sentient::recordDamageDealt(amount); }

float Player::getRaidFactor() const { return Sentient::getRaidFactor(); }

void Player::notifyCovenant(Entity* deadMonster) { Sentient::notifyCovenant(deadMonster); }

int32_t Player::awardExperience(int32_t sourceLevel, int32_t kind, float amount) {
    return Sentient::awardExperience(sourceLevel, kind, amount);
}

bool Player::usesObject(const Entity* object) const { return Sentient::usesObject(object); }

bool Player::refusesToFight(const Entity* other) const { return Sentient::refusesToFight(other); }

void Player::broadcastEvent(Event* event, bool release) { Sentient::broadcastEvent(event, release); }

bool Player::breaksFocus() const { return false; }

Entity* Player::getActionTarget() const { return nullptr; }

void Player::showMessage(const std::string& text, int32_t kind) {
    if (gGame) gGame->announcer().sendMessage(this, kind, text, true);
}

void Player::recordMaxHealthHealed(int32_t amount) { (void)amount; }

void Player::sendTextToClient(const std::string& text) {
    ServerConnection* connection = gServerSystem ? gServerSystem->findConnection(this) : nullptr;
    if (connection) connection->queueText(text);
}

void Player::addUnlock(const std::string& unlockName) { (void)unlockName; }

void Player::resetModel() {}

float Player::getRewardShareFactor() const { return 1.0f; }

float Player::getKillerUpgradeChance() const { return 0.0f; }

bool Player::isInRangeOf(const Entity* entity) {
    if (!entity) return false;
    if (isPartyMember(entity)) return true;
    // A soul stone: a ground item bound to a character class.
    if (const auto* ground = dynamic_cast<const ItemGround*>(entity)) {
        const Item* item = ground->item();
        if (item && item->linkedMonster && item->linkedMonster->getType() == EntryTypeClass) return true;
    }
    return entity == autoTarget();
}

void Player::setCovenant(Covenant* newCovenant) { (void)newCovenant; }

Vendor* Player::getVendorTarget() const { return nullptr; }

bool Player::isPreferredArmorClass(const ItemBase* item) const {
    (void)item;
    return true;
}

void Player::applyClassBaseAttributes() {}

void Player::setInventoryGroupSizes() {}

int32_t entityHandleIndexOf(const Entity* entity, const std::vector<SafePointer<Entity>>& list) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == entity) return int32_t(i);
    return -1;
}

bool addEntityHandle(Entity* entity, std::vector<SafePointer<Entity>>& list) {
    if (entityHandleIndexOf(entity, list) >= 0) return false;
    list.emplace_back(entity);
    return true;
}

void removeEntityHandle(const Entity* entity, std::vector<SafePointer<Entity>>& list) {
    const int32_t index = entityHandleIndexOf(entity, list);
    if (index >= 0) list.erase(list.begin() + index);
}
