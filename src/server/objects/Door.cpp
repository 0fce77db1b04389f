/*
 * Runs a door through four states: closed, opening, open and closing. toggle starts a movement and
 * makes the door solid, and showState, polled from update, ends it once the resting clip can play.
 * A double-wide door is two linked entities: the primary holds the lock, trap and stuck frame and
 * moves both, while the secondary hands use, lock picking, damage and attacks to it. setupForLevel
 * rolls trap, health, lock and stuck frame, and load later puts back the saved state, key and
 * stuck flag. Smashed doors and touched illusions fade out and are removed.
 */
#include "server/objects/Door.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ModelResource.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/objects/Trap.h"
#include "shared/EntityAnimation.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/World.h"

namespace {
// How far the lock's and the found door's sounds carry.
constexpr float kSoundRange = 100.0f;
constexpr const char* kLockedSound = "Sounds/Objects/doorLocked.ogg";
constexpr const char* kLockPickedSound = "Sounds/Objects/lockPicked.ogg";
constexpr const char* kBasicKey = "KeyBasic";
// The delay of a trap whose door has no opening clip to wait for.
constexpr float kDefaultTrapDelay = 0.5f;

// Without a random system the draw is 0, so every test of the form draw() < chance succeeds for a
// positive chance, and rolled health is the minimum.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f; }

int32_t monsterLevelOf(int32_t levelIndex) {
    return gWorld && levelIndex >= 0 && gWorld->getLevel(levelIndex) ? gWorld->getLevelMonsterLevel(levelIndex) : 1;
}

float applyModifiers(float value, int32_t kind) {
    return gGame ? gGame->spawner().applyWorldModifiers(value, kind) : value;
}

float tileSize() { return gGameData ? gGameData->tileSize : 0.0f; }

bool trapsAllowedOn(int32_t levelIndex) { return gWorld && gWorld->areTrapsAllowed(levelIndex); }

// Deletion goes through the event queue because callers go on using the entity: setupForLevel
// finishes its steps on a door it has just queued. Without a game, event system or delete event
// type nothing happens.
void queueDelete(Entity* entity) {
    if (!entity || !gGame || !gEventSystem || !Entity::deleteEventType) return;
    Event* event = gEventSystem->newEvent(Entity::deleteEventType);
    event->name = Entity::deleteEventType->name;
    gGame->events().scheduleEvent(event, entity, 0.0f);
}

// Accepts a null entity and returns false, so toggle can pass the other half unchecked.
bool playOnce(Entity* entity, const char* clip) {
    return entity && entity->playAnimation(clip, AnimationPriority::Movement, AnimationLoopMode::Once, false);
}

bool playLooping(Entity* entity, const char* clip) {
    return entity->playAnimation(clip, AnimationPriority::Idle, AnimationLoopMode::Loop, false);
}

// A name read from a save: false for one the stream does not hold or one
// longer than the bound.
bool readBoundedString(BitStream& stream, std::string& out) {
    out = stream.readString();
    return !stream.hasFailed() && out.size() <= size_t(Door::kMaxSavedName);
}
}  // namespace

struct DoorKeys {
    static constexpr KeyRow<Door> rows[] = {
        {"DoubleWide", &Door::doubleWide_},
        {"TrapChance", &Door::trapChance_},
        {"RequiresKey", &Door::requiresKey_},
        {"BasicKeyChance", &Door::basicKeyChance_},
        {"StuckChance", &Door::stuckChance_},
        {"Secret", &Door::secret_},
        {"Illusion", &Door::illusion_},
        {"CanAttack", &Door::canAttack_},
        {"MinHealth", &Door::minHealth_},
        {"MaxHealth", &Door::maxHealth_},
        {"DamageNoiseRange", &Door::damageNoiseRange_},
        {"FadeTime", &Door::fadeTime_},
        {"HitDurabilityMult", &Door::hitDurabilityMult_},
    };
};

Door::Door() { setSolid(true); }

// Both traps belong to the door and go with it. The other half is an entity of its own, so only
// the pointer is dropped.
Door::~Door() {
    delete trap_;
    delete decoyTrap_;
    otherHalf_ = nullptr;
}

void Door::loadFromDatabase(DatabaseEntry* entry) {
    Entity::loadFromDatabase(entry);
    const EntryReader r(entry);
    if (!r.hasEntry()) return;
    readKeys(r, *this, DoorKeys::rows);
    // A door blocks its way whatever the entry says, until it stands open.
    setSolid(state_ != DoorState::Open);
}

int32_t Door::getStat(int32_t stat) const { return stat == kLevelStat ? monsterLevelOf(position().level) : 0; }

