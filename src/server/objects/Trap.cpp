/*
 * Runs a trap from its trigger to its firing, and handles the locks and traps of the objects that
 * carry one. trigger leads to onTrigger, at once or through a timed event; that offers the victim
 * a disarm, may turn out a dud, and otherwise leads to activate, again at once or by event. The
 * flags triggered_, spent_ and firedProjectile_ record how far a single-use trap has come and
 * block further triggers. The free functions at the end build such a trap, describe it to a viewer
 * and let a lock pick set it off.
 */
#include "server/objects/Trap.h"

#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/net/BitStream.h"
#include "gamedata/EntryReader.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/RuleFormulas.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "worldgen/SpawnSystem.h"

Event* Trap::triggerEventType = nullptr;
Event* Trap::activateEventType = nullptr;

namespace {
// The stat objects answer with their level (the index of Skill1).
constexpr int32_t kLevelStat = 10;
// The experience reason of a picked lock.
constexpr int32_t kLockPickingReason = 4;

// A missing entity counts as having 0 in the stat, which lets callers pass a null viewer or owner.
int32_t statOf(const Entity* entity, int32_t stat) { return entity ? entity->getStat(stat) : 0; }
}  // namespace

struct TrapKeys {
    static constexpr KeyRow<Trap> rows[] = {
        {"TriggerChance", &Trap::triggerChance_},
        {"TriggerSound", &Trap::triggerSound_},
        {"AlarmSound", &Trap::alarmSound_},
        {"DisarmSound", &Trap::disarmSound_},
        {"TrapSound", &Trap::trapSound_},
        {"TrapEffect", &Trap::trapEffect_},
        {"ShortDelayMin", &Trap::shortDelayMin_},
        {"ShortDelayMax", &Trap::shortDelayMax_},
        {"LongDelayMin", &Trap::longDelayMin_},
        {"LongDelayMax", &Trap::longDelayMax_},
        {"GroundTrapDelayMult", &Trap::groundTrapDelayMult_},
        {"DudChance", &Trap::dudChance_},
        {"LongDelayChance", &Trap::longDelayChance_},
        {"AlarmChance", &Trap::alarmChance_},
        {"AlarmRange", &Trap::alarmRange_},
        {"Silent", &Trap::silent_},
        {"MultipleTriggers", &Trap::multipleTriggers_},
        {"DontEffectQuestMonsters", &Trap::dontAffectQuestMonsters_},
        {"CanBeDisarmed", &Trap::canBeDisarmed_},
    };
};

// Must run before registerHandlers, which binds the handlers to the types made here. While a type
// is null, queue drops its requests.
void Trap::registerEvents() {
    if (!gEventSystem) return;
    triggerEventType = gEventSystem->registerEvent("Trigger");
    activateEventType = gEventSystem->registerEvent("Activate");
}

void Trap::registerHandlers() {
    if (!ServerListenerClasses::trap) return;
    ServerListenerClasses::trap->addHandler(static_cast<EventHandler>(&Trap::onTriggerEvent), triggerEventType);
    ServerListenerClasses::trap->addHandler(static_cast<EventHandler>(&Trap::onActivateEvent), activateEventType);
}

void Trap::releaseEvents() { triggerEventType = activateEventType = nullptr; }

void ServerListenerClasses::registerTrapEvents() { Trap::registerEvents(); }
void ServerListenerClasses::registerTrapHandlers() { Trap::registerHandlers(); }
void ServerListenerClasses::releaseTrapEvents() { Trap::releaseEvents(); }

Trap::Trap() = default;

Trap::~Trap() {
    // A host that goes before its trap fires leaves no event aimed at it.
    if (gGame) gGame->events().cancelTimedEventsFor(this);
    deleteSkill();
}

void Trap::loadFromDatabase(DatabaseEntry* entry) {
    SimpleData::loadFromDatabase(entry);
    const EntryReader r(entry);
    readKeys(r, *this, TrapKeys::rows);
    // The key says the opposite of the field, so it is read here and not through the table.
    allowedOnObjects_ = !r.getBool("NotAllowedOnObjects");
    // The old skill goes first, so loading a second time does not leak it.
    deleteSkill();
    loadSkill(r.getString("Skill"));
}

ListenerClass* Trap::getListenerClass() const { return ServerListenerClasses::trap; }

