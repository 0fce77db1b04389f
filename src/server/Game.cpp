#include "server/Game.h"

#include <algorithm>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/BehaviorStack.h"
#include "server/Covenant.h"
#include "server/Entity.h"
#include "server/GameLists.h"
#include "server/GameSystems.h"
#include "server/MessageLine.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/Vendor.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/QuestBase.h"
#include "worldgen/World.h"
#include "worldgen/WorldModifier.h"

Game* gGame = nullptr;

namespace {
void noCallback() {}

void releaseEvent(Event* event) {
    if (!event || event->persistent) return;
    event->target = nullptr;
    event->queued = false;
    if (gEventSystem)
        gEventSystem->releaseEvent(event);
    else
        event->inUse = false;
}

void deliver(Event* event, Listener* receiver) {
    if (receiver) receiver->handleEvent(event);
}
}  // namespace

// ---- Module ----
void Game::registerListenerClasses() {
    ServerListenerClasses::listener = ListenerClass::getOrCreate("Listener", "", noCallback, noCallback);
    Entity::listenerClass =
        ListenerClass::getOrCreate("Entity", "Listener", &Entity::registerEvents, &Entity::registerHandlers);
    Sentient::listenerClass =
        ListenerClass::getOrCreate("Sentient", "Entity", &Sentient::registerEvents, &Sentient::registerHandlers);
    Actor::listenerClass = ListenerClass::getOrCreate("Actor", "Sentient", &Actor::registerEvents, noCallback);
    Player::listenerClass = ListenerClass::getOrCreate("Player", "Sentient", noCallback, noCallback);
    ServerListenerClasses::trap = ListenerClass::getOrCreate("Trap", "Listener", noCallback, noCallback);
}

void Game::releaseListenerClasses() {
    ServerListenerClasses::listener = nullptr;
    ServerListenerClasses::trap = nullptr;
    Entity::listenerClass = nullptr;
    Sentient::listenerClass = nullptr;
    Sentient::successfulKillEventType = Sentient::whenKilledEventType = nullptr;
    Sentient::enemyKilledEventType = Sentient::enemyHealedEventType = Sentient::enemyBuffedEventType = nullptr;
    Sentient::successfulHitEventType = Sentient::whenHitEventType = Sentient::whenMissedEventType = nullptr;
    Sentient::identifyItemEventType = Sentient::useSkillEventType = Sentient::useEntityEventType = nullptr;
    Sentient::attackEventType = Sentient::createGateEventType = Sentient::resurrectEventType = nullptr;
    Actor::listenerClass = nullptr;
    Player::listenerClass = nullptr;
    Entity::deleteEventType = Entity::fadeRemoveEventType = Entity::fadeToEventType = nullptr;
    Entity::scaleToEventType = Entity::moveToEventType = Entity::spreadEventType = nullptr;
    Actor::heardSoundEventType = nullptr;
}

namespace {
const char* const kProjectileTypeNames[] = {"Normal", "Ring", "Beam", "Lob", "Straight", "StraightLob", "MovingRing"};

void activateLevel(int32_t level) {
    if (gGame) gGame->onLevelActivated(level);
}
void deactivateLevel(int32_t level) {
    if (gGame) gGame->onLevelDeactivated(level);
}
void addOnce(std::vector<LevelCallbackLists::Callback>& list, void (*call)(int32_t)) {
    for (const LevelCallbackLists::Callback& known : list)
        if (const auto* target = known.target<void (*)(int32_t)>(); target && *target == call) return;
    list.emplace_back(call);
}

void fillNames(NameTable& table, const char* kind, const char* const* names, int32_t count) {
    table.init(kind, count);
    for (int32_t i = 0; i < count; ++i) table.setName(i, names[i]);
    table.defaultIndex = 0;
}
}  // namespace

Game::Game() {
    if (gUserVarSystem) numActiveVar = gUserVarSystem->getVar("ai_numActive", "0");
    if (gWorld) {
        // The World outlives a Game; the next one finds the calls in place.
        addOnce(gWorld->callbacks.levelReadyCallbacks, &activateLevel);
        addOnce(gWorld->callbacks.levelUnloadedCallbacks, &deactivateLevel);
    }
    initFromDatabase();
    fillNames(projectileTypes, "ProjectileType", kProjectileTypeNames, 7);
    static_assert(ModifiedChanceType::Count == WorldModifier::kNumberCount);
    fillNames(modifiedChanceTypes, "ModifiedChanceType", modifiedChanceTypeNames(), ModifiedChanceType::Count);
    weather = std::make_unique<WeatherSystem>();
    weather->init();
    clear();
}

