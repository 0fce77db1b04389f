/*
 * Keeps the world's entities in numbered slots and does the work that must go with each arrival
 * and departure: roster, level index, timed events, line traits and the removal notice to the
 * server system. A slot freed within the last game second is handed out only when no rested one is
 * left, so a number is not given to another entity at once. Adding passes ownership to the table,
 * and clear deletes whatever is still in it. Deletions wait in the event queue unless asked for
 * immediately, so that entities in the middle of an update survive it. The object that owns the
 * concerns is also built, given its rules and emptied here.
 */
#include "server/Game.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/EventQueue.h"
#include "server/GameLists.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/PlayerTrades.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "worldgen/World.h"
#include "worldgen/WorldModifier.h"

Game* gGame = nullptr;

// The Game's user variables: member, name, default.
const UserVarRow<Game> Game::kUserVars[] = {
    // Non-zero: each tick prints how many actors think.
    {&Game::numActiveVar_, "ai_numActive", "0"},
};

namespace {
// Stands in for both registration steps of the "Listener" class, which adds no events or handlers
// of its own.
void noCallback() {}

// A name's place here is the index it gets in the name table. The constructor passes the length,
// 7, by hand, so a name added here needs that number changed too.
const char* const kProjectileTypeNames[] = {"Normal", "Ring", "Beam", "Lob", "Straight", "StraightLob", "MovingRing"};

// Entry i of names gets index i, and index 0 becomes the default, "Normal" for the projectile
// types. The array is read without a bound of its own, so count must not exceed its length.
void fillNames(NameTable& table, const char* kind, const char* const* names, int32_t count) {
    table.init(kind, count);
    for (int32_t i = 0; i < count; ++i) table.setName(i, names[i]);
    table.defaultIndex = 0;
}

// A plain function rather than a call bound to one Game: the World keeps it after that Game is
// gone, and the test of gGame makes it do nothing in between.
void activateLevel(int32_t level) {
    if (gGame) gGame->levels().onLevelActivated(level);
}
void deactivateLevel(int32_t level) {
    if (gGame) gGame->levels().onLevelDeactivated(level);
}
// Stored callables cannot be compared with each other, so the plain function pointer is taken out
// of each and compared. Entries holding another kind of callable give null and are passed over.
void addOnce(std::vector<LevelCallbackLists::Callback>& list, void (*call)(int32_t)) {
    for (const LevelCallbackLists::Callback& known : list)
        if (const auto* target = known.target<void (*)(int32_t)>(); target && *target == call) return;
    list.emplace_back(call);
}

}  // namespace

// ---- The server's listener classes ----
void Game::registerListenerClasses() {
    // Parents are named by text, and each class is made before those that name it: Listener first,
    // then Entity, Sentient, and last Actor and Player.
    ServerListenerClasses::listener = ListenerClass::getOrCreate("Listener", "", noCallback, noCallback);
    Entity::listenerClass =
        ListenerClass::getOrCreate("Entity", "Listener", &Entity::registerEvents, &Entity::registerHandlers);
    Sentient::listenerClass =
        ListenerClass::getOrCreate("Sentient", "Entity", &Sentient::registerEvents, &Sentient::registerHandlers);
    Actor::listenerClass =
        ListenerClass::getOrCreate("Actor", "Sentient", &Actor::registerEvents, &Actor::registerHandlers);
    Player::listenerClass =
        ListenerClass::getOrCreate("Player", "Sentient", &Player::registerEvents, &Player::registerHandlers);
    ServerListenerClasses::trap = ListenerClass::getOrCreate(
        "Trap", "Listener", &ServerListenerClasses::registerTrapEvents, &ServerListenerClasses::registerTrapHandlers);
}

// Sets the shared pointers to null, so that code which tests them first, such as deleteEntity and
// alertNearby, stops there instead of using an event type that has been let go. A new event type
// needs its line here.
void Game::releaseListenerClasses() {
    ServerListenerClasses::listener = nullptr;
    ServerListenerClasses::trap = nullptr;
    ServerListenerClasses::releaseTrapEvents();
    Entity::listenerClass = nullptr;
    Sentient::listenerClass = nullptr;
    Sentient::successfulKillEventType = Sentient::whenKilledEventType = nullptr;
    Sentient::enemyKilledEventType = Sentient::enemyHealedEventType = Sentient::enemyBuffedEventType = nullptr;
    Sentient::successfulHitEventType = Sentient::whenHitEventType = Sentient::whenMissedEventType = nullptr;
    Sentient::identifyItemEventType = Sentient::useSkillEventType = Sentient::useEntityEventType = nullptr;
    Sentient::attackEventType = Sentient::createGateEventType = Sentient::resurrectEventType = nullptr;
    Actor::listenerClass = nullptr;
    Player::listenerClass = nullptr;
    Player::throwItemEventType = nullptr;
    Entity::deleteEventType = Entity::fadeRemoveEventType = Entity::fadeToEventType = nullptr;
    Entity::scaleToEventType = Entity::moveToEventType = Entity::spreadEventType = nullptr;
    Actor::heardSoundEventType = nullptr;
    Actor::passToBehaviorEventType = nullptr;
}

