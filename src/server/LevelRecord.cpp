#include "server/LevelRecord.h"

#include "engine/core/RandomSystem.h"
#include "engine/core/SizeChecks.h"
#include "engine/core/Vector.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

// ---- EntityQuadTree ----
EntityQuadTree::EntityQuadTree(float minX_, float minY_, float maxX_, float maxY_, int32_t capacity_, int32_t depth_,
                               int32_t maxDepth_)
    : minX(minX_), minY(minY_), maxX(maxX_), maxY(maxY_), capacity(capacity_), depth(depth_), maxDepth(maxDepth_) {}

EntityQuadTree::~EntityQuadTree() { destroy(); }

int32_t EntityQuadTree::childFor(float x, float y) const {
    const float midX = (minX + maxX) / 2.0f;
    const float midY = (minY + maxY) / 2.0f;
    if (midX > x) return midY > y ? 2 : 0;
    return midY > y ? 3 : 1;
}

void EntityQuadTree::split() {
    const float midX = (minX + maxX) / 2.0f;
    const float midY = (minY + maxY) / 2.0f;
    children[0] = std::make_unique<EntityQuadTree>(minX, midY, midX, maxY, capacity, depth + 1, maxDepth);
    children[1] = std::make_unique<EntityQuadTree>(midX, midY, maxX, maxY, capacity, depth + 1, maxDepth);
    children[2] = std::make_unique<EntityQuadTree>(minX, minY, midX, midY, capacity, depth + 1, maxDepth);
    children[3] = std::make_unique<EntityQuadTree>(midX, minY, maxX, midY, capacity, depth + 1, maxDepth);
}

void EntityQuadTree::redistribute() {
    std::vector<QuadItem*> held;
    held.swap(items);
    itemCount = 0;
    for (QuadItem* item : held) children[childFor(item->x, item->y)]->insert(item);
}

void EntityQuadTree::insert(QuadItem* item) {
    if (isLeaf()) {
        if (itemCount + 1 < capacity || depth >= maxDepth) {
            items.push_back(item);
            ++itemCount;
            return;
        }
        split();
    }
    children[childFor(item->x, item->y)]->insert(item);
    if (!items.empty()) redistribute();
}

QuadItem* EntityQuadTree::remove(float x, float y, int32_t id, bool free) {
    EntityQuadTree* node = this;
    while (node->items.empty()) {
        if (node->isLeaf()) return nullptr;
        node = node->children[node->childFor(x, y)].get();
    }
    for (size_t i = 0; i < node->items.size(); ++i) {
        QuadItem* item = node->items[i];
        if (item->id != id) continue;
        node->items.erase(node->items.begin() + std::ptrdiff_t(i));
        --node->itemCount;
        if (free) {
            delete item;
            return nullptr;
        }
        return item;
    }
    return nullptr;
}

void EntityQuadTree::move(float oldX, float oldY, EntityQuadTree& oldRoot, float newX, float newY,
                          EntityQuadTree& newRoot, int32_t id) {
    QuadItem* item = oldRoot.remove(oldX, oldY, id, false);
    if (!item) item = new QuadItem{id, 0.0f, 0.0f};
    item->x = newX;
    item->y = newY;
    newRoot.insert(item);
}

void EntityQuadTree::query(float x, float y, float radius, std::vector<int32_t>& out) const {
    // An inner node whose bounds miss the square holds no leaf that meets it,
    // so skipping it keeps the result and its order.
    if (minX > x + radius || minY > y + radius || maxX < x - radius || maxY < y - radius) return;
    if (!isLeaf()) {
        for (const auto& child : children) child->query(x, y, radius, out);
        return;
    }
    for (const QuadItem* item : items) out.push_back(item->id);
}

void EntityQuadTree::collectAll(std::vector<int32_t>& out) const {
    if (!isLeaf()) {
        for (const auto& child : children) child->collectAll(out);
        return;
    }
    for (const QuadItem* item : items) out.push_back(item->id);
}

void EntityQuadTree::destroy() {
    for (auto& child : children) child.reset();
    for (QuadItem* item : items) delete item;
    items.clear();
    itemCount = 0;
}

// ---- LevelRecord ----
LevelRecord::LevelRecord() {
    const float width = gGameData ? gGameData->levelWidth : 0.0f;
    const float height = gGameData ? gGameData->levelHeight : 0.0f;
    index = std::make_unique<EntityQuadTree>(0.0f, 0.0f, width, height, 10, 0, 4);
}

int32_t LevelRecord::cellCount() {
    if (!gGameData || gGameData->blocksAcross <= 0 || gGameData->blocksDown <= 0) return 0;
    return gGameData->blocksAcross * gGameData->blocksDown;
}

void LevelRecord::initialize() {
    if (initialized) return;
    const size_t cells = size_t(cellCount());
    populated.assign(cells, false);
    everPopulated.assign(cells, false);
    keep.assign(cells, false);
    initialized = true;
}

bool LevelRecord::isPopulated(int32_t cell) {
    initialize();
    return bitSetGet(populated, cell);
}

bool LevelRecord::wasEverPopulated(int32_t cell) {
    initialize();
    return bitSetGet(everPopulated, cell);
}

void LevelRecord::markPopulated(int32_t cell) {
    initialize();
    if (cell >= 0 && size_t(cell) < populated.size() && !populated[size_t(cell)]) {
        populated[size_t(cell)] = true;
        everPopulated[size_t(cell)] = true;
        ++populatedCount;
    }
    if (gGame) lastVisit = gGame->clock();
}

