// A player entering and leaving a running world: the newcomer brought up to
// date with the town, the quests, what the players share and its teleport
// stone, and the others told.
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/QuestDefinition.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/PlayerTrades.h"
#include "server/QuestBook.h"
#include "server/ServerSystem.h"
#include "server/Town.h"
#include "shared/QuestBase.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/World.h"

namespace {
// The message kind of the players' comings and goings.
constexpr int32_t kNoticeKind = 7;

std::string connectionName(const Player* player) {
    const ServerConnection* connection = gServerSystem ? gServerSystem->findConnection(player) : nullptr;
    return connection ? connection->name() : std::string();
}

// The others know the hero, not the user behind it: the connection goes by
// the user's profile name.
std::string announcedName(const Player* player) {
    return player->name().empty() ? connectionName(player) : player->name();
}

bool knowsGate(const Player* player, int32_t level, int32_t difficulty) {
    const AreaFlagEntry* entry = player->activatedGates().findByLevel(level, difficulty);
    return entry && entry->flag;
}
}  // namespace

void PlayerRoster::onPlayerJoined(Player* player) {
    if (!player) return;
    // The client learns where its hero stands only from a warp. A join record
    // with a place has sent one already.
    if (!player->awaitingWarpConfirm()) player->warpTo(player->position());
    game_.town().raiseTownNpcsToPlayerLevel(player);
    for (QuestBase* quest : game_.quests().all())
        if (quest && !quest->isEmpty() && quest->definition->autoGiveToPlayer) acceptQuestFor(player, quest->questId);
    shareProgressWithNewPlayer(player);
    giveSharedKeysToJoiner(player);
    continueBeginningQuests(player);
    if (gServerSystem && gServerSystem->servesRemoteClients())
        gServerSystem->broadcastText(
            buildMessageLine(kNoticeKind, makeLocToken("PlayerJoinedGame", "%s", announcedName(player).c_str()), true));
    player->setFlag(PlayerFlag::TownTeleportCharge, findTeleportStoneRecord(player).available);
}

void PlayerRoster::onPlayerLeft(Player* player) {
    if (!player) return;
    // A trade or a request with the leaver ends here, so nothing moves
    // once it is gone.
    game_.trades().onPlayerLeft(player);
    // Its gate pairs go with it; a rejoin builds them again from its record.
    player->removeGatePair(false);
    player->removeGatePair(true);
    if (!gServerSystem) return;
    gServerSystem->broadcastText(
        buildMessageLine(kNoticeKind, makeLocToken("PlayerLeftGame", "%s", announcedName(player).c_str()), true));
}

void PlayerRoster::shareProgressWithNewPlayer(Player* player) {
    const Player* other = nullptr;
    for (const Player* present : players_)
        if (present && present != player) {
            other = present;
            break;
        }
    if (!player || !other || !gGameData) return;
    if (gGameData->shouldShareScore) {
        player->stats().set(CharacterStat::Score, other->stats().get(CharacterStat::Score));
        player->stats().set(CharacterStat::SecretsFound, other->stats().get(CharacterStat::SecretsFound));
    }
    if (gGameData->shouldShareGates && gWorld) {
        const int32_t difficulty = gWorld->getDifficulty();
        for (int32_t level = 0; level < gWorld->getLevelCount(); ++level)
            if (knowsGate(player, level, difficulty) || knowsGate(other, level, difficulty))
                game_.shareGateDiscovery(level, nullptr);
    }
}

PlayerRoster::TeleportStoneRecord& PlayerRoster::findTeleportStoneRecord(const Player* player) {
    const std::string character = player ? player->name() : std::string();
    for (TeleportStoneRecord& record : teleportStoneRecords_)
        if (record.character == character) return record;
    teleportStoneRecords_.push_back(TeleportStoneRecord{character, true});
    return teleportStoneRecords_.back();
}
