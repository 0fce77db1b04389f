/*
 * Runs a one-shot switch that fires either at once through use() or from update(), when the
 * nearest living player comes within the trigger distance. Before that, update() may give a
 * nameless trigger a generated name and hand the same name to another entity as its unlock name,
 * so that the signal sent on firing has a receiver. fire() sets used_, which blocks later firings
 * and selects the resting animation. save() and load() carry only used_ and the name; the settings
 * come from the database entry.
 */
#include "server/objects/Trigger.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/EntryReader.h"
#include "gamedata/KeyTable.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "shared/EntityAnimation.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// Every entity, the asker left out.
constexpr uint32_t kEveryButAsker = 0x01 | 0x10;

// Without a random system the draw is 0, so pickIndex takes the first candidate and gateLevel the
// minimum offset.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(0) : 0.0f; }

// floor(draw x n), n - 1 for a draw of 1.
int32_t pickIndex(float value, int32_t n) {
    // With n = 3 a value of 0.5 gives floor(1.5) = 1, while a value of 1 gives 3, which the next
    // line pulls back to 2.
    int32_t index = int32_t(std::floor(value * float(n)));
    if (index >= n) index = n - 1;
    return index < 0 ? 0 : index;
}

float planarDistance(const WorldPosition& from, const WorldPosition& to) { return vec2Length(from.offsetTo(to)); }

// The step is distance times the length of (x, y), so a direction of length 1 makes it exactly
// distance long.
WorldPosition pointAt(const WorldPosition& from, float x, float y, float distance) {
    WorldPosition point = from;
    point.x += x * distance;
    point.y += y * distance;
    point.normalize();
    return point;
}
}  // namespace

// Binds entry keys to members by pointer, which needs the friendship granted in the class because
// the fields are private. used_ has no row: it is run-time state.
struct TriggerKeys {
    static constexpr KeyRow<Trigger> rows[] = {
        {"TriggerName", &Trigger::triggerName_},
        {"TriggerDistance", &Trigger::triggerDistance_},
        {"RandomTriggerDistance", &Trigger::randomTriggerDistance_},
        {"SuperSecret", &Trigger::superSecret_},
        {"UnlockName", &Trigger::unlockName_},
        {"FadeTime", &Trigger::fadeTime_},
        {"SpawnObjectName", &Trigger::spawnObjectName_},
        {"SpawnObjectDistance", &Trigger::spawnObjectDistance_},
        {"CanMonsterUse", &Trigger::canMonsterUse_},
        {"UnlockGateMinOffset", &Trigger::unlockGateMinOffset_},
        {"UnlockGateMaxOffset", &Trigger::unlockGateMaxOffset_},
    };
};

Trigger::Trigger() = default;
Trigger::~Trigger() = default;

void Trigger::loadFromDatabase(DatabaseEntry* entry) {
    Entity::loadFromDatabase(entry);
    const EntryReader r(entry);
    if (!r.hasEntry()) return;
    readKeys(r, *this, TriggerKeys::rows);
}

// The link steps run before the walk-up check, so a trigger linked and reached in the same step
// already has its name when fire() sends it. Step 1 leaves a name behind in every case, which also
// keeps step 2 from running.
void Trigger::update(float seconds) {
    Entity::update(seconds);
    // One answer serves the whole step: nothing here moves a player. A dead
    // hero neither links nor springs anything.
    Entity* nearest = gGame ? gGame->roster().findNearestLivingPlayerEntity(position()) : nullptr;
    // 1. a random link once a player comes close
    if (randomTriggerDistance_ > 0.0f && triggerName_.empty() && nearest &&
        planarDistance(position(), nearest->position()) < randomTriggerDistance_)
        linkRandomObject();
    // 2. the object it makes and links to
    if (spawnObjectDistance_ > 0.0f && triggerName_.empty()) {
        spawnLinkedObject();
        // Cleared whether or not an object was made, so this is tried once.
        spawnObjectDistance_ = 0.0f;
    }
    // 3. its rest
    playAnimation(used_ ? "idleOn" : "idleOff", AnimationPriority::Idle, AnimationLoopMode::Loop, false);
    // 4. a player walking up to it
    if (triggerDistance_ > 0.0f && nearest && planarDistance(position(), nearest->position()) < triggerDistance_)
        fire(nearest);
}

void Trigger::spawnLinkedObject() {
    if (!gSpawnSystem) return;
    float x = 0.0f, y = 0.0f;
    randomDirection2(x, y);
    EntityBase* made =
        gSpawnSystem->spawnObject(spawnObjectName_, pointAt(position(), x, y, spawnObjectDistance_), true);
    // The name is assigned only after this check, so a failed spawn leaves the trigger nameless.
    auto* object = dynamic_cast<Entity*>(made);
    if (!object) return;
    triggerName_ = "random" + std::to_string(entityNumber());
    object->setUnlockName(triggerName_);
}