// Call it on the half that is to be the secondary, since it takes away the primary role.
void Door::setOtherHalf(Door* door) {
    primary_ = false;
    otherHalf_ = door;
}

void Door::setBasicKeyIfPlain() {
    if (primary_ && !secret_ && !illusion_) requiresKey_ = kBasicKey;
}

// A null entry changes nothing, the lock included.
void Door::setFoundInfo(DatabaseEntry* entry) {
    if (!entry) return;
    requireBasicKey();
    foundInfo_ = entry;
}

void Door::setBothSolid(bool value) {
    setSolid(value);
    if (Door* other = otherHalf()) other->setSolid(value);
}

// toggle, showState and onAttackedBy can all ask for the fade of one smashed door; the flag lets
// only the first call through, and its duration counts.
void Door::fadeOnce(float seconds) {
    if (fadeStarted_) return;
    fadeStarted_ = true;
    Entity::fadeOutAndRemove(this, seconds);
}

// ---- Traps ----

void Door::createTrap() {
    // An existing trap is kept. A new one of a kind not allowed on objects is deleted again, so a
    // door that won its trap roll can still end up without one.
    if (trap_) return;
    trap_ = makeObjectTrap(this, monsterLevelOf(position().level));
    if (!trap_->allowedOnObjects()) {
        delete trap_;
        trap_ = nullptr;
    }
}

void Door::createDecoyTrap() {
    if (!decoyTrap_) decoyTrap_ = makeObjectTrap(this, monsterLevelOf(position().level));
}

// A smashed door springs its trap at once; otherwise the trap waits out the opening clip. A clip
// of 1.2 seconds gives 1.2, a missing or zero-length one gives 0.5.
float Door::trapDelay() const {
    if (broken_) return 0.0f;
    const ModelAnimation* opening = getAnimationByName("opening");
    const float seconds = opening ? opening->defaultDuration() : 0.0f;
    return seconds > 0.0f ? seconds : kDefaultTrapDelay;
}

// ---- Set-up ----

bool Door::makeSecondaryHalf(int32_t levelIndex) {
    auto* half = new Door();
    // Linking comes before setupForLevel below: it clears primary_, which stops the new half from
    // making a further half of its own.
    half->setOtherHalf(this);
    half->setEntry(getEntry());
    if (!half->hasModel()) half->setModel(modelName());
    WorldPosition place = position();
    const int32_t face = facing();
    // Facing 0 or 4 puts the second half one tile along x, any other facing one tile along y. With
    // a tile size of 2, a door at x 10 facing 0 gets its half at x 12.
    if (face == 0 || face == 4)
        place.x += tileSize();
    else
        place.y += tileSize();
    place.normalize();
    half->setPosition(place);
    half->setOrigin(place);
    half->setFacing(face);
    half->setMovable(false);
    half->setFlags(half->flags() | EntityFlag::NoInteraction);
    half->setupForLevel(levelIndex);
    const int32_t number = gGame ? gGame->addEntity(half, 0, true) : -1;
    // A half the game did not accept still belongs to this method, so it is deleted here; the
    // false result makes setupForLevel remove the whole door.
    if (number == -1) {
        delete half;
        otherHalf_ = nullptr;
        return false;
    }
    // Assigned directly, as setOtherHalf would turn this door into a secondary too.
    otherHalf_ = half;
    setParentEntity(half->entityNumber());
    setParentPoint(-1);
    return true;
}

// Secondaries pass through here as well, but get only health. Each half rolls its own; takeDamage
// evens them out at the first hit.
void Door::setupForLevel(int32_t levelIndex) {
    // 1. the second half of a double-wide door; without room the door goes
    if (doubleWide_ && primary_ && !makeSecondaryHalf(levelIndex)) queueDelete(this);
    // 2. the trap, and the kind weak eyes see
    if (primary_ && trapsAllowedOn(levelIndex)) {
        if (randomChance(applyModifiers(trapChance_, ModifiedChanceType::ObjectTraps))) createTrap();
        // Depends on the unmodified chance and not on the roll, so an untrapped door that could
        // have had a trap still carries a decoy.
        if (trapChance_ > 0.0f) createDecoyTrap();
    }
    // 3. health by the level, as a chest's
    if (canAttack_) {
        const int32_t level = monsterLevelOf(levelIndex);
        // Health falls between level * min and level * max, both included. Level 5 with 4 to 10
        // gives a span of 31, so extra is 0 to 30 and health 20 to 50; a draw of 0.5 gives 15
        // extra, 35 in all.
        const int32_t span = 1 + level * (maxHealth_ - minHealth_);
        int32_t extra = span > 0 ? int32_t(std::floor(draw() * float(span))) : 0;
        // Catches a draw of exactly 1. With a maximum below the minimum the span can be negative
        // and extra turns negative here; the next line then counts it as 0, leaving level * min.
        if (extra >= span) extra = span - 1;
        int32_t hp = level * minHealth_ + (extra > 0 ? extra : 0);
        // A MinHealth of 0 could otherwise give a door that starts out dead.
        if (hp < 1) hp = 1;
        setMaxHealth(hp);
        setHealth(hp);
    }
    // 4. the basic lock
    const float k = applyModifiers(basicKeyChance_, ModifiedChanceType::Locks);
    if (k > 0.0f && draw() < k) setBasicKeyIfPlain();
    // 5. stuck in its frame
    if (primary_ && stuckChance_ > 0.0f && draw() < stuckChance_) stuck_ = true;
}