// The concerns are made in the order the members are declared, and each gets a reference to a Game
// still being built. A concern's constructor must therefore not reach for one further down the
// list, whose pointer is still null.
Game::Game()
    : quests_(std::make_unique<QuestBook>(*this)),
      diplomacy_(std::make_unique<Diplomacy>(*this)),
      town_(std::make_unique<Town>(*this)),
      spawner_(std::make_unique<Spawner>(*this)),
      announcer_(std::make_unique<Announcer>(*this)),
      roster_(std::make_unique<PlayerRoster>(*this)),
      trades_(std::make_unique<PlayerTrades>(*this)),
      levels_(std::make_unique<LevelIndex>(*this)),
      events_(std::make_unique<EventQueue>()),
      netRecords_(std::make_unique<NetRecords>(*this)) {
    // From here on all concerns exist, which initFromDatabase and clear need.
    getVars(*this, kUserVars);
    if (gWorld) {
        // The World outlives a Game; the next one finds the calls in place.
        addOnce(gWorld->callbacks.levelReadyCallbacks, &activateLevel);
        addOnce(gWorld->callbacks.levelUnloadedCallbacks, &deactivateLevel);
    }
    initFromDatabase();
    fillNames(projectileTypes_, "ProjectileType", kProjectileTypeNames, 7);
    // Stops the build when the two counts drift apart, so the name table keeps one name for each
    // number a world modifier can change.
    static_assert(ModifiedChanceType::Count == WorldModifier::kNumberCount);
    fillNames(modifiedChanceTypes_, "ModifiedChanceType", modifiedChanceTypeNames(), ModifiedChanceType::Count);
    clear();
}

// Must run while the concerns still live, because removing the entities goes through the roster,
// the events and the level index.
Game::~Game() { clear(); }

// When the rules cannot be read, the concerns are handed nothing and the purge timer keeps its
// former limits. Equal min and max give the timer one fixed length.
void Game::initFromDatabase() {
    // The data's registry found the entry once; the Game reads from there.
    if (!rules_.read(gGameData ? gGameData->gameSystemEntry : nullptr)) return;
    diplomacy_->applyRules(rules_);
    quests_->applyRules(rules_);
    purgeTimer_.min = purgeTimer_.max = rules_.purgeEntitiesTime;
    spawner_->buildBehaviorStackTemplates();
}

// Leaves tickCount_ and runSeconds_ as they are, so they run on from one world to the next. The
// rules and name tables stay as well.
void Game::clear() {
    lastTickSeconds_ = 0.0f;
    pathSearchesThisTick_ = 0;
    pathSearchWaiters_.clear();
    townFocusPosition_ = WorldPosition{};
    started_ = false;
    keepWorldFile_ = false;
    startLevel_ = -1;
    clock_ = GameClock{};
    levels_->clear();
    events_->clearTimedEvents();
    // Removal comes before deletion so that the roster, the level index and the queue let go of
    // the pointer while it is still valid.
    for (EntitySlot& slot : entityTable_) {
        Entity* entity = slot.entity;
        if (entity) {
            removeEntity(entity);
            delete entity;
        }
        // Also wipes the freed time that removeEntity has just written, so the slot counts as
        // never used.
        slot = EntitySlot{};
    }
    // The slots were reset directly in the table, so the free lists no longer match it and the
    // next takeFreeSlot must build them again.
    freeSlotsValid_ = false;
    // Drops whatever was queued while the entities were being removed and deleted.
    events_->clearTimedEvents();
    roster_->clear();
    trades_->clear();
    diplomacy_->clear();
    // A world starts at a random hour, or at midnight when there is no random system.
    timeOfDay_ = gRandomSystem ? double(gRandomSystem->randomFloat(RandomGeneral)) * 24.0 : 0.0;
    quests_->clear();
    spawner_->clear();
    foodPriceMultiplier = drinkPriceMultiplier = itemPriceMultiplier = 1.0f;
    town_->clear();
    warnedKeys_.clear();
    objectHookCalls_.clear();
    secretLevelCursor_ = -1;
    unlockNames_.clear();
}

