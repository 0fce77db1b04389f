/*
 * Delivers text lines and sounds to the players in the game's roster. The announcing methods first
 * drop kinds that are held back, then have the line built once and pass it to the sending methods,
 * which skip empty roster entries.
 */
#include "server/Announcer.h"

#include "engine/core/Vector.h"
#include "gamedata/GameData.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"

namespace {
// Only kind 3 can be held back, and only when the game data asks for chat alone.
bool suppressed(int32_t kind) { return kind == 3 && gGameData && gGameData->sendOnlyChatMessages; }
}  // namespace

void Announcer::sendToPlayer(Player* player, const std::string& line) {
    if (player) player->sendTextToClient(line);
}

void Announcer::sendToAllPlayers(const std::string& line) {
    for (Player* player : game_.roster().players())
        if (player) sendToPlayer(player, line);
}

void Announcer::sendToPlayersNear(const std::string& line, const WorldPosition& center, float radius, Player* alsoTo) {
    for (Player* player : game_.roster().players()) {
        if (!player) continue;
        // alsoTo gets the line at any distance, but still only once and only if in the roster. For
        // the others the distance must be strictly less than the radius.
        if (player == alsoTo || radius > vec2Length(center.offsetTo(player->position()))) sendToPlayer(player, line);
    }
}

void Announcer::playSoundForEachPlayer(const std::string& sound, float range, float value) {
    if (!gServerSystem) return;
    for (Player* player : game_.roster().players())
        if (player)
            gServerSystem->broadcastSound(sound, player->entityNumber(), player->position(), range, value, true);
}

void Announcer::announce(int32_t kind, const std::string& text, bool log) {
    if (suppressed(kind)) return;
    const std::string line = buildMessageLine(kind, text, log);
    // Kind 7 leaves through the server system instead of the roster, and is dropped without one.
    if (kind == 7) {
        if (gServerSystem) gServerSystem->broadcastText(line);
        return;
    }
    sendToAllPlayers(line);
}

void Announcer::sendMessage(Player* player, int32_t kind, const std::string& text, bool log) {
    if (suppressed(kind)) return;
    sendToPlayer(player, buildMessageLine(kind, text, log));
}

void Announcer::announceCovenantNews(int32_t kind, const std::string& text, Covenant* about) {
    if (suppressed(kind)) return;
    const std::vector<Player*>& players = game_.roster().players();
    Player* first = players.empty() ? nullptr : players.front();
    Covenant* own = first ? first->getCovenant() : nullptr;
    if (!own) return;
    int32_t resolved = kind;
    // Kinds 0 and 1 become 2 for news of the first player's covenant, else 3. Kind 1 also counts a
    // covenant under that one's protection as own. announce then tests the resolved kind again.
    if (kind == 0) resolved = about == own ? 2 : 3;
    if (kind == 1) resolved = about == own || (about && about->isProtectedBy(own->index)) ? 2 : 3;
    announce(resolved, text, true);
}
