#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldSection.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
class AreaFlagListTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<WorldgenEnvironment>(contentBase());
        buildSampleWorld(*gWorld);
    }
    void TearDown() override { env_.reset(); }

    static std::vector<bool> flagsOf(const AreaFlagList& list) {
        std::vector<bool> flags;
        for (const auto& entry : list.entries) flags.push_back(entry->flag);
        return flags;
    }
    static void setPattern(AreaFlagList& list) {
        for (int32_t i = 0; i < list.count(); ++i) list.entries[size_t(i)]->flag = (i % 3) == 1;
    }

    std::unique_ptr<WorldgenEnvironment> env_;
};

// The flags written in delta mode: a record list, closed after the flags.
BitStream deltaFlags(AreaFlagList& list) {
    BitStream s;
    s.setBitPacked(true);
    s.beginRecordWithStamps(nullptr, true);
    list.writeFlags(s);
    s.stopRecording();
    s.record()->write();
    return s;
}

bool readDeltaFlags(BitStream& s, AreaFlagList& list) {
    s.rewind();
    s.beginReadRecord(nullptr);
    const bool ok = list.readFlags(s);
    s.stopRecording();
    deleteFieldRecord(s.takeRecord());
    return ok;
}
}  // namespace

// Level mode: one entry per gate level, for the world's difficulty.
// Sequence mode: each section's chain of gate levels, four entries per
// level numbered in order, every one in an area of the section it walks.
TEST_F(AreaFlagListTest, BothModesRebuildFromTheSampleWorld) {
    World& w = *gWorld;
    AreaFlagList levels;
    levels.rebuild();
    std::vector<int32_t> gates;
    for (int32_t i = 0; i < w.levelCount; ++i)
        if (w.getLevel(i)->hasSpawnGate) gates.push_back(i);
    ASSERT_FALSE(gates.empty());
    ASSERT_EQ(levels.count(), int32_t(gates.size()));
    EXPECT_TRUE(levels.built);
    for (size_t i = 0; i < gates.size(); ++i) {
        EXPECT_EQ(levels.entries[i]->levelIndex, gates[i]);
        EXPECT_EQ(levels.entries[i]->sequence, -1);
        EXPECT_EQ(levels.entries[i]->variant, w.difficulty);
        EXPECT_FALSE(levels.entries[i]->flag);
    }

    AreaFlagList chain(true);
    chain.rebuild();
    ASSERT_TRUE(chain.built);
    ASSERT_GT(chain.count(), 0);
    ASSERT_EQ(chain.count() % 4, 0);
    std::set<int32_t> seen;
    const WorldSection* section = nullptr;
    size_t sectionIndex = 0;
    for (int32_t i = 0; i < chain.count(); ++i) {
        const AreaFlagEntry& entry = *chain.entries[size_t(i)];
        EXPECT_EQ(entry.sequence, i);
        EXPECT_EQ(entry.variant, i % 4);
        EXPECT_EQ(entry.levelIndex, chain.entries[size_t(i - i % 4)]->levelIndex);
        const Level* level = w.getLevel(entry.levelIndex);
        ASSERT_NE(level, nullptr);
        EXPECT_TRUE(level->hasSpawnGate);
        EXPECT_EQ(level->area->findSpawnGateLevel(), level);
        if (i % 4 == 0) {
            // Each gate level once; the sections in order.
            EXPECT_TRUE(seen.insert(entry.levelIndex).second);
            if (level->area->section != section) {
                while (sectionIndex < w.sections.size() && w.sections[sectionIndex].get() != level->area->section)
                    ++sectionIndex;
                ASSERT_LT(sectionIndex, w.sections.size()) << "sections out of order at " << i;
                section = level->area->section;
            }
        }
    }
    // The first section's chain starts at its start area.
    const WorldSection& first = *w.sections.front();
    const AreaDefinition* start = first.startArea ? first.startArea.get() : first.areas.front().get();
    if (start->findSpawnGateLevel()) {
        EXPECT_EQ(chain.entries.front()->levelIndex, start->findSpawnGateLevel()->index);
    }

    // A world without gate levels leaves either list empty and unbuilt.
    for (int32_t i = 0; i < w.levelCount; ++i) w.getLevel(i)->hasSpawnGate = false;
    for (bool mode : {false, true}) {
        AreaFlagList none(mode);
        none.rebuild();
        EXPECT_EQ(none.count(), 0);
        EXPECT_FALSE(none.built);
    }
}

