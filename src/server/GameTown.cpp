// The fixed objects of a world (level gates, linked pairs, town gates, the
// main gate and both stashes), the covenant town sites, and the town's
// people: its NPC slots, how they are filled and what the rules ask of them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/MathUtils.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/Quest.h"
#include "server/Sentient.h"
#include "server/Vendor.h"
#include "server/objects/Gate.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
// A gate or NPC looks this many rings around its spot for room.
constexpr int32_t kPlacementRings = 4;

// Prepares the centre for nearestOpenSpot() in spawnGate() and placeTownNpc(). The argument stays
// unsnapped.
WorldPosition snappedIntoArea(const WorldPosition& position) {
    WorldPosition result = position;
    result.valid = true;
    snapToGrid(result.x, result.y);
    result.normalize();
    return result;
}

// A uniform index below count from stream 0; a draw that reaches the count
// takes the last.
int32_t drawIndex(int32_t count) {
    // A count of 0 would give -1, so each caller rules out the empty case before drawing.
    int32_t index = int32_t(gRandomSystem->randomFloat(RandomGeneral) * float(count));
    return index >= count ? count - 1 : index;
}

// An actor whose maxHealth is 0 does not count as living here, yet findFreeNpcSlotForType() still
// treats it as holding its slot.
bool isAlive(const Actor* npc) { return npc && npc->maxHealth > 0 && npc->health > 0; }

// Falls back to level 1 when there is no world or it has no levels.
int32_t firstLevelMonsterLevel() { return gWorld && gWorld->getLevelCount() > 0 ? gWorld->getLevelMonsterLevel(0) : 1; }

DatabaseEntry* entryOrNull(const std::string& name) { return gDatabase ? gDatabase->findEntry(name) : nullptr; }
}  // namespace

// ---- Placement ----
void Game::createGates() {
    // The world must be built by now, because every position used here comes from it. Spawn gates
    // and links are made level by level, then the town gates, and the main gate last.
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
            // A negative result means the entity was not taken in, so the gate still belongs to
            // this method and has to be freed here.
            if (addEntity(gate, 0, true) < 0) delete gate;
        }
        if (!gGameData || !gGameData->spawnConnectingGates) continue;
        for (int32_t j = 0; j < level->getConnectionCount(); ++j) {
            WorldPosition from;
            int32_t target = -1, targetConnection = -1;
            level->getConnection(j, from, target, targetConnection);
            // Each pair of connected levels is linked once, from the lower.
            if (target < i) continue;
            // A target left at -1 does not get this far, since it is below i. The connection index
            // comes from the other end's data and is checked against that level's own count before
            // use.
            const Level* other = gWorld->getLevel(target);
            if (!other || targetConnection < 0 || targetConnection >= other->getConnectionCount()) continue;
            WorldPosition to;
            int32_t back = -1, backConnection = -1;
            // Only the position is needed: it is where the other level places its end of the link.
            // The two back references are filled because the call asks for them.
            other->getConnection(targetConnection, to, back, backConnection);
            spawnGate(from, to, GateKind::Pair);
        }
    }
    for (size_t j = 0; j < gWorld->townGatePositions.size(); ++j) {
        const WorldPosition at = gWorld->getTownGatePosition(int32_t(j));
        auto* gate = new Gate();
        gate->setEntry(entryOrNull("ObjectTownGate"));
        gate->gateKind = GateKind::Town;
        gate->setPosition(at);
        gate->setOrigin(at);
        if (addEntity(gate, 0, true) < 0) delete gate;
    }
    const WorldPosition main = gWorld->playerGatePosition;
    // Zero in both coordinates means the world has no main gate. The method ends here in that
    // case, so any further placement has to go above this line.
    if (main.x == 0.0f && main.y == 0.0f) return;
    auto* gate = new Gate();
    gate->setEntry(entryOrNull("ObjectGateMain"));
    gate->setPosition(main);
    gate->setOrigin(main);
    if (addEntity(gate, 0, true) < 0) {
        delete gate;
        // mainGate is set only after addEntity() has accepted the gate; on a refusal it is
        // cleared, so it does not refer to a gate outside the world.
        mainGate = nullptr;
        return;
    }
    mainGate = gate;
}

