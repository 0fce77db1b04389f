// One 50 ms tick of the server world.
#include "engine/core/Print.h"
#include "gamedata/GameData.h"
#include "server/Covenant.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Sentient.h"

void Game::update(float seconds) {
    lastTickSeconds = seconds;
    for (CountdownTimer* timer :
         {&upkeepTimer, &newQuestTimer, &newEventTimer, &deleteOldQuestsTimer, &purgeTimer, &winConfirmTimer})
        timer->tick(seconds);
    processTimedEvents(seconds);

    for (Player* player : players) {
        if (!player) continue;
        const int32_t level = player->position.level;
        if (!playerLeftTown && level != -1 && level != 0) playerLeftTown = true;
        if (LevelRecord* record = getLevelRecord(level)) record->lastVisit = clock;
    }
    checkAreas();
    spawnAmbientCreature();
    for (auto& record : levelRecords) record->processRespawns(seconds);
    purgeEntities(false);

    // Entities added meanwhile take part when their slot lies further on.
    for (EntitySlot& slot : entityTable)
        if (slot.entity && slot.entity->needsUpdate()) slot.entity->update(seconds);

    for (size_t i = 0; i < covenants.size(); ++i) covenants[i]->update(seconds);
    updateQuests(seconds);
    tickDynamicChats(seconds);
    updateWeather(seconds);

    // The first tick of a world collects at once.
    if (!upkeepTimer.running || upkeepTimer.isExpired()) {
        for (size_t i = 0; i < covenants.size(); ++i) covenants[i]->payUpkeep();
        const float period = gGameData ? gGameData->taxPeriod : 0.0f;
        upkeepTimer.running = true;
        upkeepTimer.length = period;
        upkeepTimer.remaining = period;
    }

    clock.seconds += seconds;
    clock.normalize();

    Player* first = players.empty() ? nullptr : players.front();
    Covenant* firstCovenant = first ? first->getCovenant() : nullptr;
    if (!worldEnded && !alliedVictoryOffered) {
        const bool won =
            checkConquest(false) || (checkAlliedVictory() && firstCovenant && findStrongestCovenant() == firstCovenant);
        if (won) {
            if (gGameData && gGameData->confirmWin && !winConfirmed) {
                awaitingWinConfirm = true;
                townSaved();
            } else {
                worldConquered(true);
            }
        }
    }
    if (isWinConfirmed() && awaitingWinConfirm) {
        winConfirmTimer.running = false;
        awaitingWinConfirm = false;
        winConfirmed = true;
        worldConquered(true);
    }
    if (!alliedVictoryOffered && !worldEnded && checkAlliedVictory() && findStrongestCovenant() != firstCovenant)
        alliedVictoryOffered = true;
    if (checkTownLost() && !worldEnded) gameLost();

    const double factor = gGameData ? double(gGameData->realToWorldTimeFactor) : 0.0;
    timeOfDay += factor * double(seconds) / 3600.0;
    if (timeOfDay > 24.0) {
        timeOfDay -= 24.0;
        dayOfYear = (dayOfYear + 1) % 360;
    }

    std::vector<Actor*> banished;
    banished.swap(banishQueue);
    for (Actor* actor : banished) banishNpc(actor, true);
    updateNpcFights();
    printActiveActors();
}

void Game::printActiveActors() {
    if (!numActiveVar.get() || numActiveVar.intValue() == 0) return;
    int32_t count = 0;
    for (const EntitySlot& slot : entityTable) {
        const auto* actor = dynamic_cast<const Actor*>(slot.entity);
        if (actor && actor->isAiActive()) ++count;
    }
    printMessage("Active actors = %d\n", count);
}
