// Gates: travel by kind, the trip through a gate with its sound and effect,
// named targets, the partner's place in the record and the kind in saves.
#include "server/objects/Gate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/net/BitStream.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/ServerSystem.h"
#include "server/Town.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// A level no one is near has no layout: every spot of it reads as rock, and
// a traveller set down there would be moved again (a second warp) once it
// is laid out. The level is laid out before the arrival spot is sought; the
// traveller's own hold keeps it once the warp is made.
class ArrivalLayout {
public:
    // When the world is not built, the level is already loaded or the world returns none for it,
    // level_ stays null and the destructor has nothing to release.
    explicit ArrivalLayout(int32_t level) {
        if (!gWorld || !gWorld->isBuilt() || gWorld->isLevelLoaded(level)) return;
        level_ = gWorld->getLevel(level);
        if (!level_) return;
        // The hold is taken before generating and kept until this object goes out of scope, so it
        // has to be declared ahead of the spot search and the warp.
        level_->acquireLayout(kHolder);
        level_->ensureGenerated();
    }
    ~ArrivalLayout() {
        if (level_) level_->releaseLayout(kHolder);
    }
    // A copy would release the same hold a second time.
    ArrivalLayout(const ArrivalLayout&) = delete;
    ArrivalLayout& operator=(const ArrivalLayout&) = delete;

private:
    // Only observers' display holds are negative; the count is all a
    // level keeps of the others.
    static constexpr int32_t kHolder = 0;
    Level* level_ = nullptr;
};
}  // namespace

void Gate::loadFromDatabase(DatabaseEntry* entry) {
    Entity::loadFromDatabase(entry);
    const EntryReader r(entry);
    if (!r.hasEntry()) return;
    gateName_ = r.getString("GateName");
    soundName_ = r.getString("SoundName");
    effectName_ = r.getString("EffectName");
    levelOffset_ = r.getInt("TeleportLevelOffset");
    replacement_ = r.getEntry("ReplaceWhenUsed");
}

bool Gate::isSavedWithWorld() const {
    return gateKind_ != GateKind::Level && gateKind_ != GateKind::Pair && gateKind_ != GateKind::Town;
}

// The kind is all that is written here; name, sound, effect, offset and replacement are read from
// the entry by loadFromDatabase.
void Gate::save(BitStream& stream) { stream.writeInt(32, gateKind_); }

bool Gate::load(int32_t, BitStream& stream) {
    const int32_t kind = stream.readInt(32);
    if (stream.hasFailed()) return false;
    gateKind_ = kind;
    return true;
}

void Gate::writeNetworkState(BitStream& stream, Player* receivingPlayer) {
    Entity::writeNetworkState(stream, receivingPlayer);
    if (const Gate* other = partner()) {
        stream.writeInt(32, other->position().level, true);
        stream.writeFloat(other->position().x, true);
        stream.writeFloat(other->position().y, true);
        return;
    }
    // Both branches write one integer and then two floats; with no partner the level is -1 and the
    // coordinates are zero.
    stream.writeInt(32, -1);
    stream.writeFloat(0.0f);
    stream.writeFloat(0.0f);
}

// ---- Travel ----

WorldPosition Gate::spotBeside(const WorldPosition& where, Entity* traveller) {
    // A level without a layout cannot be searched, so the position comes back untouched. Callers
    // that need a real spot there hold an ArrivalLayout first.
    if (!gGame || !gWorld || !gWorld->isLevelLoaded(where.level)) return where;
    const WorldPosition center = snappedIntoArea(where);
    WorldPosition found;
    // Rings 0 to 4 are tried from the centre outwards, so the first hit lies in the innermost ring
    // with room. When all five are full the traveller lands on the snapped centre itself.
    for (int32_t ring = 0; ring <= kArrivalRings; ++ring)
        if (gGame->findOpenSpotInRing(center, ring, found, traveller, false, false, kArrivalMask)) return found;
    return center;
}

WorldPosition Gate::playerHome(Player* player) {
    // Only the player the covenant names as its own gets the covenant's home; any other member
    // goes to the town. So does an owner whose home spot comes back with a negative level.
    if (auto* own = player ? dynamic_cast<PlayerCovenant*>(player->covenant()) : nullptr) {
        const WorldPosition home = own->getPlayer() == player ? own->findSpotNearHome(player) : WorldPosition{};
        if (home.level >= 0) return home;
    }
    return townStart();
}

WorldPosition Gate::townStart() {
    WorldPosition town{0, 0.0f, 0.0f, true};
    // Without a world, or with one that has no levels, the result stays at 0, 0 on level 0.
    if (gWorld && gWorld->getLevelCount() > 0) {
        const Vec2 start = gWorld->getAreaStartPosition(0, "");
        town.x = start.x;
        town.y = start.y;
    }
    return town;
}

// The player must not be null. Timed actions are cancelled before the warp, while the player still
// stands at the gate, and passing this gate along gives the trip its sound and effect.
void Gate::travel(Player* player, const WorldPosition& destination) {
    player->cancelTimedActions();
    teleportUser(destination, this, player);
}

