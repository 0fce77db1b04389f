// The Game's rewards for found secrets, and the world's secret levels handed
// out one after another.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/ServerSystem.h"
#include "worldgen/World.h"

namespace {

constexpr const char* kSecretSound = "Sounds/secretFound.ogg";
constexpr float kSecretSoundRange = 100.0f;
constexpr int32_t kSecretMessageKind = 2;
constexpr int32_t kSecretExperienceKind = 1;

// With shared rewards every present player, else the finder if a player.
std::vector<Player*> recipientsOf(Entity* finder, const std::vector<Player*>& present, bool shared) {
    // When sharing is on, the finder does not matter here. A finder who is missing from the
    // present list gets nothing, and null entries in that list are skipped.
    if (shared) {
        std::vector<Player*> all;
        for (Player* player : present)
            if (player) all.push_back(player);
        return all;
    }
    // A finder that is not a Player fails the cast, so the list comes back empty and the callers'
    // loops hand out nothing.
    if (auto* player = dynamic_cast<Player*>(finder)) return {player};
    return {};
}

void playDiscoverySound(Player* player) {
    if (gServerSystem)
        gServerSystem->broadcastSound(kSecretSound, player->entityNumber(), player->position(), kSecretSoundRange, 0.0f,
                                      false);
}

void awardScore(Player* player, int32_t amount) {
    // An amount of zero or less changes no stat and sends no line, so a score setting of 0
    // switches the award off.
    if (amount <= 0) return;
    player->stats().addCapped(CharacterStat::Score, amount, 0);
    char line[96];
    // The marker is put together from single characters and a number padded to three digits.
    // Entity 12 with an amount of 50 gives "dmg 12 ^f006+50$$ScorePrint$$". snprintf cuts the text
    // to the buffer if it were ever longer.
    std::snprintf(line, sizeof line, "dmg %d %c%c%03d+%d$$ScorePrint$$", player->entityNumber(), '^', 'f', 6, amount);
    player->sendTextToClient(line);
}

}  // namespace

void Game::onSecretFound(Entity* finder, int32_t levelIndex, bool secret, bool illusion, bool silent) {
    if (!finder || silent) return;
    // Either flag shares the whole reward: message, sound, count, experience and score.
    // onSuperSecretFound looks at the score flag alone.
    const bool shared = gGameData && (gGameData->shouldShareScore || gGameData->shouldShareXP);
    const std::vector<Player*> recipients = recipientsOf(finder, roster_->players(), shared);
    const char* text = secret && illusion ? "$$FoundSecretIllusion$$"
                       : illusion         ? "$$FoundIllusion$$"
                                          : "$$SecretFound$$";
    // An index outside the world's levels, or no world at all, falls back to monster level 1, so
    // experience is still awarded.
    const bool knownLevel = gWorld && levelIndex >= 0 && levelIndex < gWorld->getLevelCount();
    const int32_t monsterLevel = knownLevel ? gWorld->getLevelMonsterLevel(levelIndex) : 1;
    for (Player* player : recipients) {
        player->sendTextToClient(buildMessageLine(kSecretMessageKind, text, false));
        playDiscoverySound(player);
        const int32_t found = player->stats().get(CharacterStat::SecretsFound);
        // The count starts again at 0 from INT32_MAX, since adding 1 there would overflow a signed
        // integer.
        player->stats().set(CharacterStat::SecretsFound, found == INT32_MAX ? 0 : found + 1);
        player->awardExperience(monsterLevel, kSecretExperienceKind, 1.0f);
        awardScore(player, gGameData ? gGameData->scoreForSecret : 0);
    }
}

void Game::onSuperSecretFound(Entity* finder) {
    if (!finder) return;
    const bool shared = gGameData && gGameData->shouldShareScore;
    for (Player* player : recipientsOf(finder, roster_->players(), shared)) {
        player->sendTextToClient(buildMessageLine(kSecretMessageKind, "$$SuperSecretFound$$", true));
        playDiscoverySound(player);
        awardScore(player, gGameData ? gGameData->scoreForSuperSecret : 0);
    }
}

int32_t Game::nextSecretLevel() {
    if (!gWorld) return -1;
    // A negative cursor means no level has been handed out yet. With firstSecretLevel 5 and
    // numSecretLevels 3, successive calls return 5, 6 and 7, then -1. The cursor stays at 7 after
    // that, because the end check comes before it is moved.
    const int32_t next = secretLevelCursor_ < 0 ? gWorld->firstSecretLevel : secretLevelCursor_ + 1;
    if (next >= gWorld->firstSecretLevel + gWorld->numSecretLevels) return -1;
    secretLevelCursor_ = next;
    return next < gWorld->getLevelCount() ? next : -1;
}