void Trap::setOwner(Entity* owner) {
    owner_ = owner;
    // ownerLevel reads owner_, so the owner must be stored first. Each call rolls the trap level
    // anew.
    trapLevel_ = gGameData ? gGameData->randomLevelAround(ownerLevel()) : ownerLevel();
}

int32_t Trap::ownerLevel() const { return statOf(owner_.get(), kLevelStat); }

// A trap with a projectile in flight is not used up: firedProjectile_ is set but projectile_ still
// points at something. Once that pointer is empty, the second test holds.
bool Trap::isUsedUp() const { return (!multipleTriggers_ && spent_) || (firedProjectile_ && !projectile_); }

int32_t Trap::definitionIndex() const {
    const DatabaseEntry* entry = getEntry();
    return entry ? int32_t(entry->index) : -1;
}

void Trap::queue(Event* type, float delay) {
    if (!type || !gEventSystem || !gGame) return;
    Event* event = gEventSystem->newEvent(type);
    event->name = type->name;
    gGame->events().scheduleEvent(event, this, delay);
}

void Trap::playSound(const std::string& sound) const {
    if (sound.empty() || !owner_) return;
    if (gServerSystem)
        gServerSystem->broadcastSound(sound, owner_->entityNumber(), owner_->position(), kSoundRange, 1.0f, false);
}

// ---- Trigger and spring ----

void Trap::trigger(float delay, Entity* victim) {
    if (!victim) return;
    // These checks bind single-use traps only; a trap with multipleTriggers_ passes whatever its
    // flags say.
    if (!multipleTriggers_ && (spent_ || (firedProjectile_ && !projectile_))) return;
    if (triggered_ || !randomChance(triggerChance_)) return;
    victim_ = victim;
    // At most one spring is pending for a trap: a newly accepted trigger replaces the queued one,
    // and its victim the earlier victim.
    if (gGame) gGame->events().cancelTimedEvent(triggerEventType, this);
    // The delay is an upper bound: 2 seconds with a draw of 0.25 springs the trap after 0.5.
    if (delay > 0.0f && gGame)
        queue(triggerEventType, delay * randomFloatRange(0, 0.0f, 1.0f));
    else
        onTrigger();
}

// Only the spring is withdrawn, and only if this victim caused it. A trap already past onTrigger
// has its activate event queued and still fires.
void Trap::cancelPendingTrigger(const Entity* victim) {
    if (victim && victim_.get() == victim && gGame) gGame->events().cancelTimedEvent(triggerEventType, this);
}

void Trap::onTriggerEvent(Event*) { onTrigger(); }
void Trap::onActivateEvent(Event*) { activate(); }

void Trap::onTrigger() {
    if (!owner_) return;
    // Comes before the trigger sound and triggered_, so a disarmed trap stays silent apart from
    // its disarm sound.
    if (tryDisarm(victim_.get())) return;
    if (!silent_) playSound(triggerSound_);
    if (!multipleTriggers_) triggered_ = true;
    // A dud has already played its trigger sound, but nothing follows it.
    if (randomChance(dudChance_)) {
        spent_ = true;
        return;
    }
    float delay = randomChance(longDelayChance_) ? randomFloatRange(0, longDelayMin_, longDelayMax_)
                                                 : randomFloatRange(0, shortDelayMin_, shortDelayMax_);
    // A drawn delay of 1.2 with a multiplier of 0.5 becomes 0.6 seconds. A result of 0 or less
    // fires at once.
    if (isGroundTrap_) delay *= groundTrapDelayMult_;
    if (delay > 0.0f && gGame)
        queue(activateEventType, delay);
    else
        activate();
}

// Traps with multipleTriggers_ cannot be disarmed, and a skill of 0 fails without a draw. The
// chance is set against the owner's level, not the rolled trapLevel_.
bool Trap::tryDisarm(Entity* disarmer) {
    if (!disarmer || !canBeDisarmed_ || multipleTriggers_) return false;
    const int32_t skill = disarmer->getStat(CharacterStat::DisarmTrap);
    if (skill == 0) return false;
    if (!randomChance(trapDisarmChance(skill, ownerLevel()))) return false;
    playSound(disarmSound_);
    disarmer->onTrapDisarmed(owner_.get());
    spent_ = true;
    return true;
}

// ---- Firing ----