void Game::createStashes() {
    if (!gWorld) return;
    const std::pair<WorldPosition, const char*> stashes[] = {{gWorld->playerStashPosition, "ObjectPlayerStash"},
                                                             {gWorld->sharedStashPosition, "ObjectSharedStash"}};
    for (const auto& [at, entryName] : stashes) {
        // The same zero convention as for the main gate, but only this stash is skipped and the
        // other is still placed.
        if (at.x == 0.0f && at.y == 0.0f) continue;
        auto* stash = new Entity();
        stash->setEntry(entryOrNull(entryName));
        stash->setPosition(at);
        stash->setOrigin(at);
        if (addEntity(stash, 0, true) < 0) delete stash;
    }
}

void Game::spawnGate(const WorldPosition& a, const WorldPosition& b, int32_t kind) {
    // Both gates are made before a spot is searched, because nearestOpenSpot() takes the gate that
    // is to stand there. Both spots are found before either gate is added.
    Gate* gates[2] = {new Gate(), new Gate()};
    const WorldPosition ends[2] = {a, b};
    WorldPosition places[2];
    for (int32_t e = 0; e < 2; ++e) {
        places[e] = ends[e];
        // An end on a level that is not loaded keeps its exact position, without a search for
        // room.
        if (!gWorld || !gWorld->isLevelLoaded(ends[e].level)) continue;
        places[e] = nearestOpenSpot(snappedIntoArea(ends[e]), kPlacementRings, gates[e], 0);
    }
    for (int32_t e = 0; e < 2; ++e) {
        const bool down = e == 0;
        // The levels are passed in the same order for both ends; only the down flag tells the gate
        // at a from the gate at b.
        const std::string entryName = gWorld ? gWorld->getGateObjectName(a.level, b.level, down, kind) : std::string();
        gates[e]->setEntry(entryOrNull(entryName));
        gates[e]->setPosition(places[e]);
        gates[e]->setOrigin(places[e]);
        // The gates are linked before either is added, so neither enters the world without its
        // partner.
        gates[e]->partner = gates[1 - e];
        gates[e]->gateKind = kind;
    }
    // When the first is refused, neither gate is in the world and both are freed directly. Once
    // the first is in, it has to leave through deleteEntity() instead.
    if (addEntity(gates[0], 0, true) < 0) {
        delete gates[0];
        delete gates[1];
        return;
    }
    if (addEntity(gates[1], 0, true) < 0) {
        delete gates[1];
        // No half pair stays.
        deleteEntity(gates[0], false);
    }
}

WorldPosition Game::takeCovenantPosition() {
    // Also refuses a counter larger than the list, which would let the draw run past its end. The
    // caller gets a position on level -1.
    if (covenantPositionsFree <= 0 || covenantPositionsFree > int32_t(covenantPositions.size())) {
        printError("No free covenant town site left\n");
        return WorldPosition{-1, 0.0f, 0.0f, true};
    }
    // The free sites fill the front of the list. The drawn one is copied, swapped with the last
    // free one and cut off by the smaller count, so it cannot be drawn twice. With 4 free and k =
    // 1, sites 1 and 3 trade places and indices 0 to 2 stay free.
    const int32_t k = drawIndex(covenantPositionsFree);
    const WorldPosition site = covenantPositions[size_t(k)];
    std::swap(covenantPositions[size_t(k)], covenantPositions[size_t(covenantPositionsFree - 1)]);
    --covenantPositionsFree;
    return site;
}

// ---- Town people ----
void Game::populateTown() {
    townNpcs.resize(npcSlotTypes.size());
    for (size_t slot = 0; slot < npcSlotTypes.size(); ++slot) {
        // A slot beyond the end of the chance list has chance 0 and stays unfilled, without using
        // up a draw.
        const float chance = slot < npcSlotChances.size() ? npcSlotChances[slot] : 0.0f;
        if (chance <= 0.0f) continue;
        // Drawn before the usability tests, so the draw is spent even if the slot proves unusable.
        // With chance 0.4, a draw of 0.3 passes and one of exactly 0.4 does not.
        const float u = gRandomSystem->randomFloat(RandomGeneral);
        if (chance > u && isNpcSlotUsable(int32_t(slot)) && !isNpcTypeDisallowedAtStart(npcSlotTypes[slot]))
            spawnNpcInSlot(int32_t(slot), nullptr);
    }
}

Actor* Game::spawnNpcInSlot(int32_t slot, MonsterTypeDefinition* definition) {
    if (slot < 0 || size_t(slot) >= npcSlotTypes.size()) return nullptr;
    // The list may still be short if populateTown() has not run, and the assignment below needs
    // the slot to exist.
    if (townNpcs.size() < npcSlotTypes.size()) townNpcs.resize(npcSlotTypes.size());
    Actor* npc = placeTownNpc(npcSlotTypes[size_t(slot)], slot, definition);
    // Stored even when placement failed, so the slot is then empty and no longer refers to an
    // earlier NPC.
    townNpcs[size_t(slot)] = npc;
    if (npc) {
        // Placement sets the NPC up at the first level's monster level; this then raises it toward
        // the best player's level.
        int32_t highest = 0;
        getPlayerLevelStats(nullptr, nullptr, nullptr, &highest);
        npc->raiseToLevel(highest);
    }
    return npc;
}

