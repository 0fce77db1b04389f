/*
 * Places gates, stashes and townspeople in the world, then answers questions about who lives in
 * the town and where arrivals stand. The slot number ties the people together: it indexes the
 * type, chance and housing lists of the game rules, the world's NPC positions and townNpcs_.
 * populateTown decides which slots to fill, spawnNpcInSlot records the result, and placeTownNpc
 * chooses a type and builds the actor. Gates may be made before their level is laid out, in which
 * case followLevelLinks moves them once it is. A new entity belongs to this code until addEntity
 * accepts it; a negative result means it must be deleted here.
 */
#include "server/Town.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/MathUtils.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/GameRules.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/Vendor.h"
#include "server/objects/Gate.h"
#include "server/objects/Stash.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
// A gate or NPC looks this many rings around its spot for room.
constexpr int32_t kPlacementRings = 4;

}  // namespace

// ---- Placement ----
void Town::createGates() {
    // Gates are made in three passes: spawn gates and links level by level, then the town gates,
    // then the main gate, which is kept in mainGate_.
    if (!gWorld) return;
    const int32_t levels = gWorld->getLevelCount();
    for (int32_t i = 0; i < levels; ++i) {
        Level* level = gWorld->getLevel(i);
        if (!level) continue;
        if (level->hasSpawnGate) {
            auto* gate = new Gate();
            gate->setEntry(entryOrNull("ObjectGate"));
            gate->setPosition(level->spawnGatePosition);
            gate->setOrigin(level->spawnGatePosition);
            if (game_.addEntity(gate, 0, true) < 0) delete gate;
        }
        // Turning connecting gates off skips only the links; the level's spawn gate has been made
        // by now.
        if (!gGameData || !gGameData->spawnConnectingGates) continue;
        for (int32_t j = 0; j < level->getConnectionCount(); ++j) {
            WorldPosition from;
            int32_t target = -1, targetConnection = -1;
            level->getConnection(j, from, target, targetConnection);
            // Each pair of connected levels is linked once, from the lower.
            if (target < i) continue;
            // For levels 2 and 5 joined together, the gate pair is made while i is 2; when i is 5
            // the target 2 is lower and is skipped. An unset target of -1 drops out by the same
            // test.
            const Level* other = gWorld->getLevel(target);
            if (!other || targetConnection < 0 || targetConnection >= other->getConnectionCount()) continue;
            WorldPosition to;
            int32_t back = -1, backConnection = -1;
            // Only the position of the far end is used; the level and connection it points back to
            // are read because the call returns them.
            other->getConnection(targetConnection, to, back, backConnection);
            spawnGate(from, to, GateKind::Pair);
        }
    }
    for (size_t j = 0; j < gWorld->townGatePositions.size(); ++j) {
        const WorldPosition at = gWorld->getTownGatePosition(int32_t(j));
        auto* gate = new Gate();
        gate->setEntry(entryOrNull("ObjectTownGate"));
        gate->setGateKind(GateKind::Town);
        gate->setPosition(at);
        gate->setOrigin(at);
        if (game_.addEntity(gate, 0, true) < 0) delete gate;
    }
    const WorldPosition main = gWorld->playerGatePosition;
    // A position of exactly 0, 0 stands for no main gate, and mainGate_ is then left as it was.
    if (main.x == 0.0f && main.y == 0.0f) return;
    auto* gate = new Gate();
    gate->setEntry(entryOrNull("ObjectGateMain"));
    gate->setPosition(main);
    gate->setOrigin(main);
    if (game_.addEntity(gate, 0, true) < 0) {
        delete gate;
        mainGate_ = nullptr;
        return;
    }
    mainGate_ = gate;
}

void Town::createStashes() {
    if (!gWorld) return;
    const std::pair<WorldPosition, const char*> stashes[] = {{gWorld->playerStashPosition, "ObjectPlayerStash"},
                                                             {gWorld->sharedStashPosition, "ObjectSharedStash"}};
    for (const auto& [at, entryName] : stashes) {
        // As with the main gate, a stash position of 0, 0 means that the world has none.
        if (at.x == 0.0f && at.y == 0.0f) continue;
        auto* stash = new Stash();
        stash->setEntry(entryOrNull(entryName));
        stash->setPosition(at);
        stash->setOrigin(at);
        if (game_.addEntity(stash, 0, true) < 0) delete stash;
    }
}