Game::~Game() {
    clear();
    for (Covenant* covenant : covenants) delete covenant;
    covenants.clear();
    weather->reset();
    weather.reset();
}

void Game::clear() {
    lastTickSeconds = 0.0f;
    playerLeftTown = worldEnded = townSavedDone = alliedVictoryOffered = false;
    worldWon = worldLost = awaitingWinConfirm = winConfirmed = false;
    started = false;
    covenantPositionsFree = int32_t(covenantPositions.size());
    startLevel = -1;
    clock = GameClock{};
    aiCovenantCount = 0;
    activeLevels.clear();
    levelRecords.clear();
    bonusChestOpened.clear();
    bonusChestSpawned.clear();
    clearTimedEvents();
    for (EntitySlot& slot : entityTable) {
        Entity* entity = slot.entity;
        if (entity) {
            removeEntity(entity);
            delete entity;
        }
        slot = EntitySlot{};
    }
    clearTimedEvents();
    players.clear();
    for (Covenant* covenant : covenants) delete covenant;
    covenants.clear();
    timeOfDay = gRandomSystem ? double(gRandomSystem->randomFloat(RandomGeneral)) * 24.0 : 0.0;
    deleteAllQuests(quests);
    if (weather) weather->reset();
    foodPriceMultiplier = drinkPriceMultiplier = itemPriceMultiplier = 1.0f;
    previousMonsterVariant = false;
    worldStrings.clear();
    mainGate = nullptr;
    savedFlags.clear();
    worldModifiers.clear();
    extraQuests.clear();
    extraQuestWeights.clear();
    extraQuestTotal = 0.0f;
    extraEvents.clear();
    extraEventWeights.clear();
    extraEventTotal = 0.0f;
    townNpcs.clear();
    tutor = nullptr;
    worldRecordA = WorldRecord{};
    worldRecordB = WorldRecord{};
    worldValues = {};
}

const FieldRecord* Game::getBaseline(int32_t) const { return nullptr; }

// ---- Entity table ----
int32_t Game::addEntity(Entity* entity, int32_t addArgument, bool allowPurge) {
    if (!entity) return -1;
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        // A slot has rested a second when it was freed no later than a
        // second ago; of the others the one freed earliest has rested longest.
        GameClock lastSecond = clock;
        lastSecond.normalize();
        lastSecond.seconds -= 1.0f;
        lastSecond.normalize();
        int32_t chosen = -1;
        GameClock chosenAt;
        for (int32_t i = 0; i < kEntitySlots; ++i) {
            const EntitySlot& slot = entityTable[size_t(i)];
            if (slot.entity) continue;
            const GameClock freedAt = slot.freedAt();
            if (freedAt.notAfter(lastSecond)) {
                chosen = i;
                break;
            }
            if (chosen < 0 || freedAt.isBefore(chosenAt)) {
                chosen = i;
                chosenAt = freedAt;
            }
        }
        if (chosen < 0) {
            // The purge only schedules deletions: deleting here could take an
            // entity whose update is on the stack, so the retry finds no slot.
            if (allowPurge && attempt == 0) {
                purgeEntities(true);
                allowPurge = false;
                continue;
            }
            printMessage("Couldn't add entity, too many entities\n");
            return -1;
        }
        entityTable[size_t(chosen)].entity = entity;
        if (Player* player = dynamic_cast<Player*>(entity)) {
            const int32_t hole = findFreePointerSlot(players);
            if (hole >= 0)
                players[size_t(hole)] = player;
            else
                players.push_back(player);
        }
        entity->entityNumber = chosen;
        entity->onAddedToGame(addArgument != 0);
        addToLevelIndex(entity);
        return chosen;
    }
    return -1;
}

int32_t Game::removeEntity(Entity* entity) {
    if (!entity) return 0;
    if (Player* player = dynamic_cast<Player*>(entity)) {
        auto it = std::find(players.begin(), players.end(), player);
        if (it != players.end()) *it = nullptr;
        if (gWorld && entity->entityNumber >= 0) gWorld->removeObserver(entity->entityNumber);
    }
    const int32_t number = entity->entityNumber;
    if (number >= 0 && number < kEntitySlots) {
        EntitySlot& slot = entityTable[size_t(number)];
        if (slot.entity == entity) {
            slot.entity = nullptr;
            slot.freedDays = clock.days;
            slot.freedHours = clock.hours;
            slot.freedMinutes = clock.minutes;
            slot.freedSeconds = clock.seconds;
        }
    }
    cancelTimedEventsFor(entity);
    removeFromLevelIndex(entity);
    if (gServerSystem) gServerSystem->queueEntityRemoval(number);
    return 1;
}

