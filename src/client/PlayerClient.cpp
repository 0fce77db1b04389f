#include "client/PlayerClient.h"

#include <algorithm>
#include <iterator>

#include "engine/net/BitStream.h"
#include "netplay/NetProtocol.h"

// ---- Least forms of the hero's operations for the game client's commands

void PlayerClient::targetNumber(int32_t entity) {
    if (entity != target) {
        pendingSkillTree = -1;
        pendingSkillIndex = -1;
    }
    target = entity;
}

void PlayerClient::stepItemComparison(int32_t step) { comparedPlayer = std::max(-1, comparedPlayer + step); }

int32_t PlayerClient::getPartyMember(int32_t n) const {
    return n >= 0 && n < int32_t(party.size()) ? party[size_t(n)] : -1;
}

bool PlayerClient::holdsQuest(int32_t questId) const {
    return std::find(std::begin(questSlots), std::end(questSlots), questId) != std::end(questSlots);
}

void PlayerClient::cancelSkillUse(int32_t tree, int32_t index, bool used) {
    auto* skill = dynamic_cast<SkillClient*>(skills.findSkill(tree, index));
    if (!skill) return;
    skill->inUse = false;
    if (used) skill->startCooldown();
}

void PlayerClient::startItemTimer(int32_t index, float seconds) {
    if (index < 0 || index >= kItemTimers) return;
    itemTimers[index].active = true;
    itemTimers[index].remaining = seconds;
    itemTimerTotals[index] = seconds;
}

void PlayerClient::teleportTo(const WorldPosition& place) {
    storePosition(place);
    storeOrigin(place);
    networkPosition = place;
    moveStart = place;
    moving = false;
}

void PlayerClient::faceAt(int32_t direction) {
    setFacing(direction);
    hasOrientation = false;
    turn(0.0f);
}

PlayerClient::PlayerClient() {
    // No place (level -1) until the hero's own record gives it one: its
    // ClientData then leaves the server's hero where it stands.
    storePosition(WorldPosition{-1, 0.0f, 0.0f, false});
    storeOrigin(WorldPosition{-1, 0.0f, 0.0f, false});
    setFacing(0);
}

void PlayerClient::writeNewCharacter(BitStream& stream) const {
    ::writeNewCharacter(stream, NewCharacter{name(), className});
}

bool PlayerClient::readPlayerState(BitStream& stream) {
    const int32_t number = stream.readInt(32);
    // The table has no slot beyond its end: such a number names none.
    setEntityNumber(isEntityNumber(number) ? number : -1);
    setHealth(stream.readInt(32));
    setMaxHealth(stream.readInt(32));
    level = stream.readInt(32);
    return !stream.hasFailed();
}