// Makes two gates that are each other's partner, the first at a and the second at b. They are
// added both or not at all.
void Town::spawnGate(const WorldPosition& a, const WorldPosition& b, int32_t kind) {
    Gate* gates[2] = {new Gate(), new Gate()};
    const WorldPosition ends[2] = {a, b};
    WorldPosition places[2];
    for (int32_t e = 0; e < 2; ++e) {
        places[e] = ends[e];
        // An end in a level that is not loaded keeps its drawn position, as there is no ground to
        // search yet. followLevelLinks finds the gate by that position later.
        if (!gWorld || !gWorld->isLevelLoaded(ends[e].level)) continue;
        places[e] = game_.nearestOpenSpot(snappedIntoArea(ends[e]), kPlacementRings, gates[e], 0);
    }
    for (int32_t e = 0; e < 2; ++e) {
        const bool down = e == 0;
        // Both ends pass the same two levels in the same order; the down flag, true for the gate
        // at a, is what tells their entry names apart.
        const std::string entryName = gWorld ? gWorld->getGateObjectName(a.level, b.level, down, kind) : std::string();
        gates[e]->setEntry(entryOrNull(entryName));
        gates[e]->setPosition(places[e]);
        gates[e]->setOrigin(places[e]);
        // 1 - e picks the other gate: 1 for 0 and 0 for 1. This is why both gates are constructed
        // before either is set up.
        gates[e]->setPartner(gates[1 - e]);
        gates[e]->setGateKind(kind);
    }
    // Neither gate is in the game if the first is refused, so both can simply be deleted.
    if (game_.addEntity(gates[0], 0, true) < 0) {
        delete gates[0];
        delete gates[1];
        return;
    }
    // Here the first gate is already registered, so it has to leave through deleteEntity, while
    // the second is still a loose object.
    if (game_.addEntity(gates[1], 0, true) < 0) {
        delete gates[1];
        // No half pair stays.
        game_.deleteEntity(gates[0], false);
    }
}

// To be called once a level is loaded, to bring its gates from where their links were drawn to
// where the layout put them. An unloaded level is left alone.
void Town::followLevelLinks(int32_t levelIndex) {
    Level* level = gWorld ? gWorld->getLevel(levelIndex) : nullptr;
    if (!level || !gWorld->isLevelLoaded(levelIndex)) return;
    auto follow = [&](const WorldPosition& drawn, const WorldPosition& placed) {
        // Links drawn in another level, and those whose drawn and placed spots are the same, need
        // no move.
        if (drawn.level != levelIndex || (drawn.x == placed.x && drawn.y == placed.y)) return;
        std::vector<int32_t> near;
        // The radius of 1 is only a first sieve and covers the whole half-unit square tested
        // below. With a link drawn at x 100, a gate at 100.4 is moved and one at 100.6 stays, and
        // the same limit holds for y.
        game_.levels().queryLevelEntities(drawn, 1.0f, false, near);
        for (int32_t number : near) {
            auto* gate = dynamic_cast<Gate*>(game_.getEntity(number));
            if (!gate || gate->position().level != levelIndex) continue;
            // Only a gate still standing where the link was drawn: one that
            // was made or moved on laid-out ground keeps its place.
            if (std::fabs(gate->position().x - drawn.x) > 0.5f || std::fabs(gate->position().y - drawn.y) > 0.5f)
                continue;
            gate->warpTo(placed);
        }
    };
    for (const LevelConnection& connection : level->connections) follow(connection.drawnPosition, connection.position);
    if (level->hasSpawnGate) follow(level->spawnGateDrawnPosition, level->spawnGatePosition);
}

// ---- Town people ----
void Town::populateTown() {
    // Sized up front so that each slot in the rules has a place, empty or filled.
    townNpcs_.resize(game_.rules().npcSlotTypes.size());
    for (size_t slot = 0; slot < game_.rules().npcSlotTypes.size(); ++slot) {
        // The chance list may be shorter than the type list; a slot without a chance counts as 0
        // and stays empty.
        const float chance = slot < game_.rules().npcSlotChances.size() ? game_.rules().npcSlotChances[slot] : 0.0f;
        if (chance <= 0.0f) continue;
        const float u = gRandomSystem->randomFloat(RandomGeneral);
        // With a chance of 0.25, a draw of 0.2 lets the slot be filled and a draw of 0.25 does
        // not. The slot must also be usable and its type allowed at the start.
        if (chance > u && isNpcSlotUsable(int32_t(slot)) &&
            !game_.spawner().isNpcTypeDisallowedAtStart(game_.rules().npcSlotTypes[slot]))
            spawnNpcInSlot(int32_t(slot), nullptr);
    }
}