void Game::deleteEntity(Entity* entity, bool immediately) {
    if (!entity) return;
    if (immediately) {
        removeEntity(entity);
        delete entity;
        return;
    }
    if (!gEventSystem || !Entity::deleteEventType) return;
    scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), entity, 0.0f);
}

Entity* Game::findEntityBySavedId(int32_t savedId) const {
    for (const EntitySlot& slot : entityTable)
        if (slot.entity && slot.entity->savedId == savedId) return slot.entity;
    return nullptr;
}

Entity* Game::findEntityByEntry(const DatabaseEntry* entry) const {
    for (const EntitySlot& slot : entityTable)
        if (slot.entity && slot.entity->getEntry() == entry) return slot.entity;
    return nullptr;
}

Entity* Game::findMonsterOfType(const MonsterTypeDefinition* type) const {
    if (!type) return nullptr;
    return findEntityByEntry(type->entry);
}

int32_t Game::countLiveEntities() const {
    int32_t count = 0;
    for (const EntitySlot& slot : entityTable) count += slot.entity ? 1 : 0;
    return count;
}

void Game::purgeEntities(bool forced) {
    if (!purgeTimer.running) purgeTimer.start();
    if (!forced && !purgeTimer.isExpired()) return;
    const int32_t live = countLiveEntities();
    if (!forced && float(live) < purgeEntitiesThreshold * float(kEntitySlots)) return;
    int32_t chosen = -1;
    GameClock oldest;
    for (size_t level = 1; level < levelRecords.size(); ++level) {
        const LevelRecord& record = *levelRecords[level];
        if (!record.initialized || record.populatedCount < 1) continue;
        const GameClock& visit = record.lastVisit;
        const bool current = visit.days == clock.days && visit.hours == clock.hours && visit.minutes == clock.minutes &&
                             visit.seconds == clock.seconds;
        if (current || isLevelActive(int32_t(level))) continue;
        if (!gWorld || !gWorld->canLevelBePurged(int32_t(level))) continue;
        if (chosen < 0 || !visit.isAfter(oldest)) {
            chosen = int32_t(level);
            oldest = visit;
        }
    }
    if (chosen < 0) return;
    if (!levelRecords[size_t(chosen)]->clearForPurge()) purgeEntities(forced);
    purgeTimer.start();
}

// ---- Timed events ----
void Game::scheduleEvent(Event* event, Listener* target, float delay) {
    if (!event) return;
    event->delay = delay;
    event->target = target;
    event->queued = true;
    timedEvents.push_back(event);
}

bool Game::cancelTimedEvent(const Event* type, const Listener* target) {
    if (!type) return false;
    bool any = false;
    for (Event* event : timedEvents) {
        if (event->target.get() != target || event->cancelled || event->type != type->type) continue;
        event->cancelled = true;
        any = true;
    }
    return any;
}

Event* Game::findTimedEvent(const Event* type, const Listener* target) const {
    if (!type) return nullptr;
    for (Event* event : timedEvents) {
        if (event->target.get() != target || event->cancelled || event->type != type->type) continue;
        event->arguments.rewind();
        return event;
    }
    return nullptr;
}

void Game::cancelTimedEventsFor(const Listener* target) {
    for (Event* event : timedEvents)
        if (event->target.get() == target) event->cancelled = true;
}

void Game::processTimedEvents(float seconds) {
    std::vector<Event*> kept;
    kept.reserve(timedEvents.size());
    for (Event* event : timedEvents) {
        if (event->cancelled)
            releaseEvent(event);
        else
            kept.push_back(event);
    }
    timedEvents.swap(kept);
    for (Event* event : timedEvents) event->queued = false;
    // Handlers may schedule (appending) or cancel; new events carry the
    // queued mark and wait for the next processing.
    for (size_t i = 0; i < timedEvents.size();) {
        Event* event = timedEvents[i];
        if (event->queued) {
            ++i;
            continue;
        }
        event->delay -= seconds;
        if (event->delay > 0.0f || event->cancelled) {
            ++i;
            continue;
        }
        timedEvents.erase(timedEvents.begin() + std::ptrdiff_t(i));
        deliver(event, static_cast<Listener*>(event->target.get()));
        releaseEvent(event);
    }
}

