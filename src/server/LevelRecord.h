#pragma once
// What the server remembers of one level between visits: which cells were
// populated and which hold their tile objects, the spatial index of its
// entities, the monsters waiting to come back and when a player last stood
// there.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/core/WorldPosition.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "shared/CountdownTimer.h"

struct QuadItem {
    int32_t id = -1;  // entity number
    float x = 0.0f;
    float y = 0.0f;
};

// A quadtree of entity numbers. Items live only in leaves; a leaf below the
// deepest level splits on the insertion that would give it `capacity` items.
class EntityQuadTree {
public:
    EntityQuadTree(float minX, float minY, float maxX, float maxY, int32_t capacity = 10, int32_t depth = 0,
                   int32_t maxDepth = 10);
    ~EntityQuadTree();
    EntityQuadTree(const EntityQuadTree&) = delete;
    EntityQuadTree& operator=(const EntityQuadTree&) = delete;

    void insert(QuadItem* item);
    // The item with the id, found by descending at the position; with free
    // it is deleted and null returned.
    QuadItem* remove(float x, float y, int32_t id, bool free);
    static void move(float oldX, float oldY, EntityQuadTree& oldRoot, float newX, float newY, EntityQuadTree& newRoot,
                     int32_t id);
    // Ids of every leaf that meets the square around the centre: a superset
    // of the entities within the radius.
    void query(float x, float y, float radius, std::vector<int32_t>& out) const;
    void collectAll(std::vector<int32_t>& out) const;
    void split();
    void redistribute();
    void destroy();

    bool isLeaf() const { return !children_[0]; }
    int32_t childFor(float x, float y) const;

    // ---- Fields' accessors ----
    float minX() const { return minX_; }
    float minY() const { return minY_; }
    float maxX() const { return maxX_; }
    float maxY() const { return maxY_; }
    const EntityQuadTree* child(int32_t index) const { return children_[index].get(); }
    const std::vector<QuadItem*>& items() const { return items_; }
    int32_t itemCount() const { return itemCount_; }
    int32_t depth() const { return depth_; }

private:
    float minX_, minY_, maxX_, maxY_;
    std::unique_ptr<EntityQuadTree> children_[4];
    std::vector<QuadItem*> items_;  // owned
    // The items' ids in the same order, side by side: queries read these
    // without loading each item.
    std::vector<int32_t> ids_;
    int32_t itemCount_ = 0;
    int32_t capacity_;
    int32_t depth_;
    int32_t maxDepth_;
};

struct RespawnEntry {
    WorldPosition position;
    CountdownTimer timer;
};

class LevelRecord {
public:
    LevelRecord();

    void initialize();
    bool isPopulated(int32_t cell);
    bool wasEverPopulated(int32_t cell);
    // Also marks the cell's tile objects placed and spends its drawn room.
    void markPopulated(int32_t cell);
    // The cell's tile objects stand: placed when the level was built or when
    // the cell filled. Never twice, as they move or are taken meanwhile.
    bool tilesPlaced(int32_t cell);
    void markTilesPlaced(int32_t cell);
    void queueRespawn(const WorldPosition& position, float delay, bool countKill);
    void processRespawns(float seconds);
    bool clearForPurge();
    void write(BitStream& stream, int32_t version = kSaveFileVersion) const;
    // False (the stream marked failed) when a count cannot be right.
    bool read(BitStream& stream, int32_t version);

    // Cells of a level, from the game data.
    static int32_t cellCount();

    // ---- Fields' accessors ----
    bool initialized() const { return initialized_; }
    void setInitialized(bool initialized) { initialized_ = initialized; }
    const BitSet& populated() const { return populated_; }
    BitSet& populated() { return populated_; }
    int32_t populatedCount() const { return populatedCount_; }
    const BitSet& everPopulated() const { return everPopulated_; }
    BitSet& everPopulated() { return everPopulated_; }
    const BitSet& keep() const { return keep_; }
    BitSet& keep() { return keep_; }
    EntityQuadTree* index() const { return index_.get(); }
    const std::vector<RespawnEntry>& respawnQueue() const { return respawnQueue_; }
    std::vector<RespawnEntry>& respawnQueue() { return respawnQueue_; }
    const GameClock& lastVisit() const { return lastVisit_; }
    GameClock& lastVisit() { return lastVisit_; }
    int32_t pendingKills() const { return pendingKills_; }
    bool clearedAnnounced() const { return clearedAnnounced_; }
    const BitSet& placedTiles() const { return tilesPlaced_; }
    // Special-room cells whose tile objects stand but which have not filled
    // yet: the room drawn for each, by entry name ("" when none fit).
    const std::map<int32_t, std::string>& drawnRooms() const { return drawnRooms_; }
    std::map<int32_t, std::string>& drawnRooms() { return drawnRooms_; }
    // Every cell of the level was tried while its layout was up; not saved,
    // so a continued world looks again.
    bool tilesSettled() const { return tilesSettled_; }
    void setTilesSettled(bool settled) { tilesSettled_ = settled; }
    void setClearedAnnounced(bool announced) { clearedAnnounced_ = announced; }
    // Longer names of a drawn room fail the record's reading.
    static constexpr size_t kMaxRoomNameLength = 256;

private:
    bool initialized_ = false;
    BitSet populated_;
    int32_t populatedCount_ = 0;
    BitSet everPopulated_;
    BitSet keep_;
    std::unique_ptr<EntityQuadTree> index_;
    std::vector<RespawnEntry> respawnQueue_;
    GameClock lastVisit_;
    int32_t pendingKills_ = 0;
    bool clearedAnnounced_ = false;
    BitSet tilesPlaced_;
    std::map<int32_t, std::string> drawnRooms_;
    bool tilesSettled_ = false;
};