TEST_F(AreaFlagListTest, SettingFindingAndCopying) {
    AreaFlagList levels;
    levels.rebuild();
    const int32_t before = levels.count();
    levels.setByLevel(999, 2, true);
    ASSERT_EQ(levels.count(), before + 1);
    levels.setByLevel(999, 2, false);
    ASSERT_EQ(levels.count(), before + 1);
    EXPECT_FALSE(levels.findByLevel(999, 2)->flag);
    EXPECT_EQ(levels.findByLevel(999, 1), nullptr);
    EXPECT_EQ(levels.findByLevel(999, 2)->sequence, -1);

    AreaFlagList chain(true);
    chain.setBySequence(5, 1, true);  // unbuilt: appended
    ASSERT_EQ(chain.count(), 1);
    EXPECT_EQ(chain.entries[0]->levelIndex, -1);
    EXPECT_TRUE(chain.findBySequence(5, 1)->flag);
    EXPECT_FALSE(chain.built);

    // Sequence lists match by sequence, anything else by level.
    AreaFlagList source(true), target(true), byLevel;
    source.rebuild();
    setPattern(source);
    target.copyFlagsFrom(source);
    EXPECT_TRUE(target.built);
    EXPECT_EQ(flagsOf(target), flagsOf(source));
    byLevel.copyFlagsFrom(source);
    int32_t matched = 0;
    for (const auto& entry : byLevel.entries) {
        const AreaFlagEntry* match = source.findByLevel(entry->levelIndex, entry->variant);
        EXPECT_EQ(entry->flag, match && match->flag);
        matched += match != nullptr;
    }
    EXPECT_GT(matched, 0);
}

// The full record round-trips in both stream forms; a version 13 record has
// no difficulties; a sequence list takes the flags by position.
TEST_F(AreaFlagListTest, FullRecordRoundTrips) {
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        AreaFlagList written;
        written.rebuild();
        written.setByLevel(-1, 3, true);
        setPattern(written);
        BitStream s;
        s.setBitPacked(packed);
        written.write(s);
        s.rewind();
        AreaFlagList read;
        ASSERT_TRUE(read.read(s, SaveVersion::kWithAreaFlagVariant));
        ASSERT_EQ(read.count(), written.count());
        for (int32_t i = 0; i < read.count(); ++i) {
            EXPECT_EQ(read.entries[size_t(i)]->levelIndex, written.entries[size_t(i)]->levelIndex);
            EXPECT_EQ(read.entries[size_t(i)]->variant, written.entries[size_t(i)]->variant);
            EXPECT_EQ(read.entries[size_t(i)]->flag, written.entries[size_t(i)]->flag);
        }
    }

    // Version 13: level, flag; every entry difficulty 0.
    BitStream old;
    old.writeInt(32, 2);
    old.writeInt(32, 40);
    old.writeBool(true);
    old.writeInt(32, 41);
    old.writeBool(false);
    old.rewind();
    AreaFlagList levels;
    ASSERT_TRUE(levels.read(old, 13));
    ASSERT_NE(levels.findByLevel(40, 0), nullptr);
    EXPECT_TRUE(levels.findByLevel(40, 0)->flag);
    EXPECT_NE(levels.findByLevel(41, 0), nullptr);

    // By position: the stored level indexes are not used; entries past the
    // rebuilt list are appended without a level.
    AreaFlagList chain(true);
    chain.rebuild();
    const int32_t built = chain.count();
    BitStream record;
    record.writeInt(32, built + 2);
    for (int32_t i = 0; i < built + 2; ++i) {
        record.writeInt(32, 7777);
        record.writeInt(32, i % 4);
        record.writeBool(i % 2 == 0);
    }
    record.rewind();
    ASSERT_TRUE(chain.read(record, SaveVersion::kWithAreaFlagVariant));
    ASSERT_EQ(chain.count(), built + 2);
    for (int32_t i = 0; i < chain.count(); ++i) {
        const AreaFlagEntry& entry = *chain.entries[size_t(i)];
        EXPECT_EQ(entry.flag, i % 2 == 0);
        EXPECT_EQ(entry.sequence, i);
        EXPECT_EQ(entry.levelIndex, i < built ? chain.entries[size_t(i - i % 4)]->levelIndex : -1);
    }
}