void Game::clearTimedEvents() {
    std::vector<Event*> events;
    events.swap(timedEvents);
    for (Event* event : events) releaseEvent(event);
}

void Game::sendEventToList(Event* event, const std::vector<Listener*>& list) {
    if (!event) return;
    for (Listener* receiver : list) deliver(event, receiver);
    releaseEvent(event);
}

void Game::sendEventToEntitiesInRadius(Event* event, Entity* center, float radius, uint32_t flags) {
    if (!event) return;
    if (center) {
        std::vector<Entity*> found;
        findEntitiesInRadius(center, radius, flags, center->position, false, found);
        for (Entity* entity : found) deliver(event, entity);
    }
    releaseEvent(event);
}

void Game::alertNearby(Entity* source, Entity* subject, float radius) {
    if (!gEventSystem || !Actor::heardSoundEventType) return;
    Event* event = gEventSystem->newEvent(Actor::heardSoundEventType);
    event->name = Actor::heardSoundEventType->name;
    event->persistent = false;
    event->writeEntity(subject);
    sendEventToEntitiesInRadius(event, source, radius, 0x51);
}

// ---- Messages to players ----
void Game::sendToPlayer(Player* player, const std::string& line) {
    if (player) player->sendTextToClient(line);
}

void Game::sendToAllPlayers(const std::string& line) {
    for (Player* player : players)
        if (player) sendToPlayer(player, line);
}

void Game::sendToPlayersNear(const std::string& line, const WorldPosition& center, float radius, Player* alsoTo) {
    for (Player* player : players) {
        if (!player) continue;
        if (player == alsoTo || radius > vec2Length(center.offsetTo(player->position))) sendToPlayer(player, line);
    }
}

void Game::playSoundForEachPlayer(const std::string& sound, float range, float value) {
    if (!gServerSystem) return;
    for (Player* player : players)
        if (player) gServerSystem->broadcastSound(sound, player->entityNumber, player->position, range, value, true);
}

namespace {
bool suppressed(int32_t kind) { return kind == 3 && gGameData && gGameData->sendOnlyChatMessages; }
}  // namespace

void Game::announce(int32_t kind, const std::string& text, bool log) {
    if (suppressed(kind)) return;
    const std::string line = buildMessageLine(kind, text, log);
    if (kind == 7) {
        if (gServerSystem) gServerSystem->broadcastText(line);
        return;
    }
    sendToAllPlayers(line);
}

void Game::sendMessage(Player* player, int32_t kind, const std::string& text, bool log) {
    if (suppressed(kind)) return;
    sendToPlayer(player, buildMessageLine(kind, text, log));
}

void Game::announceCovenantNews(int32_t kind, const std::string& text, Covenant* about) {
    if (suppressed(kind)) return;
    Player* first = players.empty() ? nullptr : players.front();
    Covenant* own = first ? first->getCovenant() : nullptr;
    if (!own) return;
    int32_t resolved = kind;
    if (kind == 0) resolved = about == own ? 2 : 3;
    if (kind == 1) resolved = about == own || (about && about->isProtectedBy(own->index)) ? 2 : 3;
    announce(resolved, text, true);
}

// ---- Neutral answers until their issues ----
bool Game::hasQuestOnLevel(int32_t) const { return false; }
bool Game::isPlayerSideEntity(const Entity* entity) const {
    if (!entity) return false;
    const Covenant* covenant = entity->getCovenant();
    return (covenant && covenant->isPlayerCovenant()) || dynamic_cast<const Player*>(entity) != nullptr;
}

Entity* Game::spawnEffectEntity(const std::string& modelFile, const WorldPosition& position, float delaySeconds) {
    auto* entity = new Entity();
    entity->setModel(modelFile);
    entity->position = position;
    if (addEntity(entity, 0, true) < 0) {
        delete entity;
        return nullptr;
    }
    entity->flags |= EntityFlag::NoInteraction;
    if (gEventSystem && Entity::deleteEventType) {
        Event* event = gEventSystem->newEvent(Entity::deleteEventType);
        event->name = Entity::deleteEventType->name;
        scheduleEvent(event, entity, delaySeconds);
    }
    // Effects never stand in anyone's way.
    entity->solid = false;
    return entity;
}