Actor* Game::placeTownNpc(int32_t npcType, int32_t slot, MonsterTypeDefinition* definition) {
    if (!gGameData) return nullptr;
    // The best reputation among the players decides which types may come; with no players it is 0.
    int32_t reputation = 0;
    for (const Player* player : players)
        if (player) reputation = std::max(reputation, player->getStat(CharacterStat::ReputationLevel));
    const int32_t worldLevel = firstLevelMonsterLevel();
    // A definition given by the caller skips all the filters below, including the one for named
    // NPCs. The random choice is made only for null.
    if (!definition) {
        const int32_t difficulty = gWorld ? gWorld->difficulty : 0;
        std::vector<MonsterTypeDefinition*> candidates;
        float total = 0.0f;
        for (int32_t i = 0; i < gGameData->monsterTypes.size(); ++i) {
            MonsterTypeDefinition* type = gGameData->monsterTypes[i];
            const MonsterArchetypeDefinition* archetype = type ? type->archetype : nullptr;
            if (!archetype || !archetype->npc || archetype->npcType != npcType) continue;
            if (type->minLevel > worldLevel || type->minReputationLevel > reputation) continue;
            // A difficulty level of -1 fits every world; any other value must match exactly.
            if (type->difficultyLevel != -1 && type->difficultyLevel != difficulty) continue;
            // A named NPC exists once.
            if (type->entry && !std::string(type->entry->getString("Name")).empty() && findEntityByEntry(type->entry))
                continue;
            candidates.push_back(type);
            total += type->getSpawnChance();
        }
        if (candidates.empty()) return nullptr;
        // A pick weighted by spawn chance: with chances 1 and 3 the total is 4, and r = 2.5 passes
        // the first sum of 1 but not the second of 4, so the second type is taken. The first
        // candidate stands in when no sum exceeds r, as when all chances are 0.
        const float r = gRandomSystem->randomFloat(RandomGeneral) * total;
        float sum = 0.0f;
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
    npc->setupFromMonsterEntry(definition, worldLevel, true);

    WorldPosition place = gWorld ? gWorld->getNpcPosition(slot) : WorldPosition{-1, 0.0f, 0.0f, true};
    const Level* level = gWorld ? gWorld->getLevel(place.level) : nullptr;
    // Room is searched only on a level whose area names a file; elsewhere the slot's position is
    // used as it is.
    if (level && level->area && !level->area->areaFileName.empty()) {
        place = nearestOpenSpot(snappedIntoArea(place), kPlacementRings, npc, 0);
    }
    npc->setPosition(place);
    npc->setOrigin(place);

    if (gWorld && gWorld->faceNpcsTowardsTownCenter) {
        WorldPosition from = place;
        const WorldPosition to = gWorld->townCenterPosition;
        // Both points must be in the same level's coordinates before their difference gives a
        // direction.
        if (from.level != to.level) from.convertToArea(to.level);
        const float dx = to.x - from.x, dy = to.y - from.y;
        // The angle is in degrees: a centre straight along +y gives 90. An NPC standing exactly on
        // the centre gets 0.
        float angle = dx == 0.0f && dy == 0.0f
                          ? 0.0f
                          : float(std::atan2(double(dy), double(dx)) * 180.0 / 3.14159265358979323846);
        normalizeAngle180(angle);
        npc->facing = angleToDirection(angle);
    } else {
        npc->facing = gWorld ? gWorld->getNpcDirection(slot) : 0;
    }
    npc->addStatusEffectByName("EnhancementTownNpc", nullptr, 1.0f);
    // Filled up after the status effect is added, so that any change it makes to maxHealth is
    // included.
    npc->health = npc->maxHealth;
    const float money = applyWorldModifiers(gGameData->rollNpcStartingMoney(worldLevel), ModifiedChanceType::NpcMoney);
    // Money is stored whole and rounded down, so 12.7 becomes 12.
    npc->stats.set(CharacterStat::Money, int32_t(std::floor(money)));
    if (addEntity(npc, 0, true) < 0) {
        delete npc;
        return nullptr;
    }
    return npc;
}

// ---- Slot queries ----
Actor* Game::getNpc(int32_t slot) const {
    return slot >= 0 && size_t(slot) < townNpcs.size() ? townNpcs[size_t(slot)].get() : nullptr;
}

int32_t Game::findNpcSlotByType(int32_t npcType) const {
    for (size_t i = 0; i < npcSlotTypes.size(); ++i)
        if (npcSlotTypes[i] == npcType) return int32_t(i);
    return -1;
}

int32_t Game::findNpcSlot(const Actor* actor) const {
    if (!actor) return -1;
    // The two lists can differ in length, so only slots present in both are searched.
    const size_t slots = std::min(townNpcs.size(), npcSlotTypes.size());
    for (size_t i = 0; i < slots; ++i)
        if (townNpcs[i].get() == actor) return int32_t(i);
    return -1;
}

bool Game::isNpcSlotUsable(int32_t slot) const {
    // The needs-house list sets the bound here: a slot without an entry in it is unusable, even if
    // it has an NPC type.
    if (slot < 0 || size_t(slot) >= npcSlotNeedsHouse.size() || !gWorld) return false;
    const WorldPosition house = gWorld->getNpcPosition(slot);
    // Level -1 or a negative coordinate means the world has no place for this slot.
    if (house.level == -1 || house.x < 0.0f || house.y < 0.0f) return false;
    return !npcSlotNeedsHouse[size_t(slot)] || gWorld->isPositionSheltered(house);
}

bool Game::hasUsableNpcSlotForType(int32_t npcType) const {
    for (size_t i = 0; i < npcSlotTypes.size(); ++i)
        if (npcSlotTypes[i] == npcType && isNpcSlotUsable(int32_t(i))) return true;
    return false;
}

int32_t Game::findFreeNpcSlotForType(int32_t npcType) const {
    for (size_t i = 0; i < npcSlotTypes.size(); ++i) {
        if (npcSlotTypes[i] != npcType || !isNpcSlotUsable(int32_t(i))) continue;
        const Actor* npc = getNpc(int32_t(i));
        // A dead NPC's slot counts as free. Only one with maxHealth of at least 1 and no health
        // left is dead in this sense.
        if (npc && (npc->maxHealth < 1 || npc->health > 0)) continue;
        return int32_t(i);
    }
    return -1;
}

void Game::clearNpcSlotOf(const Actor* actor) {
    // Runs through the whole list without stopping, so every slot that refers to the actor is
    // emptied.
    for (SafePointer<Actor>& entry : townNpcs)
        if (entry.get() == actor) entry = nullptr;
}

int32_t Game::countLivingNpcs() const {
    return int32_t(std::count_if(townNpcs.begin(), townNpcs.end(),
                                 [](const SafePointer<Actor>& npc) { return isAlive(npc.get()); }));
}

Actor* Game::pickRandomLivingNpc() const {
    const int32_t living = countLivingNpcs();
    if (living < 1) return nullptr;
    // The count and this walk use the same test, so the k-th living NPC exists. k drops only at
    // living ones: with k = 1 the first is passed over and the second returned.
    int32_t k = drawIndex(living);
    for (const SafePointer<Actor>& npc : townNpcs)
        if (isAlive(npc.get()) && k-- == 0) return npc.get();
    return nullptr;
}

Actor* Game::pickRandomNpcForQuest(int32_t npcType) const {
    std::vector<Actor*> candidates;
    for (const SafePointer<Actor>& entry : townNpcs) {
        Actor* npc = entry.get();
        // An NPC already tied to a quest is left out, so the result is null when all living ones
        // of the type are taken.
        if (isAlive(npc) && npc->getNpcType() == npcType && !findQuestForNpc(npc)) candidates.push_back(npc);
    }
    if (candidates.empty()) return nullptr;
    return candidates[size_t(drawIndex(int32_t(candidates.size())))];
}

Actor* Game::findNormalNpcLike(int32_t nameIndex, bool male) const {
    for (const SafePointer<Actor>& entry : townNpcs) {
        Actor* npc = entry.get();
        if (npc && npc->male == male && npc->nameIndex == nameIndex && npc->getNpcType() == NpcType::Normal) return npc;
    }
    return nullptr;
}

WorldPosition Game::getPlayerHomePosition(const Player* player) const {
    if (!player || !gWorld) return WorldPosition{-1, 0.0f, 0.0f, true};
    // A player's covenant home comes with the player's covenant.
    WorldPosition home = gWorld->playerGatePosition;
    home.valid = true;
    return home;
}
