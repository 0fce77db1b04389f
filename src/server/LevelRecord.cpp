/*
 * Keeps a level's state in per-cell bit sets, a queue of timed respawns and a quadtree that finds
 * entity numbers by position. The bit sets get their size on first use, so the cell methods, the
 * purge and the reader call initialize before touching them. Filling a cell sets its bits and
 * drops its drawn room; a purge clears the cells that are not kept and deletes their purgeable
 * entities, found through the quadtree. Kills queue respawns and speed up the waiting ones at the
 * next processing. Writing and reading go through the same fields in the same order, with the save
 * version deciding which are present.
 */
#include "server/LevelRecord.h"

#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/core/SizeChecks.h"
#include "engine/core/Vector.h"
#include "engine/files/SaveVersions.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/objects/Gate.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

// ---- EntityQuadTree ----
EntityQuadTree::EntityQuadTree(float minX_, float minY_, float maxX_, float maxY_, int32_t capacity_, int32_t depth_,
                               int32_t maxDepth_)
    : minX_(minX_),
      minY_(minY_),
      maxX_(maxX_),
      maxY_(maxY_),
      capacity_(capacity_),
      depth_(depth_),
      maxDepth_(maxDepth_) {}

// The items are raw pointers owned by the tree, so they are deleted here by hand.
EntityQuadTree::~EntityQuadTree() { destroy(); }

// Children 0 and 1 are the left and right of the high y half, 2 and 3 the left and right of the
// low half. A point on a middle line goes right or to the high half: in bounds 0 to 100, the point
// (50, 20) goes to child 3. Insertion and removal both descend by this rule, so they reach the
// same leaf.
int32_t EntityQuadTree::childFor(float x, float y) const {
    const float midX = (minX_ + maxX_) / 2.0f;
    const float midY = (minY_ + maxY_) / 2.0f;
    if (midX > x) return midY > y ? 2 : 0;
    return midY > y ? 3 : 1;
}

// The order of the four must agree with childFor. The node's own items stay where they are until
// redistribute hands them down.
void EntityQuadTree::split() {
    const float midX = (minX_ + maxX_) / 2.0f;
    const float midY = (minY_ + maxY_) / 2.0f;
    children_[0] = std::make_unique<EntityQuadTree>(minX_, midY, midX, maxY_, capacity_, depth_ + 1, maxDepth_);
    children_[1] = std::make_unique<EntityQuadTree>(midX, midY, maxX_, maxY_, capacity_, depth_ + 1, maxDepth_);
    children_[2] = std::make_unique<EntityQuadTree>(minX_, minY_, midX, midY, capacity_, depth_ + 1, maxDepth_);
    children_[3] = std::make_unique<EntityQuadTree>(midX, minY_, maxX_, midY, capacity_, depth_ + 1, maxDepth_);
}

void EntityQuadTree::redistribute() {
    std::vector<QuadItem*> held;
    // The node is emptied before its items go down, since remove takes a node that holds items for
    // the leaf it is looking for.
    held.swap(items_);
    ids_.clear();
    itemCount_ = 0;
    for (QuadItem* item : held) children_[childFor(item->x, item->y)]->insert(item);
}

void EntityQuadTree::insert(QuadItem* item) {
    if (isLeaf()) {
        // With a capacity of 10 a leaf holds nine items and the tenth splits it. At the deepest
        // level a leaf grows without limit, so many entities on one spot cannot split forever.
        if (itemCount_ + 1 < capacity_ || depth_ >= maxDepth_) {
            items_.push_back(item);
            ids_.push_back(item->id);
            ++itemCount_;
            return;
        }
        split();
    }
    children_[childFor(item->x, item->y)]->insert(item);
    // Items are still here just after a split; the new item has already gone down, and the older
    // ones follow it now.
    if (!items_.empty()) redistribute();
}

// The position must be the one the item was inserted with, or the descent may end in another leaf
// and miss it. With free false the caller takes ownership of the returned item. With free true the
// result is null whether or not the id was found.
QuadItem* EntityQuadTree::remove(float x, float y, int32_t id, bool free) {
    EntityQuadTree* node = this;
    while (node->items_.empty()) {
        if (node->isLeaf()) return nullptr;
        node = node->children_[node->childFor(x, y)].get();
    }
    // The place of the id is also the place of the item, so both vectors lose the same index.
    for (size_t i = 0; i < node->ids_.size(); ++i) {
        if (node->ids_[i] != id) continue;
        QuadItem* item = node->items_[i];
        node->items_.erase(node->items_.begin() + std::ptrdiff_t(i));
        node->ids_.erase(node->ids_.begin() + std::ptrdiff_t(i));
        --node->itemCount_;
        if (free) {
            delete item;
            return nullptr;
        }
        return item;
    }
    return nullptr;
}