// ---- SpawnHost: the creatures and items come with their issues ----
ItemBase* Game::createItem() { return new Item(); }
EntityBase* Game::spawnDropped(const WorldPosition& position, bool wideSearch, ItemBase* item, bool noTimer,
                               bool showFall, bool keepOnFailure) {
    return ItemGround::spawnDropped(position, wideSearch, dynamic_cast<Item*>(item), noTimer, showFall, keepOnFailure);
}
void Game::playSoundAt(EntityBase* entity, const std::string& soundFile, float range) {
    if (gServerSystem && entity)
        gServerSystem->broadcastSound(soundFile, entity->entityNumber, entity->position, range, 1.0f, false);
}
void Game::spawnEffectEntityAt(EntityBase*, const std::string&, const std::string&) {}
void Game::removeEffectAt(EntityBase*, const std::string&, const std::string&) {}
void Game::addStatusEffect(EntityBase* entity, DatabaseEntry* effect, EntityBase* inflicter, float strength) {
    if (auto* target = dynamic_cast<Entity*>(entity))
        target->addStatusEffect(effect, dynamic_cast<Entity*>(inflicter), strength);
}
EntityBase* Game::createMonster(bool vendor) { return vendor ? new Vendor() : new Actor(); }
void Game::setupFromMonsterEntry(MonsterTypeDefinition* type, EntityBase* monster, int32_t level, bool setUp) {
    if (auto* actor = dynamic_cast<Actor*>(monster)) actor->setupFromMonsterEntry(type, level, setUp);
}
void Game::setMonsterMark(EntityBase*) {}
int32_t Game::getMonsterRarity(const EntityBase* monster) const {
    const auto* actor = dynamic_cast<const Actor*>(monster);
    return actor ? actor->monsterRarity : 0;
}
void Game::setMonsterRarity(EntityBase* monster, int32_t rarity) {
    if (auto* actor = dynamic_cast<Actor*>(monster)) actor->monsterRarity = rarity;
}
MonsterTypeDefinition* Game::getMonsterType(const EntityBase* entity) const {
    const auto* actor = dynamic_cast<const Actor*>(entity);
    return actor ? actor->monsterType : nullptr;
}
bool Game::isNpc(const EntityBase* monster) const {
    const auto* actor = dynamic_cast<const Actor*>(monster);
    return actor && actor->npc;
}
bool Game::isCreature(const EntityBase* entity) const { return dynamic_cast<const Sentient*>(entity) != nullptr; }
bool Game::isGargoyleStatue(const EntityBase*) const { return false; }
void Game::recalculateStats(EntityBase*, int32_t) {}
void Game::addOwnStatusEffect(EntityBase*, DatabaseEntry*) {}
void Game::removeStatusEffectsByDefinition(EntityBase*, DatabaseEntry*) {}
int32_t Game::addEntity(EntityBase* entity, int32_t hint) {
    auto* serverEntity = dynamic_cast<Entity*>(entity);
    return serverEntity ? addEntity(serverEntity, hint, true) : -1;
}
bool Game::findOpenSpotInRing(const WorldPosition& position, int32_t ring, WorldPosition& out, EntityBase* entity) {
    return findOpenSpotInRing(position, ring, out, dynamic_cast<Entity*>(entity), false, false, 0);
}
void Game::findEntitiesInRadius(EntityBase* entity, float radius, uint32_t flagMask, const WorldPosition& position,
                                std::vector<EntityBase*>& out) {
    std::vector<Entity*> found;
    findEntitiesInRadius(dynamic_cast<Entity*>(entity), radius, flagMask, position, false, found);
    out.insert(out.end(), found.begin(), found.end());
}
int32_t Game::countPlayers() const {
    return int32_t(std::count_if(players.begin(), players.end(), [](const Player* p) { return p != nullptr; }));
}
bool Game::isQuestTarget(const MonsterTypeDefinition*) const { return false; }
float Game::questRarityMultiplier(int32_t, const MonsterTypeDefinition*) const { return 1.0f; }
void Game::onUniqueMonsterPlaced(EntityBase*, const MonsterTypeDefinition*) {}
void Game::generateQuest(DatabaseEntry*, int32_t) {}
bool Game::playerCollectsFromMonster(const MonsterTypeDefinition*) const { return false; }
