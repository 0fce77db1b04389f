/*
 * Runs a trap that lies on the ground and waits for someone to come near or for a signal with its
 * name. Updates drive a think timer, and each think searches around the trap and sets off the Trap
 * object it owns. Unless it may trigger repeatedly, fired_ stops further thinking, and later
 * updates only wait for that Trap to be used up before deleting the entity. createTrap has to run
 * before anything can go off.
 */
#include "server/objects/GroundTrap.h"

#include <string>
#include <vector>

#include "engine/core/StringUtils.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/EntryReader.h"
#include "gamedata/KeyTable.h"
#include "server/Game.h"
#include "server/PlayerRoster.h"
#include "server/objects/Trap.h"

namespace {
// The living-only and accept-all flags of the game's radius queries.
constexpr uint32_t kLivingAny = 0x40 | 0x01;
// The think timer runs between these shares of ThinkTime.
constexpr float kThinkLow = 0.9f;
constexpr float kThinkHigh = 1.1f;
}  // namespace

struct TrapGroundKeys {
    static constexpr KeyRow<TrapGround> rows[] = {
        {"MaxTouchTime", &TrapGround::maxTouchTime_},
        {"TriggerDistance", &TrapGround::triggerDistance_},
        {"ThinkTime", &TrapGround::thinkTime_},
        {"HitEverything", &TrapGround::hitEverything_},
        {"MultipleTriggers", &TrapGround::multipleTriggers_},
        {"TriggerName", &TrapGround::triggerName_},
    };
};

TrapGround::TrapGround() {
    setSolid(false);
    setObjectLevel(1);
    // The list holds the address of a member, so it is valid only while this object lives.
    timers().push_back(&thinkTimer_);
}

TrapGround::~TrapGround() { delete trap_; }

void TrapGround::loadFromDatabase(DatabaseEntry* entry) {
    Entity::loadFromDatabase(entry);
    const EntryReader r(entry);
    readKeys(r, *this, TrapGroundKeys::rows);
    // With a ThinkTime of 2 the timer's bounds are 1.8 and 2.2 seconds.
    thinkTimer_.min = kThinkLow * thinkTime_;
    thinkTimer_.max = kThinkHigh * thinkTime_;
}

void TrapGround::createTrap() {
    // A second call keeps the first trap, which the destructor deletes.
    if (trap_) return;
    trap_ = new Trap();
    trap_->setOwner(this);
    trap_->setGroundTrap(true);
    trap_->setEntry(getEntry());
}

int32_t TrapGround::getStat(int32_t stat) const {
    return stat == kLevelStat || stat == kLevelStatNamed ? objectLevel() : 0;
}

bool TrapGround::finishIfSpent() {
    if (multipleTriggers_) return false;
    // A missing trap counts as spent, while one still at work keeps the entity alive.
    if (trap_ && !trap_->isUsedUp()) return false;
    if (!gGame) return true;
    // The quests count it once; the updates before its delete runs change
    // nothing.
    if (gGame->events().findTimedEvent(deleteEventType, this)) return true;
    if (notifyQuests_) gGame->notifyQuestsOfTrap(this);
    gGame->deleteEntity(this, false);
    return true;
}

void TrapGround::update(float seconds) {
    Entity::update(seconds);
    // The spent check comes first because a fired trap must still reach it on each update,
    // although it no longer thinks.
    if (finishIfSpent() || fired_) return;
    if (thinkTimer_.running && thinkTimer_.remaining > 0.0f) return;
    thinkTimer_.start();
    think();
}

void TrapGround::think() {
    if (!gGame || !trap_) return;
    if (hitEverything_) {
        std::vector<Entity*> found;
        gGame->findEntitiesInRadius(this, triggerDistance_, kLivingAny, position(), true, found);
        if (found.empty()) return;
        if (!multipleTriggers_) {
            // Only the first entity found is passed on, and the flag is set before the trigger
            // runs.
            fired_ = true;
            trap_->trigger(maxTouchTime_, found.front());
            return;
        }
        // Each entity is looked up again by number, so one that disappears during an earlier
        // trigger is skipped instead of being reached through an old pointer.
        std::vector<int32_t> numbers;
        for (Entity* e : found) numbers.push_back(e->entityNumber());
        for (int32_t number : numbers)
            if (Entity* e = gGame->getEntity(number)) trap_->trigger(maxTouchTime_, e);
        return;
    }
    Entity* player = gGame->roster().findNearestLivingPlayerEntity(position());
    if (!player) return;
    // A player at exactly the trigger distance does not set it off.
    if (vec2Length(position().offsetTo(player->position())) >= triggerDistance_) return;
    trap_->trigger(maxTouchTime_, player);
    if (!multipleTriggers_) fired_ = true;
}

void TrapGround::onSignal(Entity* source, const std::string& signalName) {
    // A trap without a trigger name ignores signals. A matching one fires whatever the distance,
    // with the signal's source as its target.
    if (triggerName_.empty() || compareNoCase(triggerName_, signalName) != 0) return;
    if (trap_) trap_->trigger(maxTouchTime_, source);
    if (!multipleTriggers_) fired_ = true;
}

// A fired single-use trap is left out of the save, so it cannot come back armed.
bool TrapGround::isSavedWithWorld() const { return Entity::isSavedWithWorld() && !fired_; }

void TrapGround::save(BitStream& stream) { stream.writeString(triggerName_); }

bool TrapGround::load(int32_t, BitStream& stream) {
    const std::string name = stream.readString();
    // The name is checked in a local first, so triggerName_ changes only on success. An overlong
    // name also marks the stream failed.
    if (stream.hasFailed() || name.size() > size_t(kMaxTriggerName)) {
        stream.markFailed();
        return false;
    }
    triggerName_ = name;
    return true;
}