void Trap::activate() {
    // Cleared first, so that a projectile found after the skill has run belongs to this firing.
    projectile_ = nullptr;
    // When performSkill returns false, the alarm, sounds, effect and flags below are all skipped.
    if (skill_ && !performSkill()) return;
    if (alarmChance_ > 0.0f && gRandomSystem && gRandomSystem->randomFloat(0) < alarmChance_) {
        playSound(alarmSound_);
        if (gGame && owner_) gGame->alertNearby(owner_.get(), victim_.get(), alarmRange_);
    }
    playSound(trapSound_);
    if (!trapEffect_.empty() && owner_ && gGame)
        gGame->spawnEffectEntity(trapEffect_, owner_->position(), kEffectSeconds);
    // With a projectile out, spent_ stays false and isUsedUp goes by the projectile instead.
    if (projectile_)
        firedProjectile_ = true;
    else
        spent_ = true;
}

// ---- The trap view ----

void writeTrapView(BitStream& stream, int32_t lockLevel, const std::string& lock, const Trap* trap, const Trap* decoy,
                   int32_t hostPerceptionLevel, const Entity* viewer) {
    if (!lock.empty()) {
        stream.writeBool(true, true);
        const int32_t picking = statOf(viewer, CharacterStat::LockPicking);
        stream.writeFloat(gGameData && viewer ? gGameData->lockPickChance(lockLevel, picking) : 0.0f, true);
    } else {
        stream.writeBool(false, true);
        stream.writeFloat(1.0f, true);
    }
    // The real trap's owner level sets the perception and disarm chances, while its rolled level
    // decides which kind is shown.
    const int32_t perceptionLevel = trap ? trap->ownerLevel() : hostPerceptionLevel;
    const int32_t shownLevel = trap ? trap->trapLevel() : decoy ? decoy->trapLevel() : 0;
    const int32_t perception = statOf(viewer, CharacterStat::Perception);
    const float mult = gGameData ? gGameData->perceptionMult : 0.0f;
    const bool anyTrap = trap || decoy;
    stream.writeFloat(anyTrap ? (gGameData ? gGameData->perceptionChance(perceptionLevel, perception) : 0.0f) : 1.0f,
                      true);
    int32_t shown = -1;
    if (trap && trap->isUsedUp())
        shown = -1;
    else if (mult * float(perception) >= float(shownLevel))
        shown = trap ? trap->definitionIndex() : -1;
    else
        shown = decoy ? decoy->definitionIndex() : -1;
    stream.writeInt(32, shown, true);
    const int32_t disarm = statOf(viewer, CharacterStat::DisarmTrap);
    stream.writeFloat(disarm != 0 ? trapDisarmChance(disarm, perceptionLevel) : 0.0f, true);
}

// ---- Traps of chests and doors ----

Trap* makeObjectTrap(Entity* host, int32_t level) {
    auto* trap = new Trap();
    // The owner is set before the entry because the skill is made for it. If no kind is picked,
    // the trap is still returned, without a definition.
    trap->setOwner(host);
    const SpawnEntry* pick = gSpawnSystem ? gSpawnSystem->traps.pickForLevel(level) : nullptr;
    if (pick) trap->setEntry(pick->entry);
    return trap;
}

// ---- Lock picking ----

bool pickObjectLock(Entity& picker, int32_t lockLevel, std::string& lock, Trap* trap,
                    const std::function<void(bool picked)>& announce) {
    const float chance =
        gGameData ? gGameData->lockPickChance(lockLevel, picker.getStat(CharacterStat::LockPicking)) : 0.0f;
    const bool picked = lock.empty() || randomChance(chance);
    announce(picked);
    if (!picked) {
        // Springing takes two draws: a fail chance of 0.2 and a trigger chance of 0.5 set the trap
        // off in 0.1 of failed picks. The lock stays, so picking can be tried again.
        if (trap && gGameData && randomChance(gGameData->lockPickFailTrapChance)) trap->trigger(0.0f, &picker);
        return false;
    }
    if (!lock.empty()) {
        // An empty lock means open, so later picks succeed without earning experience or trying
        // the trap again.
        lock.clear();
        picker.awardExperience(lockLevel, kLockPickingReason, 1.0f);
        if (trap) trap->tryDisarm(&picker);
    }
    return true;
}