// The two roots may be the same tree or those of two levels. An id that is not found in the old
// tree gets a new item, so a move also works as a first insertion.
void EntityQuadTree::move(float oldX, float oldY, EntityQuadTree& oldRoot, float newX, float newY,
                          EntityQuadTree& newRoot, int32_t id) {
    QuadItem* item = oldRoot.remove(oldX, oldY, id, false);
    if (!item) item = new QuadItem{id, 0.0f, 0.0f};
    // The coordinates change while the item is in neither tree, because insert chooses the leaf by
    // them.
    item->x = newX;
    item->y = newY;
    newRoot.insert(item);
}

void EntityQuadTree::query(float x, float y, float radius, std::vector<int32_t>& out) const {
    // An inner node whose bounds miss the square holds no leaf that meets it,
    // so skipping it keeps the result and its order.
    if (minX_ > x + radius || minY_ > y + radius || maxX_ < x - radius || maxY_ < y - radius) return;
    if (!isLeaf()) {
        for (const auto& child : children_) child->query(x, y, radius, out);
        return;
    }
    // Ids are appended without a distance test and out is not cleared; a caller that needs the
    // exact circle measures for itself.
    out.insert(out.end(), ids_.begin(), ids_.end());
}

void EntityQuadTree::collectAll(std::vector<int32_t>& out) const {
    if (!isLeaf()) {
        for (const auto& child : children_) child->collectAll(out);
        return;
    }
    out.insert(out.end(), ids_.begin(), ids_.end());
}

// Resetting a child runs its destructor, which frees the whole branch below. The node is left as
// an empty leaf that can take items again.
void EntityQuadTree::destroy() {
    for (auto& child : children_) child.reset();
    for (QuadItem* item : items_) delete item;
    items_.clear();
    ids_.clear();
    itemCount_ = 0;
}

// ---- LevelRecord ----
LevelRecord::LevelRecord() {
    const float width = gGameData ? gGameData->levelWidth : 0.0f;
    const float height = gGameData ? gGameData->levelHeight : 0.0f;
    // Four halvings at most: a level 160 wide has leaves no narrower than 10. Without game data
    // the bounds are a single point.
    index_ = std::make_unique<EntityQuadTree>(0.0f, 0.0f, width, height, 10, 0, 4);
}

int32_t LevelRecord::cellCount() {
    if (!gGameData || gGameData->blocksAcross <= 0 || gGameData->blocksDown <= 0) return 0;
    return gGameData->blocksAcross * gGameData->blocksDown;
}

// Later calls return at once, so the sizes are fixed by the first one and the game data must be
// loaded by then.
void LevelRecord::initialize() {
    if (initialized_) return;
    const size_t cells = size_t(cellCount());
    populated_.assign(cells, false);
    everPopulated_.assign(cells, false);
    keep_.assign(cells, false);
    tilesPlaced_.assign(cells, false);
    initialized_ = true;
}

bool LevelRecord::isPopulated(int32_t cell) {
    initialize();
    return bitSetGet(populated_, cell);
}

bool LevelRecord::wasEverPopulated(int32_t cell) {
    initialize();
    return bitSetGet(everPopulated_, cell);
}

void LevelRecord::markPopulated(int32_t cell) {
    initialize();
    // The count rises only when the bit changes, so marking a cell twice counts it once. The
    // ever-populated bit outlasts a purge, which clears the other.
    if (cell >= 0 && size_t(cell) < populated_.size() && !populated_[size_t(cell)]) {
        populated_[size_t(cell)] = true;
        everPopulated_[size_t(cell)] = true;
        ++populatedCount_;
    }
    // A filled cell's tile objects stand, and its drawn room is spent.
    markTilesPlaced(cell);
    drawnRooms_.erase(cell);
    if (gGame) lastVisit_ = gGame->clock();
}

bool LevelRecord::tilesPlaced(int32_t cell) {
    initialize();
    return bitSetGet(tilesPlaced_, cell);
}

void LevelRecord::markTilesPlaced(int32_t cell) {
    initialize();
    if (cell >= 0 && size_t(cell) < tilesPlaced_.size()) tilesPlaced_[size_t(cell)] = true;
}

