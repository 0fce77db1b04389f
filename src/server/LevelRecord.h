#pragma once
// What the server remembers of one level between visits: which cells were
// populated, the spatial index of its entities, the monsters waiting to come
// back and when a player last stood there.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/core/WorldPosition.h"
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

    bool isLeaf() const { return !children[0]; }
    int32_t childFor(float x, float y) const;

    float minX, minY, maxX, maxY;
    std::unique_ptr<EntityQuadTree> children[4];
    std::vector<QuadItem*> items;  // owned
    int32_t itemCount = 0;
    int32_t capacity;
    int32_t depth;
    int32_t maxDepth;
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
    void markPopulated(int32_t cell);
    void queueRespawn(const WorldPosition& position, float delay, bool countKill);
    void processRespawns(float seconds);
    bool clearForPurge();
    void write(BitStream& stream) const;
    // False (the stream marked failed) when a count cannot be right.
    bool read(BitStream& stream, int32_t version);

    // Cells of a level, from the game data.
    static int32_t cellCount();

    bool initialized = false;
    BitSet populated;
    int32_t populatedCount = 0;
    BitSet everPopulated;
    BitSet keep;
    std::unique_ptr<EntityQuadTree> index;
    std::vector<RespawnEntry> respawnQueue;
    GameClock lastVisit;
    int32_t pendingKills = 0;
    bool clearedAnnounced = false;
};
