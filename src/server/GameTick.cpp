// One 50 ms tick of the server world: the core's steps and each concern's,
// in their fixed order.
#include "engine/console/ProfileSystem.h"
#include "engine/core/Print.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/Town.h"

namespace {
// With "ai_numActive" set, the number of actors whose thinking is on.
void printActiveActors(const Game& game, const UserVarRef& numActive) {
    if (!numActive.get() || numActive.intValue() == 0) return;
    int32_t count = 0;
    for (const EntitySlot& slot : game.entityTable()) {
        // An empty slot holds null, and the cast of null is null, so empty slots drop out together
        // with entities that are not actors.
        const auto* actor = dynamic_cast<const Actor*>(slot.entity);
        if (actor && actor->isAiActive()) ++count;
    }
    printMessage("Active actors = %d\n", count);
}
// One entity's tick inside the section of its kind, when it has one.
void updateProfiled(Entity& entity, float seconds) {
    const int32_t type = entity.getEntityType();
    const int32_t section = type == EntityTypeCode::Actor        ? ProfileActorThink
                            : type == EntityTypeCode::Projectile ? ProfileProjectiles
                                                                 : -1;
    if (section < 0) {
        entity.update(seconds);
        return;
    }
    gProfileSystem->beginSection(section);
    entity.update(seconds);
    gProfileSystem->endSection(section);
}
}  // namespace

void Game::update(float seconds) {
    // Tick length, tick count and run time are brought up to date first, so every step below sees
    // the values of this tick.
    lastTickSeconds_ = seconds;
    ++tickCount_;
    runSeconds_ += double(seconds);
    startPathSearchBudget();
    // These timers advance before updateCovenants() and updateQuests() run further down, so both
    // work with timers that already include this tick.
    diplomacy_->tickTimers(seconds);
    quests_->tickTimers(seconds);
    purgeTimer_.tick(seconds);
    events_->processTimedEvents(seconds);

    roster_->update();
    levels_->checkAreas();
    spawner_->spawnAmbientCreature();
    for (auto& record : levels_->levelRecords()) record->processRespawns(seconds);
    purgeEntities(false);

    // Entities added meanwhile take part when their slot lies further on.
    if (gProfileSystem && gProfileSystem->enabled()) {
        for (EntitySlot& slot : entityTable_)
            if (slot.entity && slot.entity->needsUpdate()) updateProfiled(*slot.entity, seconds);
    } else {
        // Each slot is tested at its own turn, so one emptied earlier in the pass is skipped. The
        // loop relies on the table keeping its storage while entities are added.
        for (EntitySlot& slot : entityTable_)
            if (slot.entity && slot.entity->needsUpdate()) slot.entity->update(seconds);
    }

    diplomacy_->updateCovenants(seconds);
    quests_->updateQuests(seconds);
    town_->tickDynamicChats(seconds);
    spawner_->updateWeather(seconds);
    diplomacy_->collectUpkeep();

    clock_.seconds += seconds;
    clock_.normalize();
    diplomacy_->checkWorldEnd();

    const double factor = gGameData ? double(gGameData->realToWorldTimeFactor) : 0.0;
    // The factor is world seconds per real second, and 3600 turns them into hours: a factor of 72
    // over 0.05 seconds adds 0.001 hours. Without game data the time of day stands still.
    timeOfDay_ += factor * double(seconds) / 3600.0;
    // Subtracting 24 keeps the remainder, so 24.3 becomes 0.3. One tick can pass one midnight at
    // most. A year has 360 days, so day 359 is followed by day 0.
    if (timeOfDay_ > 24.0) {
        timeOfDay_ -= 24.0;
        dayOfYear = (dayOfYear + 1) % 360;
    }

    // Comes after the time of day has moved on, so the town's people act on the new hour.
    town_->updateTownLife();
    printActiveActors(*this, numActiveVar_);
}