void LevelRecord::queueRespawn(const WorldPosition& position, float delay, bool countKill) {
    float value = randomVary(delay, 0.05f);
    if (gGame) value = gGame->spawner().applyWorldModifiers(value, ModifiedChanceType::RespawnTime);
    RespawnEntry entry;
    entry.position = position;
    entry.position.valid = true;
    entry.timer.running = true;
    entry.timer.length = value;
    entry.timer.remaining = value;
    respawnQueue.push_back(entry);
    if (countKill) ++pendingKills;
}

void LevelRecord::processRespawns(float seconds) {
    if (pendingKills > 0) {
        seconds += float(pendingKills) * (gGameData ? gGameData->respawnTimeChangePerKill : 0.0f);
        pendingKills = 0;
    }
    std::vector<RespawnEntry> entries;
    entries.swap(respawnQueue);
    size_t i = 0;
    for (; i < entries.size(); ++i) {
        RespawnEntry& entry = entries[i];
        entry.timer.tick(seconds);
        if (!entry.timer.isExpired()) {
            respawnQueue.push_back(entry);
            continue;
        }
        bool respawned = false;
        if (gGame && gGame->quests().hasQuestOnLevel(entry.position.level)) {
            const float minDistance = gGameData ? gGameData->respawnMinPlayerDistance : 0.0f;
            Player* player = gGame->findNearestPlayer(entry.position);
            bool farEnough = player && vec2Length(entry.position.offsetTo(player->position)) >= minDistance;
            const Entity* gate = player ? player->gate() : nullptr;
            if (farEnough && gate) farEnough = vec2Length(entry.position.offsetTo(gate->position)) >= minDistance;
            // A level monster of any rarity up to a boss, as level population
            // asks for them.
            EntityBase* monster =
                farEnough && gSpawnSystem
                    ? gSpawnSystem->spawnLevelMonsterAt(MonsterRarity::Boss, MonsterRarity::Normal, entry.position)
                    : nullptr;
            if (auto* actor = dynamic_cast<Actor*>(monster)) actor->removeGargoyleEffects();
            respawned = monster != nullptr;
        }
        if (!respawned) queueRespawn(entry.position, gGameData ? gGameData->monsterRespawnTime : 0.0f, false);
    }
}

bool LevelRecord::clearForPurge() {
    initialize();
    populatedCount = 0;
    for (size_t cell = 0; cell < populated.size(); ++cell) {
        if (!populated[cell]) continue;
        if (cell < keep.size() && keep[cell])
            ++populatedCount;
        else
            populated[cell] = false;
    }
    respawnQueue.clear();
    bool scheduled = false;
    std::vector<int32_t> numbers;
    index->collectAll(numbers);
    for (int32_t number : numbers) {
        Entity* entity = gGame ? gGame->getEntity(number) : nullptr;
        if (!entity || !entity->canBePurged()) continue;
        int32_t level = -1, cell = -1;
        if (gWorld) gWorld->positionToBlock(entity->position, level, cell);
        if (bitSetGet(keep, cell)) continue;
        gGame->deleteEntity(entity, false);
        scheduled = true;
    }
    if (gGame) lastVisit = gGame->clock();
    return scheduled;
}

void LevelRecord::write(BitStream& stream) const {
    stream.writeBitSet(populated);
    stream.writeInt(32, populatedCount);
    stream.writeBool(clearedAnnounced);
    stream.writeBitSet(keep);
    stream.writeBitSet(everPopulated);
    stream.writeInt(32, int32_t(respawnQueue.size()));
    for (const RespawnEntry& entry : respawnQueue) {
        stream.writeInt(32, entry.position.level);
        stream.writeFloat(entry.position.x);
        stream.writeFloat(entry.position.y);
        stream.writeFloat(entry.timer.running ? entry.timer.remaining : 0.0f);
    }
}

namespace {
// A bit set whose count must equal the level's cells; anything else fails the
// stream (the stream itself bounds the count by the bits left).
bool readCellSet(BitStream& stream, BitSet& bits, int32_t cells) {
    BitSet read;
    stream.readBitSet(read, true);
    if (stream.hasFailed() || read.size() != size_t(cells)) {
        stream.markFailed();
        return false;
    }
    bits.swap(read);
    return true;
}
}  // namespace

bool LevelRecord::read(BitStream& stream, int32_t version) {
    initialize();
    const int32_t cells = int32_t(populated.size());
    if (!readCellSet(stream, populated, cells)) return false;
    populatedCount = stream.readInt(32);
    if (version >= 98) clearedAnnounced = stream.readBool();
    if (version >= 99 && !readCellSet(stream, keep, cells)) return false;
    if (version >= 100 && !readCellSet(stream, everPopulated, cells)) return false;
    if (stream.hasFailed() || populatedCount < 0 || populatedCount > cells) {
        stream.markFailed();
        return false;
    }
    respawnQueue.clear();
    if (version >= 61) {
        const int32_t count = stream.readInt(32);
        // Each entry takes four 32-bit fields, which a packed stream writes
        // in as few as 17 bits each when they are small.
        const int64_t entryBits = stream.isBitPacked() ? 4 * 17 : 4 * 32;
        if (stream.hasFailed() || !countFits(count, entryBits, stream.remainingBits())) {
            stream.markFailed();
            return false;
        }
        for (int32_t i = 0; i < count; ++i) {
            RespawnEntry entry;
            entry.position.level = stream.readInt(32);
            entry.position.x = stream.readFloat();
            entry.position.y = stream.readFloat();
            entry.position.valid = true;
            const float left = stream.readFloat();
            entry.timer.running = true;
            entry.timer.length = left;
            entry.timer.remaining = left;
            respawnQueue.push_back(entry);
        }
    }
    return !stream.hasFailed();
}
