/*
 * Checks the bookkeeping kept for one level: a quad tree that finds entities by position, and a
 * record of filled and kept cells, waiting respawns and drawn rooms. The tree tests hold its
 * pruned query against a walk over every leaf and against plain distances. The record tests pass
 * data through a BitStream, written by LevelRecord itself, by hand in the field order of a given
 * version, or taken from corpus files, and compare what is read back. A stream has to be rewound
 * between writing and reading. The record tests need the fixture's game data, while the tree tests
 * run without any setup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/files/SaveVersions.h"
#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "support/TestSupport.h"

namespace {

TEST(EntityQuadTreeTest, SplitsOnTheTenthItemAndStopsAtItsDepth) {
    // After the box come the item count at which a leaf splits, this node's depth and the greatest
    // depth.
    EntityQuadTree root(0.0f, 0.0f, 100.0f, 100.0f, 10, 0, 4);
    // The tree takes over the items it is given, so they are not deleted here. Nine items at x
    // from 10 to 18 stay one below the limit.
    for (int32_t i = 0; i < 9; ++i) root.insert(new QuadItem{i, 10.0f + float(i), 10.0f});
    EXPECT_TRUE(root.isLeaf());
    EXPECT_EQ(root.itemCount(), 9);
    // The tenth item splits the root at 50, 50. The root's items move down: the nine low ones go
    // to child 2, and this one to child 1.
    root.insert(new QuadItem{9, 90.0f, 90.0f});
    ASSERT_FALSE(root.isLeaf());
    EXPECT_TRUE(root.items().empty());
    EXPECT_EQ(root.child(2)->itemCount(), 9);  // low x, low y
    EXPECT_EQ(root.child(1)->itemCount(), 1);  // high x, high y
    // The middle goes to child 1.
    EXPECT_EQ(root.childFor(50.0f, 50.0f), 1);
    // A coordinate on the dividing line counts as high, so 49.9 and 50 fall on different sides.
    // Child 0 is low x with high y, child 3 high x with low y.
    EXPECT_EQ(root.childFor(49.9f, 50.0f), 0);
    EXPECT_EQ(root.childFor(50.0f, 49.9f), 3);

    // All at one spot: the leaf at depth 4 takes any number.
    EntityQuadTree deep(0.0f, 0.0f, 100.0f, 100.0f, 10, 0, 4);
    // Splitting can't part items at the same point: they share the low quarter at sizes 50, 25,
    // 12.5 and 6.25. Without the depth limit the splitting would have no end.
    for (int32_t i = 0; i < 40; ++i) deep.insert(new QuadItem{i, 1.0f, 1.0f});
    const EntityQuadTree* node = &deep;
    while (!node->isLeaf()) node = node->child(node->childFor(1.0f, 1.0f));
    EXPECT_EQ(node->depth(), 4);
    EXPECT_EQ(node->itemCount(), 40);

    // The coordinates lead to the leaf and the id picks the item in it. The removed item belongs
    // to the caller, who deletes it.
    QuadItem* taken = deep.remove(1.0f, 1.0f, 7, false);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->id, 7);
    delete taken;
    // An absent id gives null, which delete accepts. The count of 39 below shows that this call
    // took nothing out.
    delete deep.remove(1.0f, 1.0f, 99, false);  // absent: none
    std::vector<int32_t> all;
    deep.collectAll(all);
    EXPECT_EQ(all.size(), 39u);
}

// The pruned query against the visit-every-leaf form and against brute force.
void fullQuery(const EntityQuadTree& node, float x, float y, float r, std::vector<int32_t>& out) {
    // Inner nodes are entered without looking at their bounds, in child order 0 to 3. That order
    // matters, because the result is later compared element by element.
    if (!node.isLeaf()) {
        for (int32_t i = 0; i < 4; ++i) fullQuery(*node.child(i), x, y, r, out);
        return;
    }
    // The leaf's box is tested against the square around the circle, and touching counts as
    // overlap: a leaf ending at 64 is still taken for x = 70 and r = 6. Its items are then added
    // without a distance test.
    if (node.minX() > x + r || node.minY() > y + r || node.maxX() < x - r || node.maxY() < y - r) return;
    for (const QuadItem* item : node.items()) out.push_back(item->id);
}

TEST(EntityQuadTreeTest, QueriesMatchEveryLeafAndBruteForce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.0f, 1024.0f);
    std::uniform_real_distribution<float> edge(-40.0f, 40.0f);
    EntityQuadTree root(0.0f, 0.0f, 1024.0f, 1024.0f, 10, 0, 4);
    std::vector<QuadItem> placed;
    for (int32_t i = 0; i < 1000; ++i) {
        // An item's id is its index in this list, which the lookups below rely on. The tree gets a
        // copy of its own.
        placed.push_back(QuadItem{i, coordinate(random), coordinate(random)});
        root.insert(new QuadItem(placed.back()));
    }
    // Moves keep the tree consistent.
    for (int32_t i = 0; i < 200; ++i) {
        // Steps of five reach items 0, 5, 10 up to 995, so no item is moved twice.
        QuadItem& item = placed[size_t(i) * 5];
        const float x = coordinate(random), y = coordinate(random);
        // The old coordinates tell move where to find the item, so the list is updated afterwards.
        // Old and new tree are the same here.
        EntityQuadTree::move(item.x, item.y, root, x, y, root, item.id);
        item.x = x;
        item.y = y;
    }
    std::vector<int32_t> found, every;
    for (int32_t q = 0; q < 50000; ++q) {
        // Half of the centres lie near (or beyond) an edge.
        float x = coordinate(random), y = coordinate(random);
        // Odd queries replace one coordinate with one within 40 of a border, inside or outside: q
        // = 1 puts x near 0, q = 3 y near 0, q = 5 x near 1024 and q = 7 y near 1024.
        if (q % 2) (q % 4 == 1 ? x : y) = (q % 8 < 4 ? 0.0f : 1024.0f) + edge(random);
        const float radius = float(q % 300) + 1.0f;
        found.clear();
        every.clear();
        root.query(x, y, radius, found);
        fullQuery(root, x, y, radius, every);
        // The order is compared too, so pruning may skip work but must visit the leaves in the
        // same order.
        ASSERT_EQ(found, every);
        std::vector<int32_t> exact, brute;
        for (int32_t id : found) {
            const QuadItem& item = placed[size_t(id)];
            if (std::hypot(item.x - x, item.y - y) <= radius) exact.push_back(id);
        }
        for (const QuadItem& item : placed)
            if (std::hypot(item.x - x, item.y - y) <= radius) brute.push_back(item.id);
        // The matches come in leaf order and need sorting, while the brute force list already
        // rises by id. Repeats are not removed, so an item found twice fails.
        std::sort(exact.begin(), exact.end());
        ASSERT_EQ(exact, brute) << x << "," << y << " r " << radius;
    }
}

class LevelRecordTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s =
            databaseSetup(fixturePath("worldgen/base"), {"listeners", "events", "gameData", "world", "game"});
        return s;
    }
    LevelRecordTest() : env_(setup()) {}
    SystemsEnvironment env_;
};

TEST_F(LevelRecordTest, RecordsRoundTripAndOlderVersionsLeaveTheNewerFields) {
    const int32_t cells = LevelRecord::cellCount();
    // The literal cell numbers and the 16-bit sets in these tests depend on this count.
    ASSERT_EQ(cells, 16);
    LevelRecord record;
    // Cell 3 is marked twice on purpose: a repeat must not raise the count, which stays at 2 with
    // cell 5.
    record.markPopulated(3);
    record.markPopulated(3);
    record.markPopulated(5);
    record.keep()[5] = true;
    record.setClearedAnnounced(true);
    record.queueRespawn(WorldPosition{2, 10.0f, 20.0f, true}, 30.0f, true);
    // Cell 7's tile objects stand before it filled, with the room drawn.
    record.markTilesPlaced(7);
    record.drawnRooms()[7] = "RoomA";
    EXPECT_EQ(record.populatedCount(), 2);
    EXPECT_EQ(record.pendingKills(), 1);

    struct Case {
        int32_t version;
        bool cleared, keepSet, everSet;
        size_t respawns;
        bool placedSet;
    };
    for (const Case& c : {Case{105, true, true, true, 1, true}, Case{104, true, true, true, 1, false},
                          Case{100, true, true, true, 1, false}, Case{99, true, true, false, 1, false},
                          Case{97, false, false, false, 1, false}, Case{60, false, false, false, 0, false}}) {
        SCOPED_TRACE(c.version);
        // Write only the fields of that version, as an older file holds them.
        BitStream stream;
        stream.writeBitSet(record.populated());
        stream.writeInt(32, record.populatedCount());
        // Fields joined the format one by one, so the version decides what is present. Version 99,
        // for example, holds the announcement and the kept cells but not the cells ever populated,
        // so that last one must read back as unset.
        if (c.version >= 98) stream.writeBool(record.clearedAnnounced());
        if (c.version >= 99) stream.writeBitSet(record.keep());
        if (c.version >= 100) stream.writeBitSet(record.everPopulated());
        if (c.version >= 61) {
            // One respawn follows: its count, then level 2, the position 10, 20 and the 12.5 left
            // on its timer.
            stream.writeInt(32, 1);
            stream.writeInt(32, 2);
            stream.writeFloat(10.0f);
            stream.writeFloat(20.0f);
            stream.writeFloat(12.5f);
        }
        if (c.version >= 105) {
            stream.writeBitSet(record.placedTiles());
            stream.writeInt(32, 1);
            stream.writeInt(32, 7);
            stream.writeString("RoomA");
        }
        stream.rewind();
        LevelRecord loaded;
        ASSERT_TRUE(loaded.read(stream, c.version));
        EXPECT_TRUE(loaded.isPopulated(3));
        EXPECT_EQ(loaded.populatedCount(), 2);
        EXPECT_EQ(loaded.clearedAnnounced(), c.cleared);
        EXPECT_EQ(bitSetGet(loaded.keep(), 5), c.keepSet);
        EXPECT_EQ(loaded.wasEverPopulated(3), c.everSet);
        // The set must have its full size even when the version doesn't hold it, so that later
        // lookups by cell stay in range.
        EXPECT_EQ(loaded.keep().size(), size_t(cells));
        ASSERT_EQ(loaded.respawnQueue().size(), c.respawns);
        if (c.respawns) {
            EXPECT_EQ(loaded.respawnQueue()[0].timer.remaining, 12.5f);
        }
        // The record had one pending kill, but that number is not part of the stream and starts at
        // zero after loading.
        EXPECT_EQ(loaded.pendingKills(), 0);
        // Older files held tile objects in their filled cells alone.
        EXPECT_TRUE(loaded.tilesPlaced(3));
        EXPECT_TRUE(loaded.tilesPlaced(5));
        EXPECT_EQ(loaded.tilesPlaced(7), c.placedSet);
        EXPECT_EQ(loaded.drawnRooms().size(), c.placedSet ? 1u : 0u);
        EXPECT_FALSE(loaded.tilesPlaced(8));
        // The read must use up exactly what was written. A field too many or too few would shift
        // whatever follows the record in a larger stream.
        EXPECT_EQ(stream.remainingBits(), 0);
    }

    BitStream whole;
    record.write(whole);
    whole.rewind();
    LevelRecord again;
    ASSERT_TRUE(again.read(whole, kSaveFileVersion));
    EXPECT_EQ(again.populated(), record.populated());
    EXPECT_EQ(again.keep(), record.keep());
    EXPECT_EQ(again.everPopulated(), record.everPopulated());
    EXPECT_EQ(again.placedTiles(), record.placedTiles());
    EXPECT_EQ(again.drawnRooms(), record.drawnRooms());
    // Written at the version before, the record leaves them out.
    BitStream older;
    record.write(older, SaveVersion::kWithPlacedTiles - 1);
    older.rewind();
    LevelRecord before;
    ASSERT_TRUE(before.read(older, SaveVersion::kWithPlacedTiles - 1));
    EXPECT_EQ(older.remainingBits(), 0);
    EXPECT_FALSE(before.tilesPlaced(7));

    // A level never visited has no cells yet; it is written as a fresh one.
    const LevelRecord untouched;
    // The reader turns down a set of the wrong size, so the writer has to give the missing cells
    // their full sixteen bits, without changing the const record.
    BitStream fresh;
    untouched.write(fresh);
    fresh.rewind();
    LevelRecord back;
    ASSERT_TRUE(back.read(fresh, kSaveFileVersion));
    EXPECT_EQ(back.populated(), BitSet(size_t(cells), false));
    EXPECT_EQ(fresh.remainingBits(), 0);
}

TEST_F(LevelRecordTest, DamagedCountsFailTheStream) {
    auto stream = [](int32_t populatedBits, int32_t respawns) {
        BitStream s;
        // These are the fields of version 100 in their order, with the sizes and the respawn count
        // left open to be damaged.
        s.writeBitSet(BitSet(size_t(populatedBits), false));
        s.writeInt(32, 0);
        s.writeBool(false);
        s.writeBitSet(BitSet(16, false));
        s.writeBitSet(BitSet(16, false));
        s.writeInt(32, respawns);
        s.rewind();
        return s;
    };
    LevelRecord record;
    // Seventeen bits are one more than the level has cells. The read must return false and also
    // leave the stream marked as failed.
    BitStream tooMany = stream(17, 0);
    EXPECT_FALSE(record.read(tooMany, 100));
    EXPECT_TRUE(tooMany.hasFailed());
    // The count claims 268,435,456 respawns with no data behind it, so it must be refused.
    BitStream hugeRespawns = stream(16, 1 << 28);
    EXPECT_FALSE(record.read(hugeRespawns, 100));
    BitStream negative = stream(16, -1);
    EXPECT_FALSE(record.read(negative, 100));
    BitStream fine = stream(16, 0);
    EXPECT_TRUE(record.read(fine, 100));

    // The placed cells and the rooms drawn: a count or cell out of range,
    // or a name too long, fails; a room of each kind that fits reads.
    auto withRooms = [&](int32_t placedBits, int32_t count, int32_t cell, size_t nameLength) {
        BitStream s;
        s.writeBitSet(BitSet(16, false));
        s.writeInt(32, 0);
        s.writeBool(false);
        s.writeBitSet(BitSet(16, false));
        s.writeBitSet(BitSet(16, false));
        s.writeInt(32, 0);
        s.writeBitSet(BitSet(size_t(placedBits), false));
        s.writeInt(32, count);
        // At most one room is written, whatever the count says. A count of 17 exceeds the 16
        // cells, and -1 has no room behind it.
        if (count > 0) {
            s.writeInt(32, cell);
            s.writeString(std::string(nameLength, 'R'));
        }
        s.rewind();
        return s;
    };
    struct Case {
        int32_t placedBits, count, cell;
        size_t nameLength;
        bool reads;
    };
    // The accepted cases sit on the limits: the last cell with the longest name, no rooms at all,
    // and an empty name. The refused ones break one limit each, mostly by one.
    for (const Case& c :
         {Case{16, 1, 15, LevelRecord::kMaxRoomNameLength, true}, Case{16, 0, 0, 0, true}, Case{16, 1, 0, 0, true},
          Case{15, 0, 0, 0, false}, Case{16, 17, 0, 4, false}, Case{16, -1, 0, 4, false}, Case{16, 1, 16, 4, false},
          Case{16, 1, -1, 4, false}, Case{16, 1, 2, LevelRecord::kMaxRoomNameLength + 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.placedBits << " " << c.count << " " << c.cell << " " << c.nameLength);
        BitStream s = withRooms(c.placedBits, c.count, c.cell, c.nameLength);
        LevelRecord rooms;
        EXPECT_EQ(rooms.read(s, SaveVersion::kWithPlacedTiles), c.reads);
        if (c.reads) {
            EXPECT_EQ(rooms.drawnRooms().size(), size_t(c.count));
        }
    }
}

// Every record of the fuzz corpus that reads writes bytes that read back to
// the same record and write the same bytes again, in both stream modes.
// Input: a mode byte (bit 0 bit-packed), a version byte, then the record.
TEST_F(LevelRecordTest, EveryCorpusRecordThatReadsWritesBackToItself) {
    auto write = [](const LevelRecord& record, bool packed) {
        BitStream stream;
        stream.setBitPacked(packed);
        record.write(stream);
        return stream;
    };
    int32_t accepted = 0;
    bool sawFinding = false;
    for (const auto& file : std::filesystem::directory_iterator(fixturePath("../fuzz/corpus/levelrecord"))) {
        const std::string bytes = readWholeFile(file.path().string());
        if (bytes.size() < 2) continue;
        SCOPED_TRACE(file.path().filename().string());
        const bool packed = (bytes[0] & 1) != 0;
        BitStream input;
        input.setBitPacked(packed);
        // The two leading bytes choose the mode and the version and are not part of the record, so
        // they are skipped.
        input.appendBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
        input.rewind();
        LevelRecord record;
        // The cast keeps a version byte above 127 from turning negative where char is signed: 200
        // would otherwise read as -56. Input that doesn't read is passed over, since the round
        // trip is promised for accepted records.
        if (!record.read(input, uint8_t(bytes[1]))) continue;
        ++accepted;
        sawFinding = sawFinding || file.path().filename() == "finding-short-packed-respawns";
        BitStream first = write(record, packed);
        first.rewind();
        LevelRecord again;
        ASSERT_TRUE(again.read(first, 100));
        EXPECT_EQ(again.populated(), record.populated());
        EXPECT_EQ(again.populatedCount(), record.populatedCount());
        EXPECT_EQ(again.keep(), record.keep());
        EXPECT_EQ(again.everPopulated(), record.everPopulated());
        EXPECT_EQ(again.clearedAnnounced(), record.clearedAnnounced());
        EXPECT_EQ(again.respawnQueue().size(), record.respawnQueue().size());
        // Comparing the bytes also covers what the checks above leave out, such as the contents of
        // the respawn queue, of which just the size was compared.
        EXPECT_EQ(write(again, packed).bytes(), first.bytes());
    }
    EXPECT_TRUE(sawFinding);
    // Without a least number the test would pass on a corpus in which nothing reads.
    EXPECT_GE(accepted, 5);
}

TEST_F(LevelRecordTest, RespawnsWithoutAQuestAreQueuedAgain) {
    LevelRecord record;
    record.queueRespawn(WorldPosition{1, 5.0f, 5.0f, true}, 1.0f, false);
    // Thirty ticks of 0.05 make 1.5, enough for the timer of 1 to run out, but the entry must be
    // back in the queue.
    for (int32_t tick = 0; tick < 30; ++tick) record.processRespawns(0.05f);
    ASSERT_EQ(record.respawnQueue().size(), 1u);
    const float again = gGameData->monsterRespawnTime;
    // The length is compared, not the time remaining, which has already run down for some ticks.
    // It may differ from the base time by a twentieth: a base of 100 would allow about 95 to 105.
    EXPECT_NEAR(record.respawnQueue()[0].timer.length, again, again * 0.05f + 1e-4f);
}

}  // namespace
