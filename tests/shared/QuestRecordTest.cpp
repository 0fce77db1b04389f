/*
 * Checks how quest records are read and written in the save form and the network form. handWritten
 * lays out a record field by field for a chosen version and target count, and readBack feeds it to
 * a quest and tells whether the stream failed. The cases compare questState before and after, so
 * that a refused record is seen to change nothing and an accepted one to arrive whole. The field
 * order in handWritten has to match what QuestBase::read expects, since a single field too many or
 * too few shifts all that follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/QuestDefinition.h"
#include "shared/QuestTestSupport.h"

namespace {
// Written right after a record and read back after it: any other number there means that the
// reader took too many or too few fields.
constexpr int32_t kMarker = 777;

// The environment comes first because quests need the game data, and the grid comes before the
// object that holds its address.
class QuestRecords : public ::testing::Test {
protected:
    SystemsEnvironment env{questFixtureSetup()};
    QuestGame game;
    FakeWorldGrid grid;
    ScopedWorldGrid scopedGrid{&grid};
};

std::string nameOf(const DatabaseEntry* entry) { return entry ? entry->name : std::string(); }

// A record written field by field as a program of the given save version
// wrote it (any version for the network form), with the target count given.
BitStream handWritten(const QuestBase& q, bool saveForm, int32_t version, int32_t count) {
    BitStream s;
    // Says whether a field is in the record. The network form has them all; a save has a field
    // from its first version on, so version 68 holds the first gender but not the second NPC,
    // which begins at 71.
    const auto from = [&](int32_t first) { return !saveForm || version >= first; };
    // Saves refer to game data by name, which still fits when entries change their place; the
    // network form sends the index, which needs the same data on both sides.
    const auto monsterRef = [&](const MonsterTypeDefinition* type) {
        if (saveForm)
            s.writeString(type ? type->entry->name : std::string());
        else
            s.writeInt(32, gGameData->monsterTypes.indexOf(type));
    };
    const auto entryRef = [&](const DatabaseEntry* entry) {
        if (saveForm)
            s.writeString(nameOf(entry));
        else
            s.writeInt(32, entry ? entry->index : -1);
    };
    s.writeInt(32, q.level);
    s.writeUInt(32, q.seed);
    s.writeInt(32, q.progress);
    const DatabaseEntry* definition = q.definition->getEntry();
    // Definitions follow a gate of their own: saves before 58 hold the index here, unlike the
    // other references of the save form.
    if (saveForm && version >= 58)
        s.writeString(definition->name);
    else
        s.writeInt(32, definition->index);
    q.startClock.write(s);
    s.writeInt(32, q.questId);
    s.writeBool(q.failed);
    if (from(81)) s.writeInt(32, q.failReason);
    if (from(79)) s.writeBool(q.obsolete);
    if (from(57)) s.writeUInt(32, q.npcNameSeed[0]);
    if (from(68)) s.writeBool(q.npcMale[0]);
    if (from(71)) {
        s.writeUInt(32, q.npcNameSeed[1]);
        s.writeBool(q.npcMale[1]);
    }
    // A save states first whether there is a monster type and leaves the name out if not. The
    // network form has no such flag and sends the reference in either case.
    if (saveForm) s.writeBool(q.monsterType != nullptr);
    if (!saveForm || q.monsterType) monsterRef(q.monsterType);
    if (from(67)) entryRef(q.questItem);
    if (from(69)) entryRef(q.rewardItem);
    // The count is written as given while the loop stops at the targets that exist, so a record
    // can claim more targets than it carries.
    s.writeInt(32, count);
    for (int32_t i = 0; i < count && size_t(i) < q.targets.size(); ++i) {
        monsterRef(q.targets[size_t(i)].monsterType);
        s.writeInt(32, q.targets[size_t(i)].done);
    }
    if (!saveForm) s.writeBool(q.betweenWaves);
    s.writeInt(32, kMarker);
    return s;
}

// Takes the stream by value, so the caller can read the same record a second time. The marker is
// read only from a stream that has not failed, as a failed one has no reliable position.
bool readBack(BitStream s, QuestBase& into, bool saveForm, int32_t version, bool& failed) {
    s.rewind();
    const bool changed = into.read(s, true, saveForm, version);
    failed = s.hasFailed();
    if (!failed) {
        EXPECT_EQ(s.readInt(32), kMarker);
    }
    return changed;
}
}  // namespace

// Each save version reads exactly the fields of its gate column.
TEST_F(QuestRecords, SaveVersionsFollowTheGates) {
    TestQuest source(&game);
    buildQuest(source, "TQCount5", 3, 31u, GameClock{4, 5, 6, 7.5f});
    source.questId = 9;
    source.progress = 2;
    // These differ from the seeds 1 and 2 given to the reading quest, so each value found later
    // tells where it came from.
    source.npcNameSeed = {111u, 222u};
    source.npcMale = {true, true};
    source.fail(true, false);
    source.failReason = 3;
    ASSERT_NE(source.questItem, nullptr);
    ASSERT_NE(source.rewardItem, nullptr);
    struct Case {
        int32_t version;
        bool firstSeed, firstGender, secondNpc, questItem, rewardItem, obsolete, failReason;
    };
    // The versions sit at or just below the gates: 57 brings the first seed, 67 the quest item, 68
    // the first gender, and 78 lies below 79 and 81, where the obsolete flag and the fail reason
    // begin. Version 67 has the quest item but not the gender written earlier in the record, so
    // gates do not rise in field order.
    const Case cases[] = {
        {56, false, false, false, false, false, false, false}, {57, true, false, false, false, false, false, false},
        {58, true, false, false, false, false, false, false},  {67, true, false, false, true, false, false, false},
        {68, true, true, false, true, false, false, false},    {78, true, true, true, true, true, false, false},
        {81, true, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TestQuest quest(&game);
        // A field that the version lacks must leave these values alone.
        quest.npcNameSeed = {1u, 2u};
        // Starts as true, so the assertion below holds only if readBack stored a result.
        bool failed = true;
        EXPECT_TRUE(readBack(handWritten(source, true, c.version, int32_t(source.targets.size())), quest, true,
                             c.version, failed));
        ASSERT_FALSE(failed);
        EXPECT_EQ(quest.definition, source.definition);  // by index before 58, by name from 58
        EXPECT_EQ(quest.level, 3);
        EXPECT_EQ(quest.progress, 2);
        EXPECT_EQ(quest.questId, 9);
        EXPECT_EQ(quest.startClock.days, 4);
        EXPECT_TRUE(quest.failed);
        EXPECT_EQ(quest.monsterType, source.monsterType);
        EXPECT_EQ(quest.npcNameSeed[0], c.firstSeed ? 111u : 1u);
        EXPECT_EQ(quest.npcMale[0], c.firstGender);
        EXPECT_EQ(quest.npcNameSeed[1], c.secondNpc ? 222u : 2u);
        EXPECT_EQ(quest.npcMale[1], c.secondNpc);
        EXPECT_EQ(quest.questItem, c.questItem ? source.questItem : nullptr);
        EXPECT_EQ(quest.rewardItem, c.rewardItem ? source.rewardItem : nullptr);
        EXPECT_EQ(quest.obsolete, c.obsolete);
        EXPECT_EQ(quest.failReason, c.failReason ? 3 : 0);
        EXPECT_EQ(quest.goal, 5);  // rolled again
    }
}

// The program's own writer and reader agree in every form; a record equal
// to the quest changes nothing and answers false.
TEST_F(QuestRecords, RoundTripsAndEqualRecords) {
    for (const char* name : {"TQGroup", "TQKidnapping", "TQCount5", "TQRecruit"}) {
        SCOPED_TRACE(name);
        TestQuest source(&game);
        buildQuest(source, name, 3, 77u, GameClock{1, 2, 3, 4.0f});
        source.progress = 1;
        source.betweenWaves = true;
        for (bool saveForm : {true, false}) {
            for (bool bitPacked : {true, false}) {
                BitStream s;
                s.setBitPacked(bitPacked);
                source.write(s, saveForm);
                s.writeInt(32, kMarker);
                TestQuest copy(&game);
                bool failed = true;
                EXPECT_TRUE(readBack(s, copy, saveForm, kSaveFileVersion, failed));
                EXPECT_FALSE(failed);
                EXPECT_EQ(questState(copy), questState(source));
                // The wave state was set on the source, so it arrives with the network form and
                // stays false with the save form.
                EXPECT_EQ(copy.betweenWaves, !saveForm);
                const std::string before = questState(copy);
                const int32_t calls = copy.setUpCalls;
                // The same record is read again into the quest that now equals it. The set-up
                // count must stand still, which shows that no new roll was started behind an
                // unchanged state.
                EXPECT_FALSE(readBack(s, copy, saveForm, kSaveFileVersion, failed));
                EXPECT_EQ(questState(copy), before);
                EXPECT_EQ(copy.setUpCalls, calls);
            }
        }
        // The save form never carries the wave state.
        BitStream withWaves, withoutWaves;
        source.write(withWaves, true);
        source.betweenWaves = false;
        source.write(withoutWaves, true);
        EXPECT_EQ(withWaves.bytes(), withoutWaves.bytes());
    }
}

// Three targets read into a quest without them replace its list and roll
// the quest again.
TEST_F(QuestRecords, NewTargetsRollAgain) {
    TestQuest source(&game);
    buildQuest(source, "TQGroup", 3, 5u);
    source.targets.resize(3);
    // A record carries just the type and the done count of a target. The source leaves the needed
    // count and the rarity at 0, so the 1 and the Unique found after reading must have been worked
    // out by the reader.
    source.targets[2] = QuestTarget{1, 0, gGameData->findMonsterType("MonsterMarrow"), 0};
    for (bool empty : {true, false}) {
        TestQuest quest(&game);
        if (!empty) {
            // Clock, level, seed and definition equal those of the record, so the target list is
            // what is left to cause the new roll.
            quest.assignDefinition(source.startClock, 3, 5u, questEntry("TQGroup"), 0);
            quest.rollParameters(false);
            // Rolling the parameters does not fill the list; without this the second pass could
            // start with targets and prove nothing about adding them.
            ASSERT_TRUE(quest.targets.empty());
        }
        bool failed = true;
        // The version 0 has no effect here, because the network form has no version gates.
        EXPECT_TRUE(readBack(handWritten(source, false, 0, 3), quest, false, 0, failed));
        ASSERT_EQ(quest.targets.size(), 3u);
        EXPECT_EQ(quest.targets[2].done, 1);
        EXPECT_EQ(quest.targets[2].rarity, int32_t(MonsterRarity::Unique));
        for (const QuestTarget& target : quest.targets) EXPECT_EQ(target.needed, 1);
        EXPECT_GT(quest.xpReward, 0);
        // Neither variant ran set-up before the read, so the single call comes from the read
        // itself.
        EXPECT_EQ(quest.setUpCalls, 1);
    }
}

// A target count below 0, above 64 or beyond what the stream holds fails
// the stream and leaves the quest as it was.
TEST_F(QuestRecords, HostileTargetCountsFailTheStream) {
    TestQuest source(&game);
    buildQuest(source, "TQGroup", 3, 5u);
    for (bool saveForm : {true, false}) {
        // The first four break the limits of 0 and 64. A count of 40 is within them, but the
        // record holds two targets, so the stream runs out while the rest are read.
        for (int32_t count : {-1, INT32_MIN, 65, 1000000, 40}) {
            SCOPED_TRACE(count);
            TestQuest quest(&game);
            // The quest holds another definition, level and seed than the record, so a single
            // field taken from a refused record would change its state.
            buildQuest(quest, "TQKidnapping", 2, 8u);
            const std::string before = questState(quest);
            bool failed = false;
            EXPECT_FALSE(readBack(handWritten(source, saveForm, kSaveFileVersion, count), quest, saveForm,
                                  kSaveFileVersion, failed));
            EXPECT_TRUE(failed);
            EXPECT_EQ(questState(quest), before);
        }
    }
    // Too many targets is said, not only refused.
    EXPECT_NE(env.log().find("A quest record lists 65 targets, more than the 64 a quest can have: it is refused"),
              std::string::npos);
    // A record cut short changes nothing either.
    BitStream whole;
    source.write(whole, false);
    // Three bytes end inside the first 32-bit field, half of the record ends somewhere in the
    // middle, and one byte less than the whole cuts the very end. Fields already read must not
    // reach the quest before the record is known to be complete.
    for (size_t keep : {size_t(3), whole.bytes().size() / 2, whole.bytes().size() - 1}) {
        BitStream cut;
        cut.appendBytes(whole.bytes().data(), keep);
        TestQuest quest(&game);
        buildQuest(quest, "TQKidnapping", 2, 8u);
        const std::string before = questState(quest);
        EXPECT_FALSE(quest.read(cut, true, false, kSaveFileVersion));
        EXPECT_EQ(questState(quest), before);
    }
}

// Counts below 0 or beyond any goal and clocks that are not normalised points
// of game time are refused and leave the quest as it was; the bounds read.
TEST_F(QuestRecords, DamagedCountsAndClocksFailTheStream) {
    constexpr int32_t kMax = 1000000;  // the most a record may count
    // Each row alters one field of a good quest and says whether its record must be refused.
    // Counts may go from 0 to the bound, hours to 23 and minutes to 59, while days have no upper
    // limit short of INT32_MAX.
    struct Case {
        const char* what;
        std::function<void(QuestBase&)> damage;
        bool refused;
    } cases[] = {
        {"progress -1", [](QuestBase& q) { q.progress = -1; }, true},
        {"progress INT32_MIN", [](QuestBase& q) { q.progress = INT32_MIN; }, true},
        {"progress past the bound", [](QuestBase& q) { q.progress = kMax + 1; }, true},
        {"progress INT32_MAX", [](QuestBase& q) { q.progress = INT32_MAX; }, true},
        {"progress at the bound", [](QuestBase& q) { q.progress = kMax; }, false},
        {"done -1", [](QuestBase& q) { q.targets[1].done = -1; }, true},
        {"done INT32_MAX", [](QuestBase& q) { q.targets[0].done = INT32_MAX; }, true},
        {"done at the bound", [](QuestBase& q) { q.targets[2].done = kMax; }, false},
        {"days -1", [](QuestBase& q) { q.startClock.days = -1; }, true},
        {"days INT32_MIN", [](QuestBase& q) { q.startClock.days = INT32_MIN; }, true},
        {"days INT32_MAX", [](QuestBase& q) { q.startClock.days = INT32_MAX; }, false},
        {"hours -1", [](QuestBase& q) { q.startClock.hours = -1; }, true},
        {"hours 24", [](QuestBase& q) { q.startClock.hours = 24; }, true},
        {"hours 23", [](QuestBase& q) { q.startClock.hours = 23; }, false},
        {"minutes -1", [](QuestBase& q) { q.startClock.minutes = -1; }, true},
        {"minutes 60", [](QuestBase& q) { q.startClock.minutes = 60; }, true},
        {"minutes INT32_MAX", [](QuestBase& q) { q.startClock.minutes = INT32_MAX; }, true},
        {"minutes 59", [](QuestBase& q) { q.startClock.minutes = 59; }, false},
        {"seconds NaN", [](QuestBase& q) { q.startClock.seconds = std::nanf(""); }, true},
    };
    for (const Case& c : cases) {
        for (bool saveForm : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (saveForm ? ", save" : ", message"));
            TestQuest source(&game);
            buildQuest(source, "TQGroup", 3, 5u);
            // TQGroup rolls two targets; the third gives the rows that write to index 2 something
            // to change.
            source.targets.resize(3);
            // The source is altered after its build and written out as it stands, so the value
            // reaches the reader unfiltered.
            c.damage(source);
            TestQuest quest(&game);
            buildQuest(quest, "TQKidnapping", 2, 8u);
            const std::string before = questState(quest);
            bool failed = false;
            // The answer is left unused, since the failed flag is what separates refused rows from
            // accepted ones.
            readBack(handWritten(source, saveForm, kSaveFileVersion, 3), quest, saveForm, kSaveFileVersion, failed);
            EXPECT_EQ(failed, c.refused);
            if (c.refused) {
                EXPECT_EQ(questState(quest), before);
            } else {
                // An accepted extreme must arrive unchanged and not be cut down to a smaller
                // value.
                EXPECT_EQ(quest.progress, source.progress);
                EXPECT_EQ(quest.startClock.days, source.startClock.days);
                EXPECT_EQ(quest.targets[2].done, source.targets[2].done);
                // The texts work on the extremes that read.
                std::string text;
                quest.buildProgressText(text, true);
            }
        }
    }
}

// In a delta-coded message only what differs from the baseline travels; the
// targets are a nested list.
TEST_F(QuestRecords, DeltaCodedAgainstTheEmptyQuest) {
    FieldRecordPtr baseline = emptyQuestBaseline();
    TestQuest source(&game), copy(&game);
    buildQuest(source, "TQGroup", 4, 13u);
    source.targets[0].done = 1;
    EXPECT_TRUE(sendDelta(source, copy, baseline.get()));
    EXPECT_EQ(questState(copy), questState(source));
    // The copy already equals the source, so the same message brings no change the second time and
    // the answer is false.
    EXPECT_FALSE(sendDelta(source, copy, baseline.get()));
    TestQuest empty(&game), stillEmpty(&game);
    // An empty quest does not differ from the baseline, so the reader finds nothing to apply and
    // stays empty.
    EXPECT_FALSE(sendDelta(empty, stillEmpty, baseline.get()));
    EXPECT_TRUE(stillEmpty.isEmpty());
}