// The delay is varied and passed through the world modifiers before the timer starts, so the
// stored length is already the final one.
void LevelRecord::queueRespawn(const WorldPosition& position, float delay, bool countKill) {
    float value = randomVary(delay, 0.05f);
    if (gGame) value = gGame->spawner().applyWorldModifiers(value, ModifiedChanceType::RespawnTime);
    RespawnEntry entry;
    entry.position = position;
    entry.position.valid = true;
    entry.timer.running = true;
    entry.timer.length = value;
    entry.timer.remaining = value;
    respawnQueue_.push_back(entry);
    // The kill is only counted here; processRespawns turns it into extra time for the queue. A
    // failed respawn that is queued again passes false, as nothing died.
    if (countKill) ++pendingKills_;
}

void LevelRecord::processRespawns(float seconds) {
    if (pendingKills_ > 0) {
        // Kills shorten the wait once for all entries: with 3 kills and 2 seconds per kill, a call
        // of 1 second ticks each timer by 7.
        seconds += float(pendingKills_) * (gGameData ? gGameData->respawnTimeChangePerKill : 0.0f);
        pendingKills_ = 0;
    }
    std::vector<RespawnEntry> entries;
    // The queue is emptied into a local list first, so entries put back during the loop wait for
    // the next call and cannot invalidate the reference in use.
    entries.swap(respawnQueue_);
    size_t i = 0;
    for (; i < entries.size(); ++i) {
        RespawnEntry& entry = entries[i];
        entry.timer.tick(seconds);
        if (!entry.timer.isExpired()) {
            respawnQueue_.push_back(entry);
            continue;
        }
        bool respawned = false;
        // A monster comes back only on a level with a quest, with the nearest player at least the
        // minimum distance away, and that player's first gate too if it stands. No player found
        // counts as not far enough.
        if (gGame && gGame->quests().hasQuestOnLevel(entry.position.level)) {
            const float minDistance = gGameData ? gGameData->respawnMinPlayerDistance : 0.0f;
            Player* player = gGame->roster().findNearestPlayer(entry.position);
            bool farEnough = player && vec2Length(entry.position.offsetTo(player->position())) >= minDistance;
            const Entity* gate = player ? player->playerGates()[0] : nullptr;
            if (farEnough && gate) farEnough = vec2Length(entry.position.offsetTo(gate->position())) >= minDistance;
            // A level monster of any rarity up to a boss, as level population
            // asks for them.
            EntityBase* monster =
                farEnough && gSpawnSystem
                    ? gSpawnSystem->spawnLevelMonsterAt(MonsterRarity::Boss, MonsterRarity::Normal, entry.position)
                    : nullptr;
            if (auto* actor = dynamic_cast<Actor*>(monster)) actor->removeGargoyleEffects();
            respawned = monster != nullptr;
        }
        // The spot is not given up: whatever prevented the spawn, it gets a new full delay.
        if (!respawned) queueRespawn(entry.position, gGameData ? gGameData->monsterRespawnTime : 0.0f, false);
    }
}

// Returns true when at least one entity was deleted. Cells marked keep stay as they are, and the
// populated count is rebuilt from them: of 5 populated cells with 2 kept, 2 remain.
bool LevelRecord::clearForPurge() {
    initialize();
    populatedCount_ = 0;
    for (size_t cell = 0; cell < populated_.size(); ++cell) {
        if (cell < keep_.size() && keep_[cell]) {
            populatedCount_ += populated_[cell] ? 1 : 0;
            continue;
        }
        // The purge takes the cell's objects, its tile objects among them:
        // they are placed again with the cell's next filling or build.
        populated_[cell] = false;
        if (cell < tilesPlaced_.size()) tilesPlaced_[cell] = false;
        drawnRooms_.erase(int32_t(cell));
    }
    tilesSettled_ = false;
    // Waiting respawns go for the whole level, those in kept cells included.
    respawnQueue_.clear();
    bool scheduled = false;
    std::vector<int32_t> numbers;
    // The numbers are copied out first, so the tree is not being walked while entities are
    // deleted.
    index_->collectAll(numbers);
    for (int32_t number : numbers) {
        Entity* entity = gGame ? gGame->getEntity(number) : nullptr;
        if (!entity || !entity->canBePurged()) continue;
        int32_t level = -1, cell = -1;
        if (gWorld) gWorld->positionToBlock(entity->position(), level, cell);
        if (bitSetGet(keep_, cell)) continue;
        gGame->deleteEntity(entity, false);
        scheduled = true;
    }
    if (gGame) lastVisit_ = gGame->clock();
    return scheduled;
}