const FieldRecord* Game::getBaseline(int32_t kind) const { return netRecords_->getBaseline(kind); }

// ---- Entity table ----
int32_t Game::addEntity(Entity* entity, int32_t addArgument, bool allowPurge) {
    // On -1 the entity was not taken and still belongs to the caller, as spawnEffectEntity shows
    // by deleting it. Otherwise the table holds it and the result is its number. Of addArgument
    // only zero or non-zero matters.
    if (!entity) return -1;
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        const int32_t chosen = takeFreeSlot();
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
        entityTable_[size_t(chosen)].entity = entity;
        entity->setLineTraitsSlot(&lineTraits_[size_t(chosen)]);
        if (entity->getEntityType() == EntityTypeCode::Player) roster_->addPlayer(static_cast<Player*>(entity));
        entity->setEntityNumber(chosen);
        entity->onAddedToGame(addArgument != 0);
        levels_->addToLevelIndex(entity);
        return chosen;
    }
    return -1;
}

namespace {
// Built on isBefore so that it agrees with the order in which the recent slots are sorted.
bool sameMoment(const GameClock& a, const GameClock& b) { return !a.isBefore(b) && !b.isBefore(a); }
}  // namespace

// Splits the free slots by age: those freed at or before lastSecond become bits, the rest a queue
// with the earliest first. Slot 133, for example, is bit 5 of word 2, as 133 = 2 * 64 + 5.
void Game::rebuildFreeSlots(const GameClock& lastSecond) {
    restedSlots_.fill(0);
    std::vector<int32_t> recent;
    for (int32_t i = 0; i < kEntitySlots; ++i) {
        const EntitySlot& slot = entityTable_[size_t(i)];
        if (slot.entity) continue;
        if (slot.freedAt().notAfter(lastSecond))
            restedSlots_[size_t(i / 64)] |= uint64_t(1) << (i % 64);
        else
            recent.push_back(i);
    }
    // The slots were gathered by rising index, and a stable sort keeps that order among those
    // freed at the same moment.
    std::stable_sort(recent.begin(), recent.end(), [this](int32_t a, int32_t b) {
        return entityTable_[size_t(a)].freedAt().isBefore(entityTable_[size_t(b)].freedAt());
    });
    recentSlots_.assign(recent.begin(), recent.end());
    freeSlotsValid_ = true;
}

int32_t Game::takeFreeSlot() {
    // A slot has rested a second when it was freed no later than a second
    // ago: the lowest such slot is taken. Without one, the slot freed
    // earliest has rested longest (the lowest of those freed together).
    GameClock now = clock_;
    // Works on a copy, so the game's own clock is not changed. Taking a second off can leave the
    // seconds below zero, which the second normalize puts right before any comparison.
    now.normalize();
    GameClock lastSecond = now;
    lastSecond.seconds -= 1.0f;
    lastSecond.normalize();
    // When the clock has gone back, slots already marked as rested may have been freed less than a
    // second ago by the new time, so the marks cannot be kept.
    if (!freeSlotsValid_ || now.isBefore(freeSlotsClock_)) rebuildFreeSlots(lastSecond);
    freeSlotsClock_ = now;
    // The queue is in order of freeing, so the search can stop at the first slot that has not
    // rested. This is why releaseSlot must not append out of order.
    while (!recentSlots_.empty() && entityTable_[size_t(recentSlots_.front())].freedAt().notAfter(lastSecond)) {
        const int32_t i = recentSlots_.front();
        restedSlots_[size_t(i / 64)] |= uint64_t(1) << (i % 64);
        recentSlots_.pop_front();
    }
    // The lowest set bit of the first word that is not empty is the lowest rested slot. Its bit is
    // cleared at once, since the caller is about to fill the slot.
    for (size_t word = 0; word < restedSlots_.size(); ++word) {
        if (!restedSlots_[word]) continue;
        const int32_t bit = std::countr_zero(restedSlots_[word]);
        restedSlots_[word] &= ~(uint64_t(1) << bit);
        return int32_t(word) * 64 + bit;
    }
    // No rested and no recent slot means that the whole table is occupied.
    if (recentSlots_.empty()) return -1;
    const GameClock oldest = entityTable_[size_t(recentSlots_.front())].freedAt();
    // Slots freed together stand in the order of their removal, not of their numbers. With 40, 12
    // and 30 freed at one moment and 5 later, the loop picks 12 and stops at 5.
    size_t chosen = 0;
    for (size_t k = 1; k < recentSlots_.size(); ++k) {
        if (!sameMoment(entityTable_[size_t(recentSlots_[k])].freedAt(), oldest)) break;
        if (recentSlots_[k] < recentSlots_[chosen]) chosen = k;
    }
    const int32_t slot = recentSlots_[chosen];
    recentSlots_.erase(recentSlots_.begin() + std::ptrdiff_t(chosen));
    return slot;
}

