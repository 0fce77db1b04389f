// The hero's score bonuses, killing sprees, monster records and the end of
// a world.
#include "server/creatures/Player.h"

void Player::awardBonus(const std::string& subject, const std::string& bonusKey, int32_t score) {
    (void)subject, (void)bonusKey, (void)score;
}

void Player::checkKillSprees(Entity* victim) { (void)victim; }

void Player::onWorldConquered(bool fullWin) { (void)fullWin; }

void Player::onGameLost() {}

int32_t Player::monsterRecordValue(const Entity* monster, bool usePlayerLevel) const {
    (void)monster, (void)usePlayerLevel;
    return 0;
}

int32_t Player::recordedMonsterValue(int32_t funStatIndex, bool usePlayerLevel) const {
    (void)funStatIndex, (void)usePlayerLevel;
    return 0;
}

void Player::recordMonster(const Entity* monster, int32_t funStatIndex) { (void)monster, (void)funStatIndex; }

void Player::onTrapDisarmed(Entity* trap) { (void)trap; }

void Player::onFoundUniqueItem(ItemBase* item) { (void)item; }

void Player::announceBonusSkill(int32_t stat) { (void)stat; }

void Player::refundOverlearnedSkills() {}