// ---- Update ----

bool Door::lacksClip(const char* clip) {
    // Tells a clip the model lacks from one that just cannot start yet. Only a missing clip lets
    // showState complete the change without it.
    if (findAnimation(clip) >= 0) return false;
    if (!gGame || gGame->firstWarningFor("door clips " + modelName()))
        printWarning("Door model %s has no \"%s\" clip; the door changes state at once\n", modelName().c_str(), clip);
    return true;
}

void Door::showState() {
    // The primary moves both halves on; a secondary shows its state.
    const bool leads = primary_ || !otherHalf();
    switch (state_) {
        case DoorState::Closed:
            playLooping(this, "closed");
            break;
        case DoorState::Open:
            playLooping(this, "open");
            break;
        case DoorState::Opening: {
            const bool smashed = canAttack_ && broken_;
            const char* clip = smashed ? "broken" : "open";
            // While the one-shot clip still runs, the looping one is refused and the next update
            // tries again. A missing clip counts as finished for the leading half. A secondary may
            // play its clip, but leaves the state change to the primary.
            if (!(playLooping(this, clip) || (leads && lacksClip(clip))) || !leads) break;
            state_ = DoorState::Open;
            if (Door* other = otherHalf()) other->state_ = DoorState::Open;
            // Only now does the way become free; toggle kept both halves solid during the swing.
            setBothSolid(false);
            if (smashed) fadeOnce(fadeTime_);
            break;
        }
        case DoorState::Closing:
            if (!(playLooping(this, "closed") || (leads && lacksClip("closed"))) || !leads) break;
            state_ = DoorState::Closed;
            if (Door* other = otherHalf()) other->state_ = DoorState::Closed;
            setBothSolid(true);
            break;
        default:
            break;
    }
}

void Door::chooseIdleAnimation(int32_t) { showState(); }

void Door::update(float seconds) {
    Entity::update(seconds);
    showState();
}

// ---- Use, locks and toggling ----

void Door::sendMessage(Entity* user, int32_t kind, const std::string& text) {
    // A null user or one that is no player is silently skipped.
    if (auto* player = dynamic_cast<Player*>(user)) player->sendTextToClient(buildMessageLine(kind, text, true));
}

// The lock and stuck checks come before toggle whatever the state, so they apply to closing an
// open door as well. A door in motion ignores the user.
void Door::use(Entity* user) {
    if (!primary_) {
        if (Door* other = otherHalf()) other->use(user);
        return;
    }
    if (state_ == DoorState::Opening || state_ == DoorState::Closing) return;
    // A secret door opens to any user even when a key is set on it.
    if (!secret_ && !requiresKey_.empty()) {
        auto* sentient = dynamic_cast<Sentient*>(user);
        if (sentient && sentient->hasItemNamed(requiresKey_)) {
            // The key is used up and the lock cleared, so later uses need no key, and save records
            // the door as unlocked.
            sentient->removeItemNamed(requiresKey_);
            requiresKey_.clear();
        } else {
            if (compareNoCase(requiresKey_, kBasicKey) == 0)
                sendMessage(user, 5, "$$DoorLocked$$");
            else
                sendMessage(user, 2, makeLocToken("RequiresKeyXDoor", "$$%sSimple$$", requiresKey_.c_str()));
            Entity::playSoundAt(this, kLockedSound, kSoundRange, 1.0f);
            return;
        }
    }
    // Only use tests this flag. A signal, a smashing blow or a neighbouring secret door calls
    // toggle directly and moves a stuck door all the same.
    if (stuck_) {
        sendMessage(user, 5, "$$DoorStuck$$");
        if (gServerSystem)
            gServerSystem->broadcastSound(kLockedSound, entityNumber(), position(), kSoundRange, 1.0f, false);
        return;
    }
    toggle(user, false);
}