void Trigger::use(Entity* user) { fire(user); }

int32_t Trigger::gateLevel(int32_t level, int32_t minOffset, int32_t maxOffset, int32_t lastLevel, float value) {
    // Offsets the wrong way round give the lower one; the index stays
    // within the world's levels whatever the offsets.
    int32_t n = maxOffset - minOffset + 1;
    if (n < 1) n = 1;
    // Level 3 with offsets 1 to 3 and a draw of 0.5 has n = 3 and picks 1, giving 3 + 1 + 1 = 5; a
    // last level of 4 would hold it at 4.
    int32_t index = level + minOffset + pickIndex(value, n);
    if (index > lastLevel) index = lastLevel;
    return index < 0 ? 0 : index;
}

void Trigger::fire(Entity* user) {
    if (used_) return;
    playAnimation("triggered", AnimationPriority::Movement, AnimationLoopMode::Once, false);
    // Set before the signal goes out, so a receiver that leads back to this trigger finds it used
    // and the firing cannot recurse.
    used_ = true;
    if (gGame) gGame->quests().fireTrigger(user, this, triggerName_);
    if (superSecret_ && gGame) gGame->onSuperSecretFound(user);
    // A null user, or one that is not a Sentient, makes the cast null and skips the unlock.
    if (!unlockName_.empty())
        if (auto* sentient = dynamic_cast<Sentient*>(user)) sentient->addUnlock(unlockName_);
    // One offset of at least 1 turns the reveal on. Without a world the last level is passed as 0,
    // so the result is level 0.
    if ((unlockGateMinOffset_ >= 1 || unlockGateMaxOffset_ >= 1) && gGame)
        gGame->shareGateDiscovery(gateLevel(position().level, unlockGateMinOffset_, unlockGateMaxOffset_,
                                            gWorld ? gWorld->getLevelCount() - 1 : 0, draw()),
                                  dynamic_cast<Player*>(user));
    if (fadeTime_ > 0.0f) Entity::fadeOutAndRemove(this, fadeTime_);
}

void Trigger::linkRandomObject() {
    triggerName_ = "random" + std::to_string(entityNumber());
    std::vector<Entity*> near;
    if (gGame) gGame->findEntitiesInRadius(this, randomTriggerDistance_, kEveryButAsker, position(), true, near);
    std::vector<Entity*> candidates;
    // Filtering comes before the draw, so the draw is spread over usable objects only.
    for (Entity* entity : near)
        if (entity->acceptsSignals()) candidates.push_back(entity);
    if (!candidates.empty()) {
        candidates[size_t(pickIndex(draw(), int32_t(candidates.size())))]->setUnlockName(triggerName_);
        randomTriggerDistance_ = 0.0f;
        return;
    }
    // Each draw from 0 to 1 is mapped to -1 to 1: 0.75 becomes 0.5.
    const float a = draw(), b = draw();
    Vec2 direction{2.0f * a - 1.0f, 2.0f * b - 1.0f};
    vec2Normalize(direction);
    // Half the distance puts the new object inside the radius that was just searched.
    const WorldPosition point = pointAt(position(), direction.x, direction.y, 0.5f * randomTriggerDistance_);
    auto* object = gSpawnSystem ? dynamic_cast<Entity*>(gSpawnSystem->spawnLevelTrapAt(-1, point)) : nullptr;
    if (!object) return;
    object->setUnlockName(triggerName_);
    randomTriggerDistance_ = 0.0f;
}

void Trigger::save(BitStream& stream) {
    stream.writeBool(used_);
    stream.writeString(triggerName_);
}

bool Trigger::load(int32_t version, BitStream& stream) {
    (void)version;
    // Both values go into locals first, so a record that fails halfway has not touched any field.
    const bool used = stream.readBool();
    const std::string name = stream.hasFailed() ? std::string() : stream.readString();
    if (stream.hasFailed() || name.size() > size_t(kMaxSavedName)) {
        stream.markFailed();
        return false;
    }
    // Replays the animation without calling fire(), so loading sends no signal and grants nothing
    // a second time.
    if (used) playAnimation("triggered", AnimationPriority::Movement, AnimationLoopMode::Once, false);
    used_ = used;
    // A restored name makes update() skip both link steps, so a trigger linked before the save is
    // not linked again.
    triggerName_ = name;
    return true;
}