// Flags only: plain and delta; in delta mode extra flags are read and
// dropped, in plain mode exactly the list's count is read.
TEST_F(AreaFlagListTest, FlagsRoundTrip) {
    AreaFlagList written(true);
    written.rebuild();
    setPattern(written);
    {
        BitStream s;
        written.writeFlags(s);
        s.writeInt(32, 12345);  // what follows is left for the next reader
        s.rewind();
        AreaFlagList read(true);
        ASSERT_TRUE(read.readFlags(s));
        EXPECT_EQ(flagsOf(read), flagsOf(written));
        EXPECT_EQ(s.readInt(32), 12345);
    }
    {
        BitStream s = deltaFlags(written);
        AreaFlagList read(true);
        ASSERT_TRUE(readDeltaFlags(s, read));
        EXPECT_EQ(flagsOf(read), flagsOf(written));
    }
    {
        // A fresh player's flags, all clear, sent with no baseline: nothing
        // of the list differs from the defaults.
        AreaFlagList clear(true), read(true);
        clear.rebuild();
        read.rebuild();
        read.entries[1]->flag = true;
        BitStream s = deltaFlags(clear);
        ASSERT_TRUE(readDeltaFlags(s, read));
        EXPECT_EQ(flagsOf(read), flagsOf(clear));
    }
    {
        // More flags than the reader's list has.
        written.setBySequence(written.count(), 0, true);
        written.setBySequence(written.count(), 0, false);
        BitStream s = deltaFlags(written);
        AreaFlagList read(true);
        ASSERT_TRUE(readDeltaFlags(s, read));
        std::vector<bool> expected = flagsOf(written);
        expected.resize(expected.size() - 2);
        EXPECT_EQ(flagsOf(read), expected);
    }
}

// A short or hostile stream fails closed: the list stays as it was built.
TEST_F(AreaFlagListTest, DamagedRecordsFailClosed) {
    AreaFlagList written;
    written.rebuild();
    setPattern(written);
    BitStream full;
    written.write(full);

    struct Case {
        const char* name;
        BitStream stream;
        bool flagsOnly;
    };
    std::vector<Case> cases;
    {
        BitStream cut;
        cut.appendBytes(full.data(), size_t(full.size() - 2));
        cases.push_back({"truncated record", std::move(cut), false});
    }
    for (int32_t count : {-1, 0x7fffffff, 400000}) {
        BitStream hostile;
        hostile.writeInt(32, count);
        hostile.writeInt(32, 1);
        hostile.writeInt(32, 0);
        hostile.writeBool(true);
        cases.push_back({"hostile count", std::move(hostile), false});
    }
    {
        BitStream shortFlags;
        shortFlags.writeBool(true);
        cases.push_back({"too few flags", std::move(shortFlags), true});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaFlagList list;
        list.rebuild();
        const int32_t count = list.count();
        c.stream.rewind();
        EXPECT_FALSE(c.flagsOnly ? list.readFlags(c.stream) : list.read(c.stream, SaveVersion::kWithAreaFlagVariant));
        EXPECT_TRUE(c.stream.hasFailed());
        EXPECT_EQ(list.count(), count);
        for (const auto& entry : list.entries) EXPECT_FALSE(entry->flag);
    }

    // A delta list whose count runs past the stream.
    BitStream s = deltaFlags(written);
    BitStream cut;
    cut.setBitPacked(true);
    cut.appendBytes(s.data(), size_t(s.size() / 2));
    AreaFlagList list;
    EXPECT_FALSE(readDeltaFlags(cut, list));
    for (const auto& entry : list.entries) EXPECT_FALSE(entry->flag);
}