// A null definition leaves the choice of type to placeTownNpc; a given one is used as it is,
// without the level, reputation and difficulty checks.
Actor* Town::spawnNpcInSlot(int32_t slot, MonsterTypeDefinition* definition) {
    if (slot < 0 || size_t(slot) >= game_.rules().npcSlotTypes.size()) return nullptr;
    if (townNpcs_.size() < game_.rules().npcSlotTypes.size()) townNpcs_.resize(game_.rules().npcSlotTypes.size());
    Actor* npc = placeTownNpc(game_.rules().npcSlotTypes[size_t(slot)], slot, definition);
    // The slot is overwritten even when placement fails, so a failed call empties it. Check the
    // slot first if its present NPC should stay listed.
    townNpcs_[size_t(slot)] = npc;
    if (npc) {
        int32_t highest = 0;
        // The highest player level is read at spawn time so that a late arrival does not lag
        // behind the players; with no level reported it stays 0.
        game_.roster().getPlayerLevelStats(nullptr, nullptr, nullptr, &highest);
        npc->raiseToLevel(highest);
    }
    return npc;
}

// Chooses a type if none is given, builds the actor, finds it a spot, turns it, gives it health
// and money, and adds it to the game. It does not touch townNpcs_; that is left to spawnNpcInSlot.
Actor* Town::placeTownNpc(int32_t npcType, int32_t slot, MonsterTypeDefinition* definition) {
    if (!gGameData) return nullptr;
    int32_t reputation = 0;
    // The best reputation among the players counts, so one well-known player opens the better
    // types for everybody.
    for (const Player* player : game_.roster().players())
        if (player) reputation = std::max(reputation, player->getStat(CharacterStat::ReputationLevel));
    const int32_t worldLevel = firstLevelMonsterLevel();
    if (!definition) {
        const int32_t difficulty = gWorld ? gWorld->difficulty : 0;
        std::vector<MonsterTypeDefinition*> candidates;
        float total = 0.0f;
        for (int32_t i = 0; i < gGameData->monsterTypes.size(); ++i) {
            MonsterTypeDefinition* type = gGameData->monsterTypes[i];
            const MonsterArchetypeDefinition* archetype = type ? type->archetype : nullptr;
            if (!archetype || !archetype->npc || archetype->npcType != npcType) continue;
            if (type->minLevel > worldLevel || type->minReputationLevel > reputation) continue;
            // A difficultyLevel of -1 fits any difficulty; other values must match the world's
            // exactly.
            if (type->difficultyLevel != -1 && type->difficultyLevel != difficulty) continue;
            // A named NPC exists once.
            if (type->entry && !std::string(type->entry->getString("Name")).empty() &&
                game_.findEntityByEntry(type->entry))
                continue;
            candidates.push_back(type);
            total += type->getSpawnChance();
        }
        if (candidates.empty()) return nullptr;
        // A weighted pick: the draw is scaled to the sum of the chances and the running sum shows
        // whose share it fell in. With chances 1 and 3 the total is 4; an r of 0.5 takes the first
        // type, and an r of 2 passes the first at 1 and takes the second at 4.
        const float r = gRandomSystem->randomFloat(RandomGeneral) * total;
        float sum = 0.0f;
        // The first candidate is the fallback for when no running sum exceeds r, as happens when
        // all the chances are 0.
        definition = candidates.front();
        for (MonsterTypeDefinition* type : candidates) {
            sum += type->getSpawnChance();
            if (sum > r) {
                definition = type;
                break;
            }
        }
    }
    Actor* npc = definition->vendor ? new Vendor() : new Actor();
    npc->setupFromMonsterEntry(definition, worldLevel, false);

    WorldPosition place = gWorld ? gWorld->getNpcPosition(slot) : WorldPosition{-1, 0.0f, 0.0f, true};
    const Level* level = gWorld ? gWorld->getLevel(place.level) : nullptr;
    if (level && level->area && !level->area->areaFileName.empty()) {
        // The search for room runs only where the level's area has a file; elsewhere the NPC
        // stands exactly on its slot position.
        place = game_.nearestOpenSpot(snappedIntoArea(place), kPlacementRings, npc, 0);
    }
    npc->setPosition(place);
    npc->setOrigin(place);

    if (gWorld && gWorld->faceNpcsTowardsTownCenter) {
        WorldPosition from = place;
        const WorldPosition to = gWorld->townCenterPosition;
        // Coordinates from different levels cannot be subtracted directly, so the NPC's position
        // is first converted to the town centre's level.
        if (from.level != to.level) from.convertToArea(to.level);
        const float dx = to.x - from.x, dy = to.y - from.y;
        // The direction comes from atan2 in degrees: a centre straight along positive y gives 90.
        // An NPC standing on the centre itself gets 0.
        float angle = dx == 0.0f && dy == 0.0f
                          ? 0.0f
                          : float(std::atan2(double(dy), double(dx)) * 180.0 / 3.14159265358979323846);
        normalizeAngle180(angle);
        npc->setFacing(angleToDirection(angle));
    } else {
        npc->setFacing(gWorld ? gWorld->getNpcDirection(slot) : 0);
    }
    npc->addStatusEffectByName("EnhancementTownNpc", nullptr, 1.0f);
    // Health is filled after the town effect is on, so a change that effect makes to the maximum
    // is taken in.
    npc->setHealth(npc->maxHealth());
    const float money =
        game_.spawner().applyWorldModifiers(gGameData->rollNpcStartingMoney(worldLevel), ModifiedChanceType::NpcMoney);
    // Money is kept in whole units, rounded down: 12.9 becomes 12.
    npc->stats().set(CharacterStat::Money, int32_t(std::floor(money)));
    if (game_.addEntity(npc, 0, true) < 0) {
        delete npc;
        return nullptr;
    }
    return npc;
}