// Checks neither lock nor stuck frame; that is the caller's part. A door already opening or
// closing is left alone.
void Door::toggle(Entity* user, bool silent) {
    Door* other = otherHalf();
    if (state_ == DoorState::Open) {
        // Closing is refused while something occupies the spot of either half.
        const bool doorwayFree = !gGame || (gGame->isSpotFree(position(), this, 0, true) &&
                                            (!other || gGame->isSpotFree(other->position(), other, 0, true)));
        if (!doorwayFree) return;
        const bool started = playOnce(this, "closing");
        playOnce(other, "closing");
        state_ = DoorState::Closing;
        if (other) other->state_ = DoorState::Closing;
        // Solid from the start of the closing, so nothing can step into the doorway while the clip
        // runs.
        setBothSolid(true);
        // Without a closing clip there is nothing to wait for.
        if (!started) stopCurrentAnimation();
        return;
    }
    if (state_ != DoorState::Closed) return;
    // 1. the clip of the way it opens
    const bool smashed = canAttack_ && broken_;
    const bool started = playOnce(this, smashed ? "breaking" : "opening");
    // When smashed, the second half plays nothing here; onAttackedBy marks it broken and sees to
    // it afterwards.
    if (!smashed) playOnce(other, "opening");
    if (smashed && !started) fadeOnce(fadeTime_);
    // 2. solid until the opening ends
    state_ = DoorState::Opening;
    if (other) other->state_ = DoorState::Opening;
    setBothSolid(true);
    // 3. a secret found
    if ((secret_ || illusion_) && gGame) gGame->onSecretFound(user, position().level, secret_, illusion_, silent);
    // 4. what the level tells of it
    if (foundInfo_ && !silent) {
        // Neighbours opened along with this door are toggled with silent set, so one find is
        // announced once.
        const EntryReader r(foundInfo_);
        if (gGame && !r.getString("FoundMessage").empty())
            gGame->announcer().sendToAllPlayers(buildMessageLine(2, r.getString("FoundMessage"), true));
        if (gServerSystem && !r.getString("FoundSound").empty())
            gServerSystem->broadcastSound(r.getString("FoundSound"), entityNumber(), position(), kSoundRange, 1.0f,
                                          false);
    }
    // 5. an illusion is gone the moment it is touched
    if (illusion_) {
        // Undoes the solidity set in step 2, so this has to stay after it.
        setSolid(false);
        fadeOnce(fadeTime_);
        if (other) {
            queueDelete(other);
            // Unlinked at once, so that later updates and hits no longer reach for a half about to
            // be deleted.
            otherHalf_ = nullptr;
        }
    }
    // 6. the secret doors beside it
    if (secret_ || illusion_) openMatchingNeighbours(user);
    // 7. the trap springs as the door swings
    if (trap_) trap_->trigger(trapDelay(), user);
    // Without an opening clip there is nothing to wait for.
    if (!started && !smashed) stopCurrentAnimation();
}

void Door::openMatchingNeighbours(Entity* user) {
    if (!gGame) return;
    std::vector<Entity*> near;
    // A radius of 1.5 tiles spans a diagonal neighbour, about 1.41 tiles away. Doors further along
    // a row are reached in turn, as each opened door searches around itself.
    gGame->findEntitiesInRadius(this, 1.5f * tileSize(), 0x01, position(), false, near);
    for (Entity* entity : near) {
        auto* door = dynamic_cast<Door*>(entity);
        if (!door || door == this || door->secret_ != secret_ || door->illusion_ != illusion_) continue;
        // The recursion ends because toggle leaves the closed state before it searches, so doors
        // already reached are passed over.
        if (door->state_ == DoorState::Closed) door->toggle(user, true);
    }
}

void Door::pickLock(Entity* picker) {
    if (!primary_) {
        if (Door* other = otherHalf()) other->pickLock(picker);
        return;
    }
    auto* sentient = dynamic_cast<Sentient*>(picker);
    if (!sentient) return;
    const bool picked = pickObjectLock(*sentient, position().level, requiresKey_, trap_, [&](bool gave) {
        sendMessage(sentient, 2, gave ? "$$LockPicked$$" : "$$LockPickFailed$$");
        if (gServerSystem)
            gServerSystem->broadcastSound(gave ? kLockPickedSound : kLockedSound, entityNumber(), position(),
                                          kSoundRange, 1.0f, false);
    });
    // Goes through use and not straight to toggle, so a stuck frame still holds a door whose lock
    // was picked.
    if (picked) use(sentient);
}