// Users that are not players are turned away before anything happens, the replacement included.
// Each case leaves by break rather than return, so replaceAfterUse runs even when nobody
// travelled, for instance when a named gate finds no target.
void Gate::startUse(Entity* user) {
    auto* player = dynamic_cast<Player*>(user);
    if (!player) return;
    Gate* other = partner();
    switch (gateKind_) {
        case GateKind::Level: {
            const int32_t difficulty = gWorld ? gWorld->getDifficulty() : 0;
            // The player's own list, looked up by level and difficulty, decides what a level gate
            // does. Until its flag is set there, using the gate only shares the discovery and the
            // player stays; afterwards the same gate leads home.
            const AreaFlagEntry* entry = player->activatedGates().findByLevel(position().level, difficulty);
            if (entry && entry->flag)
                travel(player, playerHome(player));
            else if (gGame)
                gGame->shareGateDiscovery(position().level, player);
            break;
        }
        case GateKind::Raid:
            if (other) {
                // The layout is a named local so that it lives to the end of the block: spotBeside
                // needs the level loaded, and the hold must last until the warp is made.
                const ArrivalLayout layout(other->position().level);
                travel(player, spotBeside(other->position(), player));
            }
            break;
        // Unlike the raid and secret kinds, a pair sets the player down exactly on the partner,
        // with no search for a free spot.
        case GateKind::Pair:
            // The quests hear of the trip once they follow gates.
            if (other) travel(player, other->position());
            break;
        case GateKind::SecretPair: {
            if (!other) break;
            const ArrivalLayout layout(other->position().level);
            travel(player, spotBeside(other->position(), player));
            // Both ends are marked at once, so the trip back does not report the same secret
            // again. The level reported is that of the gate used, not of the arrival.
            if (!discovered_) {
                discovered_ = true;
                other->discovered_ = true;
                if (gGame) gGame->onSecretFound(player, position().level, false, false, false);
            }
            break;
        }
        case GateKind::Town:
            travel(player, playerHome(player));
            break;
        case GateKind::Down: {
            if (!gWorld) break;
            const int32_t level = gWorld->getLevelExitLevel(position().level);
            // A negative level means there is no way down from here. Otherwise the gate's name
            // picks the start position on the level below.
            if (level < 0) break;
            const Vec2 start = gWorld->getAreaStartPosition(level, gateName_);
            travel(player, WorldPosition{level, start.x, start.y, true});
            // The level gain and the loss of keys are separate game data switches, and both take
            // effect after the warp.
            if (gGameData && gGameData->levelUpOnDungeonDepth) player->levelUp();
            if (gGameData && gGameData->clearKeysOnDungeonDepth) player->clearKeys();
            break;
        }
        case GateKind::Named:
            // The gate's name serves as the name of its target, so the two must match apart from
            // case.
            if (const Gate* target = findNamedTarget(this, gateName_)) travel(player, target->position());
            break;
        case GateKind::LevelOffset: {
            const int32_t levels = gWorld ? gWorld->getLevelCount() : 0;
            if (levels < 2 || !gGame) break;
            // The result stays between 1 and the last level, so the town is never picked. With 5
            // levels, a gate on level 3 with offset 4 gives 7, cut to 4; with offset -3 it gives
            // 0, raised to 1. The check for two levels above keeps the clamp's bounds in order.
            const int32_t level = std::clamp(position().level + levelOffset_, 1, levels - 1);
            if (const Gate* target = gGame->town().findFreeGateInLevel(level)) travel(player, target->position());
            break;
        }
        // Named targets end up here: they receive travellers but send none.
        default:
            break;
    }
    replaceAfterUse();
}

void Gate::replaceAfterUse() {
    if (!replacement_ || !gSpawnSystem || !gGame) return;
    EntityBase* made = gSpawnSystem->spawnObject(replacement_->name, position(), false);
    // If the replacement cannot be spawned, this gate stays in place.
    if (!made) return;
    made->setFacing(facing());
    if (!gEventSystem || !deleteEventType) return;
    // The delete is queued with no delay instead of being done here, because startUse is still
    // running on this gate.
    Event* event = gEventSystem->newEvent(deleteEventType);
    event->name = deleteEventType->name;
    gGame->events().scheduleEvent(event, this, 0.0f);
}

void Gate::teleportUser(const WorldPosition& destination, Gate* gate, Entity* user) {
    if (!user) return;
    // Every quest allows every trip until the quests follow travel.
    user->warpTo(destination);
    // The warp has already happened, so the sound and effect below appear where the traveller
    // arrives. Without a gate the trip is silent.
    if (!gate) return;
    if (!gate->soundName_.empty() && gServerSystem)
        gServerSystem->broadcastSound(gate->soundName_, user->entityNumber(), user->position(), kSoundRange, 0.0f,
                                      false);
    if (!gate->effectName_.empty()) spawnTemporaryEffect(gate->effectName_, "origin", user, kEffectSeconds);
}

Gate* Gate::findNamedTarget(const Gate* gate, const std::string& name) {
    if (!gate || !gGame) return nullptr;
    Gate* best = nullptr;
    bool bestSameLevel = false;
    float bestDistance = 0.0f;
    const WorldPosition& from = gate->position();
    for (int32_t number = 0; number < Game::kEntitySlots; ++number) {
        Entity* entity = gGame->getEntity(number);
        // The type code is what permits the static_cast below.
        if (!entity || entity->getEntityType() != EntityTypeCode::Gate) continue;
        auto* candidate = static_cast<Gate*>(entity);
        if (candidate->gateKind_ != GateKind::NamedTarget) continue;
        if (compareNoCase(candidate->gateName_, name) != 0) continue;
        const bool sameLevel = candidate->position().level == from.level;
        const float dx = candidate->position().x - from.x;
        const float dy = candidate->position().y - from.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Level counts before distance: a target 40 away on the gate's level beats one 5 away on
        // another. The strict comparison keeps the lower entity number on a tie.
        const bool better =
            !best || (sameLevel && !bestSameLevel) || (sameLevel == bestSameLevel && distance < bestDistance);
        if (!better) continue;
        best = candidate;
        bestSameLevel = sameLevel;
        bestDistance = distance;
    }
    return best;
}