// ---- Slot queries ----
Actor* Town::getNpc(int32_t slot) const {
    // Null covers both a slot out of range and one with nobody in it.
    return slot >= 0 && size_t(slot) < townNpcs_.size() ? townNpcs_[size_t(slot)].get() : nullptr;
}

// Returns the first slot of the type, whether or not it is usable or taken; findFreeNpcSlotForType
// adds those checks.
int32_t Town::findNpcSlotByType(int32_t npcType) const {
    for (size_t i = 0; i < game_.rules().npcSlotTypes.size(); ++i)
        if (game_.rules().npcSlotTypes[i] == npcType) return int32_t(i);
    return -1;
}

int32_t Town::findNpcSlot(const Actor* actor) const {
    if (!actor) return -1;
    // townNpcs_ can be shorter than the rules' list before the town is populated, so the smaller
    // size sets the limit.
    const size_t slots = std::min(townNpcs_.size(), game_.rules().npcSlotTypes.size());
    for (size_t i = 0; i < slots; ++i)
        if (townNpcs_[i].get() == actor) return int32_t(i);
    return -1;
}

bool Town::isNpcSlotUsable(int32_t slot) const {
    // A slot beyond the end of the housing list is unusable, even if the type list has it.
    if (slot < 0 || size_t(slot) >= game_.rules().npcSlotNeedsHouse.size() || !gWorld) return false;
    const WorldPosition house = gWorld->getNpcPosition(slot);
    if (house.level == -1 || house.x < 0.0f || house.y < 0.0f) return false;
    // Shelter is asked for only when the rules say the slot needs a house; otherwise a valid
    // position is enough.
    return !game_.rules().npcSlotNeedsHouse[size_t(slot)] || gWorld->isPositionSheltered(house);
}

bool Town::hasUsableNpcSlotForType(int32_t npcType) const {
    for (size_t i = 0; i < game_.rules().npcSlotTypes.size(); ++i)
        if (game_.rules().npcSlotTypes[i] == npcType && isNpcSlotUsable(int32_t(i))) return true;
    return false;
}