// The slot's freed time must already be written, as the order is checked against it. While the
// lists are invalid nothing needs noting, because the rebuild reads the table itself.
void Game::releaseSlot(int32_t number) {
    if (!freeSlotsValid_) return;
    // Slots freed at an earlier moment than the last one (the clock was set
    // back) would break the order: the lists are built again.
    if (!recentSlots_.empty() &&
        entityTable_[size_t(number)].freedAt().isBefore(entityTable_[size_t(recentSlots_.back())].freedAt())) {
        freeSlotsValid_ = false;
        return;
    }
    recentSlots_.push_back(number);
}

// Takes the entity out of the game without deleting it; that is left to the caller. The result is
// 1 for any entity that is not null, whether or not it held a slot.
int32_t Game::removeEntity(Entity* entity) {
    if (!entity) return 0;
    if (entity->getEntityType() == EntityTypeCode::Player) {
        roster_->removePlayer(static_cast<const Player*>(entity));
        if (gWorld && entity->entityNumber() >= 0) gWorld->removeObserver(entity->entityNumber());
    }
    // Detached first, so the entity can no longer write to a byte that the slot's next holder will
    // use.
    entity->setLineTraitsSlot(nullptr);
    const int32_t number = entity->entityNumber();
    if (number >= 0 && number < kEntitySlots) {
        EntitySlot& slot = entityTable_[size_t(number)];
        // An entity may carry a number whose slot now holds another, and that one must not be
        // evicted.
        if (slot.entity == entity) {
            slot.entity = nullptr;
            lineTraits_[size_t(number)] = LineTraits::kUnknown;
            slot.freedDays = clock_.days;
            slot.freedHours = clock_.hours;
            slot.freedMinutes = clock_.minutes;
            slot.freedSeconds = clock_.seconds;
            releaseSlot(number);
        }
    }
    events_->cancelTimedEventsFor(entity);
    levels_->removeFromLevelIndex(entity);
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
    // With no delay the event is due at once, yet it is still run from the queue and not inside
    // the caller, which may be working on this very entity.
    events_->scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), entity, 0.0f);
}

Entity* Game::findEntityBySavedId(int32_t savedId) const {
    for (const EntitySlot& slot : entityTable_)
        if (slot.entity && slot.entity->savedId() == savedId) return slot.entity;
    return nullptr;
}

// Several entities can share an entry; the one in the lowest slot is returned.
Entity* Game::findEntityByEntry(const DatabaseEntry* entry) const {
    for (const EntitySlot& slot : entityTable_)
        if (slot.entity && slot.entity->getEntry() == entry) return slot.entity;
    return nullptr;
}

Entity* Game::findMonsterOfType(const MonsterTypeDefinition* type) const {
    if (!type) return nullptr;
    return findEntityByEntry(type->entry);
}

bool Game::endWarBetween(const MonsterTypeDefinition* a, const MonsterTypeDefinition* b) {
    if (!a || !b || !gFactionSystem) return false;
    const int32_t x = gFactionSystem->findFaction(a->getFactionName());
    const int32_t y = gFactionSystem->findFaction(b->getFactionName());
    if (!gFactionSystem->areAtWar(x, y)) return false;
    gFactionSystem->makePeace(x, y);
    return true;
}

void Game::banishNpc(Entity* person, bool announce) {
    // The cast gives null both for a null person and for an entity that is not an Actor, and
    // either is ignored.
    if (auto* actor = dynamic_cast<Actor*>(person)) town_->banishNpc(actor, announce);
}

int32_t Game::countLiveEntities() const {
    int32_t count = 0;
    for (const EntitySlot& slot : entityTable_) count += slot.entity ? 1 : 0;
    return count;
}

