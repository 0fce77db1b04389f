/*
 * Tests how a record of fields is packed into a bit stream as the differences from a baseline
 * record, and read back. A writer opens a record on a stream, logs its fields, stops recording and
 * only then writes, so presence bits come ahead of the values. The reader opens its record with an
 * equal baseline and asks for the fields in the same order. Each side can then take its record off
 * the stream as the baseline for the next message. The tests also check exact bit counts, nested
 * records, resending of tracked fields, odd input and the record pool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "support/TestSupport.h"

namespace {
// Hands a finished record to deleteFieldRecord instead of plain delete, so the tests' owned
// records go through the record code's own release path.
struct RecordDeleter {
    void operator()(FieldRecord* r) const { deleteFieldRecord(r); }
};
using RecordPtr = std::unique_ptr<FieldRecord, RecordDeleter>;

class FieldRecordTest : public ::testing::Test {
protected:
    // Sets up the engine systems for one test and tears them down after it, so pool contents don't
    // carry over from one test to the next.
    SystemsEnvironment systems_{rowsOnly({"fieldRecords"})};
};

// Writes a record of ints against a baseline and returns the finished stream;
// the record itself goes to `out`.
BitStream writeInts(const std::vector<int32_t>& values, const FieldRecord* baseline, bool tree, RecordPtr* out,
                    int32_t stamp = -1, int32_t ack = -1, const std::vector<bool>& tracked = {}) {
    // The stamps are set before the record is opened, and -1 stands for no stamp. A `tracked` list
    // shorter than `values` leaves the remaining fields untracked.
    BitStream s;
    s.setBitPacked(true);
    s.setStamp(stamp);
    s.setAckStamp(ack);
    s.beginRecordWithStamps(baseline, tree);
    for (size_t i = 0; i < values.size(); ++i) s.writeInt(32, values[i], i < tracked.size() && tracked[i]);
    s.stopRecording();
    // Nothing is known about presence until all fields are logged, so the bits go out here, after
    // stopRecording.
    s.record()->write();
    // takeRecord passes ownership to the caller's pointer. It must come after write, which still
    // works on the stream's record. With no `out` the record stays with the stream.
    if (out) out->reset(s.takeRecord());
    return s;
}

// Reads `count` ints back through a record. It rewinds first, so one stream can be read several
// times, also after bitsOf has moved the cursor. `baseline` and `tree` must match what the writer
// used, because the bits themselves don't say which form they have.
std::vector<int32_t> readInts(BitStream& s, size_t count, const FieldRecord* baseline, bool tree, RecordPtr* out) {
    s.rewind();
    s.beginReadRecord(baseline, tree);
    std::vector<int32_t> values;
    for (size_t i = 0; i < count; ++i) values.push_back(s.readInt(32));
    s.stopRecording();
    if (out) out->reset(s.takeRecord());
    return values;
}

// Gives the first n raw bits without opening a record, so that a test can look at the presence
// bits themselves. The cursor is left after bit n.
std::vector<int> bitsOf(BitStream& s, int n) {
    s.rewind();
    std::vector<int> bits;
    for (int i = 0; i < n; ++i) bits.push_back(int(s.readBits(1)));
    return bits;
}
}  // namespace

TEST_F(FieldRecordTest, UnchangedRecordCostsOneBitOrOneBool) {
    RecordPtr base;
    // `base` owns the record, while the calls below get a bare pointer to it, so it must outlive
    // them.
    writeInts({1, 2, 3}, nullptr, true, &base);
    BitStream tree = writeInts({1, 2, 3}, base.get(), true, nullptr);
    EXPECT_EQ(tree.bitCount(), 1);
    EXPECT_EQ(bitsOf(tree, 1), (std::vector<int>{0}));
    BitStream flat = writeInts({1, 2, 3}, base.get(), false, nullptr);
    // Without the tree a single false bool says that nothing changed, so the cost is the same one
    // bit.
    EXPECT_EQ(flat.bitCount(), 1);
    RecordPtr read;
    EXPECT_EQ(readInts(tree, 3, base.get(), true, &read), (std::vector<int32_t>{1, 2, 3}));
    // None of the three values was sent, yet the record holds them all. That is what lets a
    // received record serve as the next baseline.
    EXPECT_EQ(read->intAt(2), 3) << "the read record is a full copy";
}

TEST_F(FieldRecordTest, RangeTreeLayout) {
    RecordPtr base;
    writeInts({0, 0, 0, 0, 0}, nullptr, true, &base);
    BitStream s = writeInts({0, 0, 0, 5, 0}, base.get(), true, nullptr);
    // Fields 0..4 split into 0..2 and 3..4. The root is 1, 0..2 is 0 and ends there, 3..4 is 1,
    // then leaf 3 is 1 and leaf 4 is 0.
    EXPECT_EQ(bitsOf(s, 5), (std::vector<int>{1, 0, 1, 1, 0}));
    s.rewind();
    // Skips the five tree bits so that the next read starts on the first value.
    s.readBits(5);
    EXPECT_EQ(s.readInt(32), 5) << "field 3's value follows the tree";
    EXPECT_EQ(readInts(s, 5, base.get(), true, nullptr), (std::vector<int32_t>{0, 0, 0, 5, 0}));

    RecordPtr base8;
    writeInts(std::vector<int32_t>(8, 0), nullptr, true, &base8);
    BitStream e = writeInts({1, 0, 0, 0, 0, 0, 0, 1}, base8.get(), true, nullptr);
    // With fields 0 and 7 present the tree has 11 nodes: the root, then 0..3, 0..1, 0, 1, 2..3 on
    // the left and 4..7, 4..5, 6..7, 6, 7 on the right. Each small int costs 17 bits, so the total
    // is 45.
    EXPECT_EQ(e.bitCount(), 11 + 17 + 17);
    EXPECT_EQ(readInts(e, 8, base8.get(), true, nullptr), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 1}));

    // All n fields present: 2n - 1 tree bits.
    BitStream all = writeInts({1, 2, 3, 4, 5}, base.get(), true, nullptr);
    // Five leaves and four inner nodes give 9 tree bits, and five values of 17 bits bring the
    // total to 94.
    EXPECT_EQ(all.bitCount(), 9 + 5 * 17);
}

TEST_F(FieldRecordTest, WithoutBaselineZeroValuesAreNotSent) {
    BitStream s;
    s.setBitPacked(true);
    // With no baseline each field is compared with the zero or empty value of its type.
    s.beginRecordWithStamps(nullptr, true);
    s.writeInt(32, 0);
    s.writeFloat(0.0f);
    s.writeBool(false);
    s.writeString("");
    s.writeIntList({});
    s.writeBitSet({});
    s.writeDouble(0.0);
    s.stopRecording();
    s.record()->write();
    EXPECT_EQ(s.bitCount(), 1) << "one false bool: nothing present";

    s.rewind();
    s.beginReadRecord(nullptr);
    EXPECT_EQ(s.readInt(32), 0);
    EXPECT_EQ(s.readFloat(), 0.0f);
    EXPECT_FALSE(s.readBool());
    EXPECT_EQ(s.readString(), "");
    // The list and the bit set below start out filled, so the checks prove that reading an absent
    // field clears the target and doesn't just leave it alone.
    std::vector<int32_t> list{9};
    s.readIntList(list);
    EXPECT_TRUE(list.empty());
    BitSet bits{true};
    s.readBitSet(bits, true);
    EXPECT_TRUE(bits.empty());
    EXPECT_EQ(s.readDouble(), 0.0);
    EXPECT_FALSE(s.hasFailed());
}

TEST_F(FieldRecordTest, EveryFieldTypeRoundTripsAgainstABaseline) {
    // Logs one field of each type, with contents that depend on v. Both sides must keep this exact
    // order, since fields are matched by position. For v = 2 every field differs from the v = 1
    // baseline. For v = 3 the bool is true again as in the baseline, so that one field is
    // unchanged among changed ones.
    auto writeAll = [](BitStream& s, int v) {
        s.writeInt(32, 1000 * v);
        s.writeUInt(12, uint32_t(v));
        s.writeInt(5, -v);
        s.writeFloat(0.5f * float(v));
        s.writeDouble(1.0 / (v + 1));
        s.writeBool(v % 2 == 1);
        s.writeString(v ? "name" + std::to_string(v) : "");
        s.writeStringList(std::vector<std::string>(size_t(v), "x"));
        s.writeIntList(std::vector<int32_t>(size_t(v), v));
        // The length changes with v as well, 4 bits for v = 1 and 5 for v = 2, so a bit set of
        // another size has to count as a change.
        s.writeBitSet(BitSet(size_t(v) + 3, true));
        s.writeByte(uint8_t(200 + v));
    };
    BitStream b;
    b.setBitPacked(true);
    b.beginRecordWithStamps(nullptr, true);
    writeAll(b, 1);
    b.stopRecording();
    b.record()->write();
    RecordPtr writerBase(b.takeRecord());

    // The reader builds its own baseline from the prototype's bytes.
    BitStream proto;
    proto.setBitPacked(true);
    proto.beginRecordWithStamps(nullptr, true);
    writeAll(proto, 1);
    proto.stopRecording();
    proto.record()->write();
    // The prototype's record is dropped at once. What the reader knows from here on comes from the
    // bytes alone.
    deleteFieldRecord(proto.takeRecord());
    RecordPtr readerBase;
    {
        // Reads from a copy, whose cursor can be rewound and moved while `proto` stays as it is.
        BitStream r(proto);
        r.rewind();
        r.beginReadRecord(nullptr);
        EXPECT_EQ(r.readInt(32), 1000);
        EXPECT_EQ(r.readUInt(12), 1u);
        EXPECT_EQ(r.readInt(5), -1);
        EXPECT_EQ(r.readFloat(), 0.5f);
        EXPECT_EQ(r.readDouble(), 0.5);
        EXPECT_TRUE(r.readBool());
        EXPECT_EQ(r.readString(), "name1");
        // The lists and the bit set aren't checked here but must still be read: each read puts its
        // field into the record that becomes the baseline, and the byte after them would otherwise
        // be read at the wrong position.
        std::vector<std::string> sl;
        r.readStringList(sl);
        std::vector<int32_t> il;
        r.readIntList(il);
        BitSet bs;
        r.readBitSet(bs, true);
        EXPECT_EQ(r.readByte(), 201);
        r.stopRecording();
        // Takes the record out before `r` goes out of scope, because the loop below uses it as the
        // baseline three times.
        readerBase.reset(r.takeRecord());
    }

    for (int v : {1, 2, 3}) {
        BitStream s;
        s.setBitPacked(true);
        s.beginRecordWithStamps(writerBase.get(), true);
        writeAll(s, v);
        s.stopRecording();
        s.record()->write();
        // The same values as in the baseline shrink to one 0 bit, and the reads below must then
        // find all eleven fields in readerBase.
        if (v == 1) {
            EXPECT_EQ(s.bitCount(), 1);
        }
        BitStream r(s);
        r.rewind();
        // The reader uses its own baseline, not the writer's. The two are separate objects that
        // agree only in content.
        r.beginReadRecord(readerBase.get(), true);
        EXPECT_EQ(r.readInt(32), 1000 * v);
        EXPECT_EQ(r.readUInt(12), uint32_t(v));
        EXPECT_EQ(r.readInt(5), -v);
        EXPECT_EQ(r.readFloat(), 0.5f * float(v));
        EXPECT_EQ(r.readDouble(), 1.0 / (v + 1));
        EXPECT_EQ(r.readBool(), v % 2 == 1);
        EXPECT_EQ(r.readString(), "name" + std::to_string(v));
        std::vector<std::string> sl;
        r.readStringList(sl);
        EXPECT_EQ(sl, std::vector<std::string>(size_t(v), "x"));
        std::vector<int32_t> il;
        r.readIntList(il);
        EXPECT_EQ(il, std::vector<int32_t>(size_t(v), v));
        BitSet bs;
        r.readBitSet(bs, true);
        EXPECT_EQ(bs, BitSet(size_t(v) + 3, true));
        EXPECT_EQ(r.readByte(), 200 + v);
        EXPECT_FALSE(r.hasFailed());
        r.stopRecording();
    }
}

TEST_F(FieldRecordTest, TrackedFieldIsResentUntilAcknowledged) {
    RecordPtr base;
    // Stamp 6 is this message's number, and 5 is the last one the peer has acknowledged. Only the
    // first field is tracked.
    writeInts({0, 0}, nullptr, true, &base, 6, 5, {true, false});
    // Message 7 changes the tracked field.
    RecordPtr m7;
    BitStream s7 = writeInts({4, 0}, base.get(), true, &m7, 7, 5, {true, false});
    // The entry remembers the number of the message in which its value last changed, here from 0
    // to 4.
    EXPECT_EQ(m7->entries()[0].stamp, 7);
    EXPECT_TRUE(m7->isPresent(0));
    // Messages 8 and 9 carry no change, but the peer has not acknowledged 7.
    RecordPtr previous = std::move(m7);
    for (int32_t stamp : {8, 9}) {
        RecordPtr next;
        // The value is the same as in `previous`, but acknowledgement 6 is still below the change
        // stamp 7, so the tracked field goes out again.
        writeInts({4, 0}, previous.get(), true, &next, stamp, 6, {true, false});
        EXPECT_TRUE(next->isPresent(0)) << stamp;
        EXPECT_FALSE(next->isPresent(1));
        // The stamp must stay 7 while the field is resent. If it moved on to 8 or 9, an
        // acknowledgement of 7 would not stop the resending.
        EXPECT_EQ(next->entries()[0].stamp, 7);
        // Each message is the baseline of the next, which is how the change stamp travels along.
        // The assignment releases the older record.
        previous = std::move(next);
    }
    RecordPtr acked;
    // Acknowledgement 7 has reached the change stamp 7, so the field counts as known and the whole
    // message is one bit.
    BitStream s10 = writeInts({4, 0}, previous.get(), true, &acked, 10, 7, {true, false});
    EXPECT_FALSE(acked->isPresent(0));
    EXPECT_EQ(s10.bitCount(), 1);
}

namespace {
// An object with an optional sub-record of two fields and a list of items of
// two fields each.
struct Thing {
    bool hasSub = false;
    int32_t subA = 0;
    float subB = 0.0f;
    std::vector<std::pair<int32_t, std::string>> items;
    int32_t tail = 0;
};

// Logs a Thing into the stream's open record. Both nested parts are closed with endNested even if
// they hold nothing, because otherwise `tail` would be logged inside the nested part and not after
// it.
void writeThing(BitStream& s, const Thing& t) {
    FieldRecord* r = s.record();
    r->beginOptionalRecord(t.hasSub, nullptr);
    if (t.hasSub) {
        s.writeInt(32, t.subA);
        s.writeFloat(t.subB);
    }
    r->endNested();
    r->beginRecordList(int32_t(t.items.size()));
    for (auto& [n, name] : t.items) {
        s.writeInt(32, n);
        s.writeString(name);
    }
    r->endNested();
    s.writeInt(32, t.tail);
}

// Mirrors writeThing call for call. Whether the sub-record exists and how many items there are
// come from the record, and they decide which reads follow.
Thing readThing(BitStream& s) {
    Thing t;
    FieldRecord* r = s.record();
    t.hasSub = r->readOptionalRecord(nullptr);
    if (t.hasSub) {
        t.subA = s.readInt(32);
        t.subB = s.readFloat();
    }
    r->endNested();
    int32_t count = r->readRecordList();
    for (int32_t i = 0; i < count; ++i) {
        // The number is read into a local first. As two arguments of one call, the reads could run
        // in either order and swap the fields.
        int32_t n = s.readInt(32);
        t.items.emplace_back(n, s.readString());
    }
    r->endNested();
    t.tail = s.readInt(32);
    return t;
}

// Keeps the two results of a send apart: the bytes for the reader, and the record as the writer's
// baseline for the next send.
struct Wire {
    BitStream stream;
    RecordPtr record;
};

Wire sendThing(const Thing& t, const FieldRecord* baseline) {
    Wire w;
    w.stream.setBitPacked(true);
    w.stream.beginRecordWithStamps(baseline, true);
    writeThing(w.stream, t);
    w.stream.stopRecording();
    w.stream.record()->write();
    // The record is detached only after write has produced the bits.
    w.record.reset(w.stream.takeRecord());
    return w;
}

// Reads from a copy, so the caller's wire stays untouched. If `out` is given it receives the
// reader's record, to be used as the reader's next baseline.
Thing receiveThing(const BitStream& wire, const FieldRecord* baseline, RecordPtr* out) {
    BitStream s(wire);
    s.rewind();
    s.beginReadRecord(baseline, true);
    Thing t = readThing(s);
    s.stopRecording();
    EXPECT_FALSE(s.hasFailed());
    if (out) out->reset(s.takeRecord());
    return t;
}

// Compares two Things as a peer would see them. The sub-record's fields count only if it exists:
// t1 below still holds subA = 3 with hasSub false, while the received copy has 0 there, and the
// two must count as the same.
bool same(const Thing& a, const Thing& b) {
    if (a.hasSub != b.hasSub || a.items != b.items || a.tail != b.tail) return false;
    return !a.hasSub || (a.subA == b.subA && a.subB == b.subB);
}
}  // namespace

TEST_F(FieldRecordTest, NestedRecordsFollowTheirBaselines) {
    Thing t0;
    t0.hasSub = true;
    t0.subA = 3;
    t0.subB = 1.5f;
    t0.items = {{1, "a"}, {2, "b"}, {3, "c"}};
    t0.tail = 9;

    Wire w0 = sendThing(t0, nullptr);
    RecordPtr reader0;
    // Two chains of baselines start here. The writer goes on from the records in w0, w1 and so on,
    // the reader from reader0, reader1 and so on, so an error in a received record shows up in a
    // later step.
    EXPECT_TRUE(same(receiveThing(w0.stream, nullptr, &reader0), t0));

    // Unchanged: one bit.
    Wire same0 = sendThing(t0, w0.record.get());
    // The one bit also covers the sub-record and the list: a nested part equal to its baseline
    // counts as an unchanged field.
    EXPECT_EQ(same0.stream.bitCount(), 1);
    EXPECT_TRUE(same(receiveThing(same0.stream, reader0.get(), nullptr), t0));

    // The sub-record stops existing: exists false and no nested data.
    Thing t1 = t0;
    t1.hasSub = false;
    Wire w1 = sendThing(t1, w0.record.get());
    RecordPtr reader1;
    Thing got1 = receiveThing(w1.stream, reader0.get(), &reader1);
    EXPECT_FALSE(got1.hasSub);
    EXPECT_TRUE(same(got1, t1));

    // It starts existing again, with a new value: against the reader's own
    // baseline where it did not exist.
    Thing t2 = t1;
    t2.hasSub = true;
    t2.subA = 11;
    // The value 1.5 is the one from t0, but the direct baseline w1 has no sub-record, so the
    // reader must get it from this message and not from an older one.
    t2.subB = 1.5f;
    Wire w2 = sendThing(t2, w1.record.get());
    RecordPtr reader2;
    EXPECT_TRUE(same(receiveThing(w2.stream, reader1.get(), &reader2), t2));

    // The list shrinks from 3 to 2 and one item changes.
    Thing t3 = t2;
    // In the second item only the number changes, from 2 to 7, and the string stays "b".
    t3.items = {{1, "a"}, {7, "b"}};
    Wire w3 = sendThing(t3, w2.record.get());
    RecordPtr reader3;
    EXPECT_TRUE(same(receiveThing(w3.stream, reader2.get(), &reader3), t3));

    // Only the tail changes: the nested records come whole from the baseline.
    Thing t4 = t3;
    t4.tail = -1;
    Wire w4 = sendThing(t4, w3.record.get());
    EXPECT_TRUE(same(receiveThing(w4.stream, reader3.get(), nullptr), t4));
}

TEST_F(FieldRecordTest, PoolHandsOutCleanRecordsAndDropsLargeOnes) {
    FieldRecord* small = FieldRecord::acquire();
    BitStream owner;
    owner.setBitPacked(true);
    // The owner, tree coding, stamp, entries and a nested record are all moved away from their
    // initial state, so the checks after the second acquire can tell whether each was reset.
    small->setOwner(&owner);
    small->treeCoding = false;
    small->stamp = 5;
    small->logInt(1, 32, true, false);
    small->beginRecordList(1);
    small->logInt(2, 32, true, false);
    small->endNested();
    // The child's address is noted before recycling, since the parent lets go of its nested
    // records then.
    FieldRecord* child = small->nested()[0];
    FieldRecord::recycle(small);
    EXPECT_EQ(gFieldRecordPool->size(), 2u) << "the record and, after it, its child";

    FieldRecord* again = FieldRecord::acquire();
    // The pool works as a queue: the parent went in first and comes out first, and the child
    // follows.
    EXPECT_EQ(again, small) << "first in, first out";
    EXPECT_EQ(again->entryCount(), 0);
    EXPECT_EQ(again->baseline(), nullptr);
    EXPECT_TRUE(again->treeCoding);
    EXPECT_EQ(again->stamp, -1);
    FieldRecord* second = FieldRecord::acquire();
    EXPECT_EQ(second, child);
    EXPECT_EQ(second->entryCount(), 0);
    EXPECT_TRUE(second->nested().empty());
    deleteFieldRecord(again);
    deleteFieldRecord(second);

    FieldRecord* large = FieldRecord::acquire();
    for (int i = 0; i < 12; ++i) large->logInt(i, 32, true, false);
    // Taken after the acquire, which may itself have removed a record from the pool.
    size_t before = gFieldRecordPool->size();
    FieldRecord::recycle(large);
    EXPECT_EQ(gFieldRecordPool->size(), before) << "12 entries: deleted, not pooled";
}

// A large record written again and again, each time after a smaller one
// from the free list went back, must not leave a new large array in the
// pool each round; and many let go at once are not all kept.
TEST_F(FieldRecordTest, ThePoolKeepsNoGrowingStoreOfLargeArrays) {
    constexpr int kLarge = 2000;
    // Logs `count` ints and returns the same record, so that acquiring and filling fit in one
    // expression.
    auto fill = [](FieldRecord* r, int count) {
        for (int i = 0; i < count; ++i) r->logInt(i, 32, true, false);
        return r;
    };
    auto heap = [] { return MemorySystem::stats(MemoryGeneral).bytes; };
    std::vector<FieldRecord*> held;
    // All 600 are acquired before the first is recycled. Done one at a time, the pool could hand
    // out the same record again and would stay small.
    for (int n = 0; n < 600; ++n) held.push_back(FieldRecord::acquire());
    for (FieldRecord* r : held) FieldRecord::recycle(r);
    held.clear();
    // One round asks for a record with room for 2000 entries and a second one from the free list,
    // then releases the large one first.
    auto round = [&] {
        FieldRecord* large = fill(FieldRecord::acquire(kLarge), kLarge);
        FieldRecord* medium = fill(FieldRecord::acquire(), 12);
        deleteFieldRecord(large);
        deleteFieldRecord(medium);
    };
    // Some rounds run before the measurement, so that one-time growth isn't counted as a leak.
    for (int i = 0; i < 20; ++i) round();
    const int64_t settled = heap();
    for (int i = 0; i < 500; ++i) round();
    // If each round left its array of about 32 KB behind, 500 rounds would add about 16 MB, far
    // above the 2 MB allowed.
    EXPECT_LT(heap() - settled, 2 * 1024 * 1024) << "500 rounds of a 32 KB record";

    // 200 records of 32 KB let go at once: the pool keeps a few megabytes.
    for (int n = 0; n < 200; ++n) held.push_back(fill(FieldRecord::acquire(kLarge), kLarge));
    const int64_t holding = heap();
    for (FieldRecord* r : held) deleteFieldRecord(r);
    // 200 arrays of 32 KB are about 6.4 MB, so keeping all of them on top of the settled state
    // would break this limit.
    EXPECT_LT(heap() - settled, 6 * 1024 * 1024);
    // Looks at the drop itself: at least 1 MB must really go back when the records are released.
    EXPECT_LT(heap(), holding - 1024 * 1024);
}

TEST_F(FieldRecordTest, ForceAllSendsEveryField) {
    RecordPtr base;
    writeInts({1, 2, 3}, nullptr, true, &base);
    BitStream s;
    s.setBitPacked(true);
    s.beginRecordWithStamps(base.get(), false);
    for (int v : {1, 2, 3}) s.writeInt(32, v);
    s.stopRecording();
    // The values equal the baseline, so a normal write would send a single false bool. The
    // argument true marks all fields present regardless of the comparison.
    s.record()->write(true);
    // The record wasn't taken from the stream, so it can still be asked how many fields it marked.
    EXPECT_EQ(s.record()->countPresent(), 3);
    EXPECT_EQ(readInts(s, 3, base.get(), false, nullptr), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(FieldRecordTest, HostileRecordListCountIsRefused) {
    // Presence says "field 0 present", then a record-list count of a billion.
    BitStream s;
    s.setBitPacked(true);
    // Builds the presence part by hand in its bit-set form: a bool saying that something is
    // present, then one bit per field.
    s.writeBool(true);
    s.writeBitSet({true});
    s.writeInt(32, 1000000000);
    s.writeBool(false);
    s.rewind();
    s.beginReadRecord(nullptr);
    // The refused count comes back as 0, so a caller that loops over the items does nothing, and
    // the stream is marked as failed.
    EXPECT_EQ(s.record()->readRecordList(), 0);
    EXPECT_TRUE(s.hasFailed());
    // The nested list was opened even though its count was refused, so it has to be closed before
    // recording stops.
    s.record()->endNested();
    s.stopRecording();
}

TEST_F(FieldRecordTest, MismatchedLayoutsReadZeroesNotGarbage) {
    RecordPtr base;
    writeInts({5, 6}, nullptr, true, &base);
    // The reader asks a float and a string where the baseline holds ints,
    // and more fields than it has.
    BitStream s;
    s.setBitPacked(true);
    // A single false bool means that nothing is present, so all three reads below have to be
    // answered from the baseline.
    s.writeBool(false);
    s.rewind();
    s.beginReadRecord(base.get(), false);
    // Field 0 of the baseline is the int 5. A float read must give zero and not the bits of 5 seen
    // as a float.
    EXPECT_EQ(s.readFloat(), 0.0f);
    EXPECT_EQ(s.readString(), "");
    // The baseline has only fields 0 and 1, so the third read lies past its end and gives zero.
    EXPECT_EQ(s.readInt(32), 0);
    s.stopRecording();
}

TEST_F(FieldRecordTest, FieldsInsideAnAbsentOptionalRecordStayOffTheWire) {
    RecordPtr fallback;
    writeInts({7}, nullptr, true, &fallback);
    // Twice, so that the second message has the first as its baseline.
    RecordPtr previous;
    for (int round = 0; round < 2; ++round) {
        BitStream s;
        s.setBitPacked(true);
        s.beginRecordWithStamps(previous.get(), true);
        s.writeInt(32, 1);
        // The optional record is absent but has a fallback holding 7. The fields logged up to its
        // endNested belong to it.
        s.record()->beginOptionalRecord(false, fallback.get());
        s.writeInt(32, 9);  // logged, never sent
        // This inner record exists, but it lies inside an absent one, so it and its 4 stay off the
        // wire too.
        s.record()->beginOptionalRecord(true, nullptr);
        s.writeInt(32, 4);
        s.record()->endNested();
        s.record()->endNested();
        s.writeInt(32, 5);
        s.stopRecording();
        s.record()->write();
        // The writer's record is taken before reading starts, because the same stream then opens a
        // new record for the reader.
        RecordPtr sent(s.takeRecord());

        s.rewind();
        s.beginReadRecord(previous.get(), true);
        EXPECT_EQ(s.readInt(32), 1);
        EXPECT_FALSE(s.record()->readOptionalRecord(fallback.get()));
        EXPECT_EQ(s.readInt(32), 7) << "inside an absent record the fallback answers";
        // The reader never asks for the inner optional record. That is harmless only because none
        // of it was sent, and the 5 read next proves that the two sides are still in step.
        s.record()->endNested();
        EXPECT_EQ(s.readInt(32), 5) << "round " << round;
        s.stopRecording();
        EXPECT_FALSE(s.hasFailed());
        RecordPtr received(s.takeRecord());
        // Replaced only now, since both the write and the read of this round used the old record
        // as their baseline.
        previous = std::move(sent);
    }
}

TEST_F(FieldRecordTest, RangeTreesOfEverySizeMatchTheirDefinition) {
    // The tree of lo..hi by its definition: 0, or 1 and (unless lo = hi) the
    // trees of both halves.
    std::function<void(const std::vector<bool>&, int, int, std::vector<int>&)> tree =
        [&tree](const std::vector<bool>& present, int lo, int hi, std::vector<int>& out) {
            // A node is 1 if at least one field in its range is present.
            bool any = false;
            for (int i = lo; i <= hi; ++i) any = any || present[size_t(i)];
            out.push_back(any ? 1 : 0);
            // A 0 covers its whole range, and a leaf has no halves, so both end the branch here.
            if (!any || lo == hi) return;
            // With an odd count the left half takes the extra field: 0..4 splits into 0..2 and
            // 3..4. The reader and writer must round the same way or the bits shift.
            const int mid = lo + (hi - lo) / 2;
            tree(present, lo, mid, out);
            tree(present, mid + 1, hi, out);
        };
    // Every size up to 100 (the writer copies small subtrees from tables),
    // with none, sparse, all and pseudo-random fields present.
    uint32_t seed = 12345;
    for (int n = 1; n <= 100; ++n) {
        // Pattern 0 has no field present, 1 has every fifth from field 2, 2 has every tenth from
        // field 4 and 3 has all. Patterns 4 and 5 are pseudo-random, with about one field in two
        // and one in seven.
        for (int pattern = 0; pattern < 6; ++pattern) {
            std::vector<int32_t> before(size_t(n), 0), after(size_t(n), 0);
            std::vector<bool> present(size_t(n), false);
            for (int i = 0; i < n; ++i) {
                // A fixed seed and unsigned arithmetic, which wraps by definition, give the same
                // fields in every run, so a failure can be repeated.
                seed = seed * 1103515245u + 12345u;
                // The shift drops the low bits of the generator, which have short cycles. Its
                // lowest bit just alternates, so with % 2 on the raw value every second field
                // would be present.
                if (pattern >= 4)
                    present[size_t(i)] = (seed >> 16) % (pattern == 4 ? 2u : 7u) == 0;
                else
                    present[size_t(i)] = pattern == 3 || (pattern > 0 && (i * 7 + pattern) % (5 * pattern) == 0);
                // The value i + 1 is never 0, so a field differs from the zero baseline exactly
                // when it is marked present.
                if (present[size_t(i)]) after[size_t(i)] = i + 1;
            }
            RecordPtr base;
            writeInts(before, nullptr, true, &base);
            BitStream s = writeInts(after, base.get(), true, nullptr);
            std::vector<int> want;
            tree(present, 0, n - 1, want);
            // Only as many bits are compared as the definition yields. The values follow them and
            // are checked by the read below.
            EXPECT_EQ(bitsOf(s, int(want.size())), want) << n << " fields, pattern " << pattern;
            EXPECT_EQ(readInts(s, size_t(n), base.get(), true, nullptr), after) << n << " fields, pattern " << pattern;
        }
    }
}

TEST_F(FieldRecordTest, PresentFieldsTakeTheStreamsOwnBitPackedForms) {
    // Every plain form at the edges of its short and long encodings, and a
    // string among them; the stream starts mid-byte. The record's bits must
    // be the presence bits followed by exactly what the plain writes give.
    struct Field {
        enum Kind { Int, UInt, Float, Double, Bool, String } kind;
        // `bits` is used for Int and UInt, `i` for Int, UInt and Bool, `d` for Float and Double. A
        // String ignores them all and writes a fixed text.
        int32_t bits = 32;
        // 64 bits wide so that 4000000000, which doesn't fit an int32_t, can be listed beside
        // negative values.
        int64_t i = 0;
        double d = 0.0;
    };
    // The pairs sit on both sides of the 16-bit limits: 32767 and 32768, -32768 and -32769, and
    // for unsigned 65535 and 65536. The bools and the string put the fields after them at other
    // bit positions.
    const std::vector<Field> fields = {
        {Field::Int, 32, 32767},       {Field::Int, 32, -32768},     {Field::Int, 32, 32768},
        {Field::Int, 32, -32769},      {Field::Int, 7, -5},          {Field::Int, 1, 1},
        {Field::UInt, 32, 65535},      {Field::UInt, 32, 65536},     {Field::UInt, 32, 4000000000},
        {Field::UInt, 12, 4095},       {Field::Float, 0, 0, 3.0},    {Field::Float, 0, 0, -32768.0},
        {Field::Float, 0, 0, 32768.0}, {Field::Float, 0, 0, 1.5},    {Field::Float, 0, 0, NAN},
        {Field::String, 0, 0, 0.0},    {Field::Double, 0, 0, -2.25}, {Field::Bool, 0, 1},
        {Field::Int, 20, 1 << 19},     {Field::Double, 0, 0, 1e300}, {Field::Bool, 0, 1},
    };
    // Writes one field through the ordinary calls. The same function serves the recorded stream
    // and the plain one, so they can differ only in what the record adds.
    auto put = [](BitStream& s, const Field& f) {
        switch (f.kind) {
            case Field::Int:
                s.writeInt(f.bits, int32_t(f.i));
                break;
            case Field::UInt:
                s.writeUInt(f.bits, uint32_t(f.i));
                break;
            case Field::Float:
                s.writeFloat(float(f.d));
                break;
            case Field::Double:
                s.writeDouble(f.d);
                break;
            case Field::Bool:
                s.writeBool(f.i != 0);
                break;
            case Field::String:
                s.writeString("mid");
                break;
        }
    };
    for (bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "tree-coded" : "bit set");
        // Against a baseline of other values every field is present.
        BitStream b;
        b.setBitPacked(true);
        b.beginRecordWithStamps(nullptr, tree);
        // One int per field, whatever its later type, so that the baseline has as many fields as
        // the record under test.
        for (size_t k = 0; k < fields.size(); ++k) b.writeInt(32, 0);
        b.stopRecording();
        b.record()->write();
        RecordPtr base(b.takeRecord());

        BitStream s;
        s.setBitPacked(true);
        // Both streams get this same start, so the record has to begin in the middle of a byte.
        s.writeBits(5, 3);
        s.beginRecordWithStamps(base.get(), tree);
        for (const Field& f : fields) put(s, f);
        s.stopRecording();
        s.record()->write();

        BitStream plain;
        plain.setBitPacked(true);
        plain.writeBits(5, 3);
        // With 21 fields the full tree has 2 * 21 - 1 = 41 nodes.
        const int32_t n = int32_t(fields.size());
        if (tree) {
            // Every field present: each range node is a 1.
            for (int32_t k = 0; k < 2 * n - 1; ++k) plain.writeBool(true);
        } else {
            // In the bit-set form a bool says that something is present, and then comes one bit
            // per field.
            plain.writeBool(true);
            plain.writeBitSet(BitSet(size_t(n), true));
        }
        for (const Field& f : fields) put(plain, f);
        // Comparing bytes and not values makes the NaN case work, as NaN is not equal to itself.
        // The bit count is checked too, because a few missing bits could hide in the unused end of
        // the last byte.
        EXPECT_EQ(s.bytes(), plain.bytes());
        EXPECT_EQ(s.bitCount(), plain.bitCount());
    }
}