int32_t Town::findFreeNpcSlotForType(int32_t npcType) const {
    for (size_t i = 0; i < game_.rules().npcSlotTypes.size(); ++i) {
        if (game_.rules().npcSlotTypes[i] != npcType || !isNpcSlotUsable(int32_t(i))) continue;
        const Actor* npc = getNpc(int32_t(i));
        // An NPC holds its slot while it has health left. One whose maximum health is below 1 also
        // holds it, since zero health then does not show that it died.
        if (npc && (npc->maxHealth() < 1 || npc->health() > 0)) continue;
        return int32_t(i);
    }
    return -1;
}

void Town::clearNpcSlotOf(const Actor* actor) {
    for (SafePointer<Actor>& entry : townNpcs_)
        if (entry.get() == actor) entry = nullptr;
}

int32_t Town::countLivingNpcs() const {
    return int32_t(std::count_if(townNpcs_.begin(), townNpcs_.end(),
                                 [](const SafePointer<Actor>& npc) { return isAlive(npc.get()); }));
}

Actor* Town::pickRandomLivingNpc() const {
    const int32_t living = countLivingNpcs();
    if (living < 1) return nullptr;
    // The draw picks the k-th living NPC, and k drops only when a living one is passed. With three
    // alive and k at 1, the first lowers it to 0 and the second is returned.
    int32_t k = drawIndex(living);
    for (const SafePointer<Actor>& npc : townNpcs_)
        if (isAlive(npc.get()) && k-- == 0) return npc.get();
    return nullptr;
}

Actor* Town::pickRandomNpcForQuest(int32_t npcType) const {
    std::vector<Actor*> candidates;
    for (const SafePointer<Actor>& entry : townNpcs_) {
        Actor* npc = entry.get();
        // NPCs already tied to a quest are passed over, so the pick does not give someone a second
        // one.
        if (isAlive(npc) && npc->getNpcType() == npcType && !game_.quests().findQuestForNpc(npc))
            candidates.push_back(npc);
    }
    if (candidates.empty()) return nullptr;
    return candidates[size_t(drawIndex(int32_t(candidates.size())))];
}

Actor* Town::findNormalNpcLike(int32_t nameIndex, bool male) const {
    for (const SafePointer<Actor>& entry : townNpcs_) {
        Actor* npc = entry.get();
        // Only empty slots are skipped, so a dead NPC still in its slot can match.
        if (npc && npc->male() == male && npc->nameIndex() == nameIndex && npc->getNpcType() == NpcType::Normal)
            return npc;
    }
    return nullptr;
}

void Town::clear() {
    // Only the references are dropped here; the actors and the gate themselves are not deleted.
    townNpcs_.clear();
    tutor_ = nullptr;
    mainGate_ = nullptr;
}

bool Town::isNpcAvailable(const Actor* npc) const {
    if (!npc || npc->isDead()) return false;
    return game_.quests().findQuestForNpc(npc) == nullptr;
}

void Town::raiseTownNpcsToPlayerLevel(const Player* player) {
    if (!player) return;
    const int32_t level = player->getStat(CharacterStat::Level);
    for (const SafePointer<Actor>& npc : townNpcs_)
        if (Actor* actor = npc.get()) actor->raiseToLevel(level);
}

void Town::placeNpcBeside(Entity* anchor, Entity* entity, int32_t tries) {
    if (!anchor || !gWorld) return;
    // The entity is held by a SafePointer and looked at again on each round, so the loop ends if
    // the entity is gone after a move.
    SafePointer<Entity> held = entity;
    while (held.get() && tries-- > 0) {
        int32_t anchorLevel = -1, anchorCell = -1, level = -1, cell = -1;
        gWorld->positionToBlock(anchor->position(), anchorLevel, anchorCell);
        gWorld->positionToBlock(held->position(), level, cell);
        // The goal is the same level and the same block as the anchor, not the same spot. It is
        // tested before each move, so an entity already there is not shifted, and a tries value of
        // 0 does nothing.
        if (anchorLevel == level && anchorCell == cell) break;
        Entity::placeEntityNearPosition(anchor->position(), held.get());
        // An actor's home follows once homes arrive with the creatures.
    }
}

