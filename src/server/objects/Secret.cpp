// Secrets: the night, the red torches, the mark each finder carries, and the
// gate pair to the secret level.
#include "server/objects/Secret.h"

#include <vector>

#include "gamedata/EntryReader.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Town.h"
#include "server/objects/Gate.h"
#include "server/objects/Torch.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
// Using the spot passes the user to find, which checks the player's mark, the hour and the nearby
// torches, then opens the gate pair, sets the secret level's monster level and records the mark.
// Loading must come before setupForLevel, which picks the stat and bit for kind 1 alone; until
// then both stay -1 and find refuses.
constexpr int32_t kLevelsPerDifficulty = 25;
}  // namespace

void Secret::loadFromDatabase(DatabaseEntry* entry) {
    Entity::loadFromDatabase(entry);
    const EntryReader r(entry);
    if (!r.hasEntry()) return;
    setSecretKind(r.getInt("SecretIndex"));
}

void Secret::setupForLevel(int32_t levelIndex) {
    Entity::setupForLevel(levelIndex);
    if (secretKind_ != 1) return;
    statIndex_ = CharacterStat::SpecificSecrets;
    // The difficulty is the bit number, so one stat holds a separate mark for each difficulty.
    bitIndex_ = gWorld ? gWorld->getDifficulty() : 0;
}

void Secret::use(Entity* user) {
    Entity::use(user);
    find(user);
}

bool Secret::torchesAllow() const {
    if (!gGame) return false;
    std::vector<Entity*> near;
    gGame->queryEntitiesNear(position(), kTorchRange, false, near);
    bool lit = false;
    for (const Entity* entity : near) {
        const auto* torch = dynamic_cast<const Torch*>(entity);
        if (!torch || !torch->on()) continue;
        const Color& c = torch->lightColor();
        // Red must be strictly greatest: one lit torch with equal red and green refuses the whole
        // spot, while unlit ones are skipped.
        if (!(c.red > c.green && c.red > c.blue)) return false;
        lit = true;
    }
    return lit;
}

bool Secret::find(Entity* user) {
    auto* player = dynamic_cast<Player*>(user);
    if (!player || !gGame || !gGameData) return false;
    // Stopping at bit 30 keeps the shift below the sign bit of an int32_t.
    if (statIndex_ < 0 || bitIndex_ < 0 || bitIndex_ > 30 || secretKind_ != 1) return false;
    const int32_t marks = player->stats().get(statIndex_);
    if (marks & (1 << bitIndex_)) return false;
    const double hour = gGame->timeOfDay();
    // Night spans midnight, hence the "or"; the two boundary hours themselves count as day.
    const bool night = hour < gGameData->sunriseStart || hour > gGameData->sunsetEnd;
    if (!night || !torchesAllow()) return false;
    Level* secretLevel = gWorld ? gWorld->getLevel(gWorld->specialSecretLevel) : nullptr;
    if (!secretLevel || gWorld->specialSecretLevel <= 0) return false;
    gGame->town().spawnGate(position(), secretLevel->getRandomOpenPosition(), GateKind::SecretPair);
    const int32_t difficulty = gWorld->getDifficulty();
    int32_t monsterLevel = (difficulty + 1) * kLevelsPerDifficulty;
    const int32_t end = difficulty >= 0 && difficulty < WorldDifficultyLevel::Count
                            ? gGameData->difficultyMonsterLevelEnd[difficulty]
                            : 0;
    // Difficulty 1 gives (1 + 1) * 25 = 50; an end of 40 lowers that to 40, and an end of 0 sets
    // no cap.
    if (end > 0 && end < monsterLevel) monsterLevel = end;
    secretLevel->monsterLevel = monsterLevel;
    // Marked only after every check has passed, so a refused try can be repeated.
    player->stats().set(statIndex_, marks | (1 << bitIndex_));
    return true;
}
