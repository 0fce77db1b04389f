// The Game's part in settling kills: covenants, shared score and the rule
// value of experience debt.
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "server/Game.h"
#include "server/Sentient.h"

void Game::notifyCovenantsOfKill(Entity* victim, Entity* killer) { (void)victim, (void)killer; }

void Game::shareScoreWithPlayers(Entity* member, int32_t amount) {
    if (!gGameData || !gGameData->shouldShareScore || amount == 0) return;
    for (Player* player : players) {
        if (player == member) continue;
        const int32_t score = player->stats.get(CharacterStat::Score);
        player->stats.set(CharacterStat::Score, saturateToInt32(double(int64_t(score) + amount)));
    }
}