// The player must not be null. No tutor is made while one is known, once the player has finished
// the tutorial, or when the world has no place for the tutor's slot.
void Town::checkTutor(const Player* player) {
    if (tutor_.get()) return;
    const int32_t slot = findNpcSlotByType(NpcType::Tutor);
    if (slot < 0 || !gWorld || !gWorld->hasNpcPosition(slot) || player->isFlagSet(PlayerFlag::TutorialDone)) return;
    // The town may have placed the tutor already: a second one would empty
    // the slot of the first.
    Actor* present = getNpc(slot);
    // A dead tutor in the slot does not count as present, so a new one is spawned over it.
    tutor_ = present && !present->isDead() ? present : spawnNpcInSlot(slot);
}

std::string Town::randomOutfitItemName() const {
    static const char* const kNames[4][2] = {{"ChestCloth1", "ChestLeather1"},
                                             {"GreavesCloth1", "GreavesLeather1"},
                                             {"GlovesCloth1", "GlovesLeather1"},
                                             {"BootsCloth1", "BootsLeather1"}};
    // Material picks the column and piece the row: a material of 1 and a piece of 2 give
    // GlovesLeather1.
    const int32_t material = drawIndex(2);
    const int32_t piece = drawIndex(4);
    return kNames[piece][material];
}

void Town::updateTownLife() {
    std::vector<Actor*> banished;
    // The queue is swapped out before it is worked through, so an actor queued while others are
    // being banished waits for the next call and does not disturb this loop.
    banished.swap(banishQueue_);
    for (Actor* actor : banished) banishNpc(actor, true);
    updateNpcFights();
}

// ---- Gates and positions ----
bool Town::isGateNear(const WorldPosition& position, float radius) const {
    std::vector<Entity*> found;
    game_.queryEntitiesNear(position, radius, false, found);
    return std::any_of(found.begin(), found.end(), [](const Entity* e) { return dynamic_cast<const Gate*>(e); });
}

// Returns the first gate of kind Level that the level's entity list yields; gates of other kinds
// are passed over.
Gate* Town::findFreeGateInLevel(int32_t level) const {
    if (level < 0) return nullptr;
    std::vector<int32_t> numbers;
    game_.levels().collectLevelEntities(level, numbers);
    for (int32_t number : numbers) {
        auto* gate = dynamic_cast<Gate*>(game_.getEntity(number));
        if (gate && gate->gateKind() == GateKind::Level) return gate;
    }
    return nullptr;
}

WorldPosition Town::getLevelEntryPosition(int32_t level) const {
    // A standing level gate takes precedence over the level's start position, so arrivals appear
    // at the gate when there is one.
    if (const Gate* gate = findFreeGateInLevel(level)) {
        WorldPosition at = gate->position();
        at.valid = true;
        return at;
    }
    return gWorld ? gWorld->getLevelStartPosition(level) : WorldPosition{-1, 0.0f, 0.0f, true};
}

WorldPosition Town::pickTownEdgePosition() const {
    const WorldPosition town = gWorld ? gWorld->townCenterPosition : WorldPosition{0, 0.0f, 0.0f, true};
    const float t = gGameData ? gGameData->tileSize : 0.0f;
    const float w = gGameData ? gGameData->levelWidth : 0.0f;
    const float h = gGameData ? gGameData->levelHeight : 0.0f;
    // On each axis the edge farther from the town is chosen, one tile in from the border. With a
    // width of 1000, a tile of 10 and the town at x 300, that is 990; a town at exactly 500 gets
    // 10.
    const float ex = w / 2.0f <= town.x ? t : w - t;
    const float ey = h / 2.0f <= town.y ? t : h - t;
    // Both numbers are drawn though only one is used, so the call takes the same count from the
    // general random stream whichever edge wins.
    const float r1 = gRandomSystem->randomFloat(RandomGeneral);
    const float r2 = gRandomSystem->randomFloat(RandomGeneral);
    WorldPosition result{town.level, 0.0f, 0.0f, true};
    // The axis with the longer way to its edge wins, and the other coordinate is random between
    // the one-tile margins. With width and height 1000, a tile of 10 and the town at 300, 450, the
    // distances are 690 in x and 540 in y, so x is 990 and y is 10 plus 980 times r2.
    if (std::fabs(town.y - ey) <= std::fabs(town.x - ex)) {
        result.x = ex;
        result.y = t + (h - 2.0f * t) * r2;
    } else {
        result.y = ey;
        result.x = t + (w - 2.0f * t) * r1;
    }
    return result;
}

Actor* Town::getTutor() const { return tutor_.get(); }