void Door::onSignal(Entity* source, const std::string& signalName) {
    // A linked secondary stays silent, or one signal would toggle the pair twice. The key is not
    // cleared, so repeating the signal closes the door again.
    if ((!primary_ && otherHalf()) || requiresKey_.empty()) return;
    // The signal is the key: neither lock nor stuck frame stands in its way.
    if (compareNoCase(requiresKey_, signalName) == 0) toggle(source, false);
}

// ---- Breaking ----

void Door::takeDamage(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                      bool stunning, bool deepWound) {
    if (!primary_) {
        if (Door* other = otherHalf())
            other->takeDamage(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
        return;
    }
    Entity::takeDamage(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
    // Copies the result to the second half: a primary left with 12 of 40 gives it the same 12 of
    // 40, whatever it had rolled.
    if (Door* other = otherHalf()) {
        other->setMaxHealth(maxHealth());
        other->setHealth(health());
    }
}

// Judges by isDead, so the damage must have been applied before this call. Once broken_ is set,
// further hits no longer smash the door again.
void Door::onAttackedBy(Entity* attacker) {
    if (!primary_) {
        if (Door* other = otherHalf()) other->onAttackedBy(attacker);
        return;
    }
    if (gGame) gGame->surpriseAttack(attacker, this, damageNoiseRange_);
    Door* other = otherHalf();
    const bool smashed = isDead() || (other && other->isDead());
    if (!smashed || broken_) return;
    // Set before toggle, which reads it to choose the breaking clip and, through trapDelay, to
    // spring the trap without delay.
    broken_ = true;
    if (state_ == DoorState::Closed)
        toggle(attacker, false);
    else
        fadeOnce(fadeTime_);
    // Must follow toggle, which makes the door solid; a smashed door lets others through at once.
    setSolid(false);
    setHealth(0);
    if (!other) return;
    other->broken_ = true;
    // The primary's toggle has usually moved this half out of the closed state already, so it
    // normally takes the fade.
    if (other->state_ == DoorState::Closed)
        other->toggle(attacker, true);
    else
        other->fadeOnce(fadeTime_);
    other->setHealth(0);
}

// ---- Records ----

bool Door::isSavedWithWorld() const {
    // Smashed doors and secrets or illusions already found are left out, and a secondary has no
    // record of its own.
    if (broken_) return false;
    if ((secret_ || illusion_) && state_ != DoorState::Closed) return false;
    return primary_;
}

void Door::writeNetworkState(BitStream& stream, Player* receivingPlayer) {
    // A linked secondary sends the primary's whole state in place of its own, so viewers see the
    // same lock and trap on both halves.
    if (!primary_) {
        if (Door* other = otherHalf()) {
            other->writeNetworkState(stream, receivingPlayer);
            return;
        }
    }
    Entity::writeNetworkState(stream, receivingPlayer);
    // The trap view: without a real trap the level's monster level stands in
    // for the trap's.
    writeTrapView(stream, position().level, requiresKey_, trap_, decoyTrap_, monsterLevelOf(position().level),
                  receivingPlayer);
}

// Order and widths must match load. The found entry is stored by name, empty for none.
void Door::save(BitStream& stream) {
    stream.writeInt(32, state_);
    stream.writeString(requiresKey_);
    stream.writeBool(stuck_);
    stream.writeString(foundInfo_ ? foundInfo_->name : std::string());
}

// Everything is read into locals first and the door changed only when the whole record is good, so
// a bad one leaves it as it was.
bool Door::load(int32_t version, BitStream& stream) {
    const int32_t state = stream.readInt(32);
    std::string key, found;
    bool good = !stream.hasFailed() && state >= DoorState::Closed && state <= DoorState::Closing;
    good = good && readBoundedString(stream, key);
    bool stuck = false;
    if (good) {
        stuck = stream.readBool();
        good = !stream.hasFailed();
    }
    // Older records end after the stuck flag; their doors come back without found information.
    if (good && version >= SaveVersion::kWithDoorFoundInfo) good = readBoundedString(stream, found);
    if (!good) {
        // Needed for a record that was readable but wrong, such as a state out of range, where the
        // stream itself has not failed.
        stream.markFailed();
        return false;
    }
    state_ = state;
    // A door saved in mid-swing comes back solid, and showState completes the movement on a later
    // update.
    setBothSolid(state != DoorState::Open);
    requiresKey_ = key;
    stuck_ = stuck;
    // Assigned directly, since setFoundInfo also calls requireBasicKey, which has no place after
    // the saved key is restored.
    foundInfo_ = !found.empty() && gDatabase ? gDatabase->findEntry(found) : nullptr;
    return true;
}