bool Game::hasRoomForCreatures() const {
    // 0.3 in a float is a hair above 0.3: the limit is the whole count the
    // threshold names, not one more.
    const auto limit = int32_t(std::ceil(double(rules_.purgeEntitiesThreshold) * kEntitySlots - 1e-3));
    return countLiveEntities() < limit;
}

bool Game::firstWarningFor(const std::string& key) {
    for (const std::string& warned : warnedKeys_)
        if (warned == key) return false;
    warnedKeys_.push_back(key);
    return true;
}

// Makes room by clearing the inactive level that was visited longest ago. Unforced calls act only
// once the timer has run out and the live entities reach the threshold; below it the timer is not
// restarted, so the next call checks again.
void Game::purgeEntities(bool forced) {
    if (!purgeTimer_.running) purgeTimer_.start();
    if (!forced && !purgeTimer_.isExpired()) return;
    const int32_t live = countLiveEntities();
    if (!forced && float(live) < rules_.purgeEntitiesThreshold * float(kEntitySlots)) return;
    int32_t chosen = -1;
    GameClock oldest;
    for (size_t level = 1; level < levels_->levelRecords().size(); ++level) {
        const LevelRecord& record = *levels_->levelRecords()[level];
        if (!record.initialized() || record.populatedCount() < 1) continue;
        const GameClock& visit = record.lastVisit();
        // A last visit equal to the present clock means that the level is in use right now.
        const bool current = visit.days == clock_.days && visit.hours == clock_.hours &&
                             visit.minutes == clock_.minutes && visit.seconds == clock_.seconds;
        if (current || levels_->isLevelActive(int32_t(level))) continue;
        if (!gWorld || !gWorld->canLevelBePurged(int32_t(level))) continue;
        // An equal visit replaces the earlier choice, so of several levels left at the same moment
        // the one with the highest index is taken.
        if (chosen < 0 || !visit.isAfter(oldest)) {
            chosen = int32_t(level);
            oldest = visit;
        }
    }
    if (chosen < 0) return;
    if (!levels_->levelRecords()[size_t(chosen)]->clearForPurge()) purgeEntities(forced);
    purgeTimer_.start();
}

// ---- Events ----
void Game::sendEventToList(Event* event, const std::vector<Listener*>& list) {
    // Takes over the event: it is released once, after the last delivery, and the caller must not
    // use it again. Handlers must not change the list while it is being walked.
    if (!event) return;
    for (Listener* receiver : list) EventQueue::deliver(event, receiver);
    EventQueue::releaseEvent(event);
}

void Game::sendEventToEntitiesInRadius(Event* event, Entity* center, float radius, uint32_t flags) {
    if (!event) return;
    if (center) {
        // The receivers are gathered before the first delivery, so handlers that move entities do
        // not disturb the loop. Without a center nobody receives the event, but it is still
        // released.
        std::vector<Entity*> found;
        findEntitiesInRadius(center, radius, flags, center->position(), false, found);
        for (Entity* entity : found) EventQueue::deliver(event, entity);
    }
    EventQueue::releaseEvent(event);
}

void Game::alertNearby(Entity* source, Entity* subject, float radius) {
    if (!gEventSystem || !Actor::heardSoundEventType) return;
    Event* event = gEventSystem->newEvent(Actor::heardSoundEventType);
    event->name = Actor::heardSoundEventType->name;
    event->persistent = false;
    event->writeEntity(subject);
    sendEventToEntitiesInRadius(event, source, radius, 0x51);
}

Entity* Game::spawnEffectEntity(const std::string& modelFile, const WorldPosition& position, float delaySeconds) {
    auto* entity = new Entity();
    entity->setModel(modelFile);
    entity->storePosition(position);
    // The position is stored before this call because adding also files the entity in the level
    // index. A refused entity was never taken over, so it is deleted here.
    if (addEntity(entity, 0, true) < 0) {
        delete entity;
        return nullptr;
    }
    entity->setFlags(entity->flags() | EntityFlag::NoInteraction);
    // The returned pointer is good only until this event runs, so callers should not keep it
    // beyond the delay.
    if (gEventSystem && Entity::deleteEventType) {
        Event* event = gEventSystem->newEvent(Entity::deleteEventType);
        event->name = Entity::deleteEventType->name;
        events_->scheduleEvent(event, entity, delaySeconds);
    }
    // Effects never stand in anyone's way.
    entity->setSolid(false);
    return entity;
}