// The order of the fields is the save format and must match read. Pending kills and the last visit
// are not written.
void LevelRecord::write(BitStream& stream, int32_t version) const {
    // A level never visited is written as a fresh one, with a bit per cell:
    // the reader takes no other size.
    const BitSet none(initialized_ ? 0 : size_t(std::max(cellCount(), 0)), false);
    stream.writeBitSet(initialized_ ? populated_ : none);
    stream.writeInt(32, populatedCount_);
    stream.writeBool(clearedAnnounced_);
    stream.writeBitSet(initialized_ ? keep_ : none);
    stream.writeBitSet(initialized_ ? everPopulated_ : none);
    stream.writeInt(32, int32_t(respawnQueue_.size()));
    for (const RespawnEntry& entry : respawnQueue_) {
        stream.writeInt(32, entry.position.level);
        stream.writeFloat(entry.position.x);
        stream.writeFloat(entry.position.y);
        // Only the time left is saved; the reader uses it as the timer's length too.
        stream.writeFloat(entry.timer.running ? entry.timer.remaining : 0.0f);
    }
    // Older formats end here, at the point where read returns for them.
    if (version < SaveVersion::kWithPlacedTiles) return;
    stream.writeBitSet(initialized_ ? tilesPlaced_ : none);
    stream.writeInt(32, int32_t(drawnRooms_.size()));
    for (const auto& [cell, room] : drawnRooms_) {
        stream.writeInt(32, cell);
        stream.writeString(room);
    }
}

namespace {
// A bit set whose count must equal the level's cells; anything else fails the
// stream (the stream itself bounds the count by the bits left).
bool readCellSet(BitStream& stream, BitSet& bits, int32_t cells) {
    // Reading into a local set leaves the caller's bits untouched when the size is wrong.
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
    // The sets must have their size first, as it is what each stored set is checked against. After
    // a false result the fields read so far keep their new values.
    initialize();
    const int32_t cells = int32_t(populated_.size());
    if (!readCellSet(stream, populated_, cells)) return false;
    populatedCount_ = stream.readInt(32);
    if (version >= SaveVersion::kWithClearedAnnounced) clearedAnnounced_ = stream.readBool();
    if (version >= SaveVersion::kWithKeepCells && !readCellSet(stream, keep_, cells)) return false;
    if (version >= SaveVersion::kWithEverPopulated && !readCellSet(stream, everPopulated_, cells)) return false;
    if (stream.hasFailed() || populatedCount_ < 0 || populatedCount_ > cells) {
        stream.markFailed();
        return false;
    }
    respawnQueue_.clear();
    if (version >= SaveVersion::kWithRespawnQueue) {
        const int32_t count = stream.readInt(32);
        // Each entry takes four 32-bit fields, which a packed stream writes
        // in as few as 17 bits each when they are small.
        const int64_t entryBits = stream.isBitPacked() ? 4 * 17 : 4 * 32;
        // The count is tested against the bits left before the loop starts: 10 unpacked entries
        // need 1280 bits, 10 packed ones at least 680.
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
            respawnQueue_.push_back(entry);
        }
    }
    // Cleared before the version test, so an older save does not leave rooms from the record's
    // earlier state.
    drawnRooms_.clear();
    tilesSettled_ = false;
    // Before, tile objects stood in the filled cells alone.
    if (version < SaveVersion::kWithPlacedTiles) {
        tilesPlaced_ = populated_;
        return !stream.hasFailed();
    }
    if (!readCellSet(stream, tilesPlaced_, cells)) return false;
    // Restores the rule markPopulated keeps: a populated cell has its tile objects placed.
    for (int32_t cell = 0; cell < cells; ++cell)
        if (populated_[size_t(cell)]) tilesPlaced_[size_t(cell)] = true;
    // Each room takes a cell (17 bits packed at the least) and a string's
    // ending zero.
    const int32_t rooms = stream.readInt(32);
    // A cell has at most one room, so there cannot be more rooms than cells. At 25 bits each, 4
    // rooms need at least 100 bits.
    if (stream.hasFailed() || rooms < 0 || rooms > cells || !countFits(rooms, 17 + 8, stream.remainingBits())) {
        stream.markFailed();
        return false;
    }
    for (int32_t i = 0; i < rooms; ++i) {
        const int32_t cell = stream.readInt(32);
        std::string room;
        stream.readString(room);
        if (stream.hasFailed() || cell < 0 || cell >= cells || room.size() > kMaxRoomNameLength) {
            stream.markFailed();
            return false;
        }
        // If a cell appears twice, the later name replaces the earlier one.
        drawnRooms_[cell] = room;
    }
    return true;
}
