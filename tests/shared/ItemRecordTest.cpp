/*
 * Sends items through a BitStream and checks that what comes back is the same item, in save and
 * network form, in bytes, in bits and as a delta. Most tests run build, send and receive and then
 * compare with expectSameItem; some assemble a stream by hand to get an old, unknown or broken
 * record. The delta form needs the same baseline record on both sides, which SetUp writes once and
 * hands to the game object the items share. A number written behind each sent record shows whether
 * the reader stopped exactly at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/GameData.h"
#include "shared/ItemTestSupport.h"

namespace {
// Lets a unique_ptr own a FieldRecord, which is released through deleteFieldRecord instead of a
// plain delete.
struct RecordDeleter {
    void operator()(FieldRecord* record) const { deleteFieldRecord(record); }
};
using RecordPtr = std::unique_ptr<FieldRecord, RecordDeleter>;

// How a record travels: save or network form, byte or bit-packed mode, and
// whether the stream codes fields against the game's baseline item.
struct Form {
    bool saveFile;
    bool bitPacked;
    bool delta;
    // Printed by SCOPED_TRACE, so a failure inside a loop tells which form it came from.
    const char* name;
};
// Tests pick entries by position: 0 is the save form, 1 the bit-packed network form and 4 the
// delta. Add new forms at the end, or those indices point at something else.
constexpr Form kForms[] = {{true, false, false, "save"},
                           {false, true, false, "network"},
                           {false, false, false, "network in bytes"},
                           {true, true, false, "save in bits"},
                           {false, true, true, "delta"}};

// Fixture with one game object and its baseline. Items made by fresh() belong to that game, and
// send and receive reach the baseline through item.getGame().
class ItemRecords : public ::testing::Test {
protected:
    SystemsEnvironment env{itemFixtureSetup()};
    TestGame game;
    RecordPtr baseline;

    void SetUp() override {
        // The baseline item: an item of "BaseItem", written as the games do.
        TestItem base(&game);
        base.setEntry(itemEntry("BaseItem"));
        BitStream s;
        s.setBitPacked(true);
        // No baseline is given, since this record is itself the one that later records are coded
        // against. It is written bit-packed and in network form, like the delta entry of kForms.
        s.beginRecordWithStamps(nullptr, true);
        base.write(s, false);
        s.stopRecording();
        // takeRecord hands the record over, so baseline owns it from here on. The game holds only
        // a raw pointer, which is valid as long as baseline keeps this record.
        baseline.reset(s.takeRecord());
        game.baselineItem = baseline.get();
    }

    std::unique_ptr<TestItem> fresh() { return std::make_unique<TestItem>(&game); }

    // Gives back the finished stream by value, so one item can be sent many times and every call
    // starts from an empty stream.
    BitStream send(const ItemBase& item, const Form& form) {
        BitStream s;
        s.setBitPacked(form.bitPacked);
        if (form.delta) s.beginRecordWithStamps(item.getGame()->getBaseline(GameBase::kBaselineItem), true);
        item.write(s, form.saveFile);
        if (form.delta) {
            // Recording ends before the record is written out and released. The number that
            // follows is then a plain field on the stream and not part of the delta.
            s.stopRecording();
            s.record()->write();
            deleteFieldRecord(s.takeRecord());
        }
        s.writeInt(32, 777);  // whatever follows the record
        return s;
    }

    // Takes the stream by value, so rewinding and reading leave the caller's copy alone. The
    // version matters to old saves; the default of 103 reads the current layout.
    ItemReadResult receive(BitStream wire, ItemBase& item, const Form& form, int32_t version = 103) {
        wire.rewind();
        // Must name the same baseline that send used, because a delta can only be understood
        // against the record it was coded from.
        if (form.delta) wire.beginReadRecord(item.getGame()->getBaseline(GameBase::kBaselineItem), true);
        ItemReadResult result = item.read(wire, form.saveFile, version);
        if (form.delta) {
            wire.stopRecording();
            deleteFieldRecord(wire.takeRecord());
        }
        // After a failed stream the read position means nothing, so the trailing number is
        // skipped. It is still checked for NoEntry: a record of an unknown entry has to be read to
        // its end, or everything behind it would be misread.
        if (result.status != ItemReadStatus::StreamFailed) {
            EXPECT_EQ(wire.readInt(32), 777);
        }
        return result;
    }

    // Keeps the order the driver test uses for content items: entry, added modifiers,
    // applyModifiers, finishSetup. The modifiers go through the normal requirement checks, so a
    // name unfit for the entry fails here.
    std::unique_ptr<TestItem> build(const std::string& entry, const std::vector<std::string>& modifiers = {}) {
        auto item = fresh();
        item->setEntry(itemEntry(entry));
        for (const std::string& modifier : modifiers)
            EXPECT_TRUE(item->addMagicModifier(false, itemEntry(modifier), -1.0f)) << modifier;
        item->applyModifiers();
        item->finishSetup();
        return item;
    }
};

// Entries alone, in list order, for tests where the order of the modifiers counts and their
// strengths do not.
std::vector<DatabaseEntry*> entriesOf(const ItemBase& item) {
    std::vector<DatabaseEntry*> out;
    for (const ItemModifier& m : item.modifiers) out.push_back(m.entry);
    return out;
}

// Everything the record rebuilds, and every derived value.
void expectSameItem(const ItemBase& a, const ItemBase& b) {
    EXPECT_EQ(a.getEntry(), b.getEntry());
    // Fatal because the loop indexes both lists. It leaves only this helper; the calling test goes
    // on with its next item.
    ASSERT_EQ(a.modifiers.size(), b.modifiers.size());
    for (size_t i = 0; i < a.modifiers.size(); ++i) {
        EXPECT_EQ(a.modifiers[i].entry, b.modifiers[i].entry) << i;
        // Strengths must arrive bit for bit: the values derived from a modifier are computed again
        // from its strength, so a rounded one could shift a spread result.
        EXPECT_EQ(a.modifiers[i].strength, b.modifiers[i].strength) << i;
    }
    EXPECT_EQ(a.rarity, b.rarity);
    EXPECT_EQ(a.prefixName, b.prefixName);
    EXPECT_EQ(a.suffixName, b.suffixName);
    EXPECT_EQ(a.isIdentified(), b.isIdentified());
    EXPECT_EQ(a.getArmor(), b.getArmor());
    EXPECT_EQ(a.getDefense(), b.getDefense());
    // The bound is inclusive, so the getters are also asked for kAllDamageTypes itself, after each
    // index below it.
    for (int32_t t = 0; t <= ItemBase::kAllDamageTypes; ++t) {
        EXPECT_EQ(a.getMinDamage(t), b.getMinDamage(t)) << t;
        EXPECT_EQ(a.getMaxDamage(t), b.getMaxDamage(t)) << t;
    }
    EXPECT_EQ(a.getDps(), b.getDps());
    EXPECT_EQ(a.statChanges.values, b.statChanges.values);
    EXPECT_EQ(a.levelRequirement, b.levelRequirement);
    for (int32_t r = 0; r < ItemFields::kAttributeCount; ++r)
        EXPECT_EQ(a.attributeRequirements[r], b.attributeRequirements[r]);
    EXPECT_EQ(a.egoLevelRequirement, b.egoLevelRequirement);
    EXPECT_EQ(a.durability, b.durability);
    EXPECT_EQ(a.maxDurability, b.maxDurability);
    EXPECT_EQ(a.broken, b.broken);
    EXPECT_EQ(a.stackCount, b.stackCount);
    EXPECT_EQ(a.linkedMonster, b.linkedMonster);
    EXPECT_EQ(a.linkedArchetype, b.linkedArchetype);
    EXPECT_EQ(a.getValue(true), b.getValue(true));
    EXPECT_EQ(a.getSellPrice(), b.getSellPrice());
    EXPECT_EQ(a.getRepairCost(), b.getRepairCost());
    EXPECT_EQ(a.getGamblePrice(), b.getGamblePrice());
}
}  // namespace

// A fresh item reads back identical derived values in every form: the
// spreads its own set-up draws give way to the record's.
TEST_F(ItemRecords, RoundTripsInEveryForm) {
    auto sword = build("SwordBriar", {"ModifierKeen1", "ModifierHeron1", "ModifierEgo"});
    sword->identified = true;
    sword->durability = 5;
    sword->egoLevelRequirement = 11;
    auto guard = build("GuardMireling");
    guard->linkedMonster = itemEntry("MonsterMireling2");
    // Setting linkedMonster does not fill linkedArchetype. The reader derives it on arrival, so
    // the original needs this call or the two would differ in the comparison.
    guard->linkMonsterArchetype();
    auto loaves = build("LoafBarley");
    loaves->setStackCount(7);
    auto helm = build("WardenHelm", {"ModifierOx1"});
    helm->broken = true;
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        for (TestItem* item : {sword.get(), guard.get(), loaves.get(), helm.get()}) {
            SCOPED_TRACE(item->entryName());
            auto copy = fresh();
            const ItemReadResult result = receive(send(*item, form), *copy, form);
            EXPECT_EQ(result.status, ItemReadStatus::Read);
            expectSameItem(*item, *copy);
        }
    }
    // A copy goes through the network form.
    auto copy = fresh();
    // Should agree with the round trips above, including the state set by hand: identified,
    // durability 5 and ego level 11.
    ItemBase::copyTo(*sword, *copy);
    expectSameItem(*sword, *copy);
}

// Normal with no modifiers: count 0; the Unique's own three come back from
// its entry, its two random ones from the record, in order; five random
// modifiers all travel.
TEST_F(ItemRecords, EveryModifierTheEntryDoesNotApplyTravels) {
    const Form& save = kForms[0];
    auto bag = build("Bag1");
    EXPECT_EQ(bag->recordModifierCount(), 0);
    BitStream wire = send(*bag, save);
    // Steps through the save record by hand: the entry's name, one flag, then the count of
    // modifiers. Changing the order of these fields breaks this test before any other sign shows.
    wire.rewind();
    wire.readString();
    wire.readBool();
    EXPECT_EQ(wire.readInt(32), 0);

    auto unique = build("Mirebane", {"ModifierHeron1", "ModifierBleeding"});
    // Three modifiers come from the entry and two were added, so 5 are on the item but only 5 - 3
    // = 2 go into the record. The reader gets the other three by setting the entry.
    ASSERT_EQ(unique->modifiers.size(), 5u);
    EXPECT_EQ(unique->recordModifierCount(), 2);
    auto veryRare = build("SwordBriar", {"ModifierKeen1", "ModifierSmouldering1", "ModifierHeron1", "ModifierLeeches1",
                                         "ModifierBleeding"});
    EXPECT_EQ(veryRare->rarity, ItemRarity::VeryRare);
    // This entry applies none of its own, so nothing is subtracted and all five are written.
    EXPECT_EQ(veryRare->recordModifierCount(), 5);
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        for (TestItem* item : {unique.get(), veryRare.get()}) {
            auto copy = fresh();
            receive(send(*item, form), *copy, form);
            // Checked apart from the full comparison so that a wrong order of modifiers shows
            // directly as two differing lists.
            EXPECT_EQ(entriesOf(*copy), entriesOf(*item));
            expectSameItem(*item, *copy);
        }
    }
    // Where the game data ask for fewer, the stream still carries all: the
    // count is the modifiers beyond the entry's own.
    EXPECT_EQ(gGameData->itemRandomMagicModifiers[ItemRarity::Unique], 0);
}

// Reading a record that equals the item keeps the item and its spreads;
// only the stack count changed keeps it too and makes its worth stale.
TEST_F(ItemRecords, AnEqualRecordChangesNothing) {
    const Form& network = kForms[1];
    auto sword = build("SwordBriar", {"ModifierKeen1", "ModifierHeron1"});
    auto copy = fresh();
    receive(send(*sword, network), *copy, network);
    // getValue fills the cached worth. That makes the next check useful: a kept cache equals this
    // number, while a stale one is marked -1.
    const int32_t worth = copy->getValue(false);
    copy->enemyDamageMult = 123.0f;  // a rebuild would clear it
    receive(send(*sword, network), *copy, network);
    EXPECT_EQ(copy->enemyDamageMult, 123.0f);
    EXPECT_EQ(copy->worth, worth);
    sword->setStackCount(3);
    receive(send(*sword, network), *copy, network);
    EXPECT_EQ(copy->enemyDamageMult, 123.0f);
    EXPECT_EQ(copy->stackCount, 3);
    // The stack count was taken over in place, which must not leave the price of the old stack in
    // the cache.
    EXPECT_EQ(copy->worth, -1);
    // Breaking makes the worth stale too.
    copy->getValue(false);
    // The value was computed again just before, so the cache is filled. A reader that forgot to
    // mark it stale would still answer with the old price instead of 0.
    sword->broken = true;
    receive(send(*sword, network), *copy, network);
    EXPECT_EQ(copy->getValue(false), 0);
    // So does another guarded monster.
    sword->broken = false;
    // Mended first, so that the price compared below is that of a whole item and the guarded
    // monster is the only difference left.
    receive(send(*sword, network), *copy, network);
    const int32_t unguarded = copy->getValue(false);
    sword->linkedMonster = itemEntry("MonsterMireling2");
    receive(send(*sword, network), *copy, network);
    // Only linkedMonster was set on the sender, so the archetype found here was worked out by the
    // reader.
    EXPECT_NE(copy->linkedArchetype, nullptr);
    EXPECT_NE(copy->getValue(false), unguarded);
    // Stack, breaking and monster have all changed by now and the marker is still there: none of
    // them rebuilds the item.
    EXPECT_EQ(copy->enemyDamageMult, 123.0f);
    sword->linkedMonster = nullptr;
    // Another strength is another item: rebuilt.
    sword->modifiers.back().strength = 0.75f;
    receive(send(*sword, network), *copy, network);
    // The entries are the same and only one strength differs, yet the derived values depend on it.
    // The marker being cleared proves the rebuild.
    EXPECT_EQ(copy->enemyDamageMult, 0.0f);
    EXPECT_EQ(copy->modifiers.back().strength, 0.75f);
    // So is another entry.
    auto bag = build("Bag1");
    receive(send(*bag, network), *copy, network);
    expectSameItem(*bag, *copy);
}

// Tests the decision behind keeping or rebuilding an item: differsFrom compares the item with the
// values a record would bring, namely base armour, base defence, the physical damage range and the
// modifiers beyond the entry's own.
TEST_F(ItemRecords, DifferenceTest) {
    auto sword = build("SwordBriar", {"ModifierKeen1", "ModifierHeron1"});
    const int32_t a = sword->baseArmor, d = sword->baseDefense;
    const int32_t lo = sword->minDamage[DamageType::Physical], hi = sword->maxDamage[DamageType::Physical];
    // A copy, so the altered lists below do not touch the sword they are compared with.
    const std::vector<ItemModifier> same = sword->modifiers;
    // All arguments equal is the reference. Each later line changes a single one, so a check that
    // ignores that argument fails on its own line.
    EXPECT_FALSE(sword->differsFrom(a, d, lo, hi, same));
    EXPECT_TRUE(sword->differsFrom(a + 1, d, lo, hi, same));
    EXPECT_TRUE(sword->differsFrom(a, d - 1, lo, hi, same));
    EXPECT_TRUE(sword->differsFrom(a, d, lo + 1, hi, same));
    EXPECT_TRUE(sword->differsFrom(a, d, lo, hi + 1, same));
    // The list can be too short, too long, or of the right length with another entry in it; all
    // three count as different.
    EXPECT_TRUE(sword->differsFrom(a, d, lo, hi, {same[1]}));
    std::vector<ItemModifier> more = same;
    more.push_back(same[0]);
    EXPECT_TRUE(sword->differsFrom(a, d, lo, hi, more));
    std::vector<ItemModifier> other = same;
    other[0].entry = itemEntry("ModifierSmouldering1");
    EXPECT_TRUE(sword->differsFrom(a, d, lo, hi, other));
    // A set piece's own modifier is not in the record.
    auto helm = build("WardenHelm");
    EXPECT_FALSE(helm->differsFrom(helm->baseArmor, helm->baseDefense, 0, 0, {}));
    // Passing the helm's full list includes the modifier its entry brings, which the record never
    // holds, so it counts as a difference even though the item has exactly these modifiers.
    EXPECT_TRUE(helm->differsFrom(helm->baseArmor, helm->baseDefense, 0, 0, helm->modifiers));
}

// Save versions: before 93 without the ego level (the rebuilt item keeps its
// own: the item level of an ego item), up to 37 with entries by index.
TEST_F(ItemRecords, OlderSaveVersions) {
    auto ego = build("SwordBriar", {"ModifierEgo"});
    // Set away from the 3 that a rebuilt item gets, so that the result tells whether the level
    // came from the record or from the set-up.
    ego->egoLevelRequirement = 20;
    ASSERT_TRUE(ego->ego);
    struct Case {
        bool writtenAsSave;
        int32_t version;
        int32_t egoLevel;
    };
    // The 37 row is written in network form because that form names entries by index, as saves up
    // to 37 do, and is then read as a save.
    for (const Case& c : {Case{true, 92, 3}, Case{false, 37, 3}, Case{true, 93, 20}}) {
        SCOPED_TRACE(c.version);
        BitStream full;
        ego->write(full, c.writtenAsSave);
        BitStream old;
        // The ego level is the last field, four bytes long. Cutting it off gives the layout from
        // before 93, while the 93 row keeps the whole record.
        const int32_t keep = full.size() - (c.version < 93 ? 4 : 0);
        old.appendBytes(full.data(), size_t(keep));
        // Follows directly on the shortened record. A reader that still looked for an ego level
        // would take this number for it, and the check in receive would fail.
        old.writeInt(32, 777);
        auto copy = fresh();
        EXPECT_EQ(receive(old, *copy, Form{true, false, false, "old save"}, c.version).status, ItemReadStatus::Read);
        EXPECT_EQ(copy->getEntry(), ego->getEntry());
        EXPECT_EQ(entriesOf(*copy), entriesOf(*ego));
        EXPECT_EQ(copy->egoLevelRequirement, c.egoLevel);
    }
}

// A record of an entry this data lacks leaves the item without entry for the
// caller to drop, and the program runs on.
TEST_F(ItemRecords, AnUnknownEntryIsDroppedNotFatal) {
    PrintedTroubles troubles;
    auto sword = build("SwordBriar", {"ModifierKeen1"});
    BitStream save;
    save.writeString("SwordOfNowhere");
    BitStream rest;
    sword->write(rest, true);
    rest.rewind();
    rest.readString();
    // Reading the string moved the cursor past the real name, so everything from there on is
    // appended behind the invented one.
    save.appendBytes(rest.data() + rest.cursorByte(), size_t(rest.size()) - rest.cursorByte());
    save.writeInt(32, 777);
    auto item = build("Bag1");
    ItemReadResult result = receive(save, *item, kForms[0]);
    EXPECT_EQ(result.status, ItemReadStatus::NoEntry);
    EXPECT_EQ(result.unknownEntry, "SwordOfNowhere");
    // The item held a bag before. It must not keep that entry, or a caller would take the old item
    // for the one that was read.
    EXPECT_EQ(item->getEntry(), nullptr);
    EXPECT_TRUE(item->modifiers.empty());
    // What the caller does with it.
    reportUnknownItemEntry(result.unknownEntry);
    EXPECT_TRUE(troubles.contains("SwordOfNowhere"));

    BitStream network;
    network.setBitPacked(true);
    network.writeInt(32, 0x7fff0000);
    BitStream body;
    body.setBitPacked(true);
    sword->write(body, false);
    body.rewind();
    body.readInt(32);
    const int32_t read = int32_t(body.cursorByte()) * 8 + body.cursorBit();
    // Copied one bit at a time because in bit-packed mode the rest of the record need not start on
    // a byte border. The start is the cursor as a bit count, cursorByte x 8 + cursorBit.
    for (int32_t bit = read; bit < body.bitCount(); ++bit) network.writeBits(body.readBits(1), 1);
    network.writeInt(32, 777);
    auto other = fresh();
    result = receive(network, *other, kForms[1]);
    EXPECT_EQ(result.status, ItemReadStatus::NoEntry);
    // A network record has no name to report, so the index stands in for it, in decimal:
    // 0x7fff0000 is 2147418112.
    EXPECT_EQ(result.unknownEntry, "index 2147418112");
    // A record that names none, also with values, leaves none.
    auto empty = fresh();
    // The record is complete before the reading starts, so the item can safely receive its own
    // record.
    EXPECT_EQ(receive(send(*empty, kForms[0]), *empty, kForms[0]).status, ItemReadStatus::NoEntry);
    EXPECT_EQ(empty->getEntry(), nullptr);
}

// Counts that cannot be right fail the stream and leave the item as it was;
// strengths are held within [0, 1).
TEST_F(ItemRecords, BadCountsFailTheStreamAndStrengthsAreClamped) {
    auto sword = build("SwordBriar", {"ModifierKeen1", "ModifierHeron1"});
    for (bool bitPacked : {false, true}) {
        // One value below the range, one just past what is accepted, and one large enough that
        // looping or reserving by it would hurt.
        for (int32_t count : {-1, 65, 1000000}) {
            SCOPED_TRACE(std::to_string(count) + (bitPacked ? " bits" : " bytes"));
            BitStream s;
            s.setBitPacked(bitPacked);
            s.writeInt(32, sword->getEntry()->index);
            s.writeBool(false);
            s.writeInt(32, count);
            // 70 modifiers are really there, so a count of 65 has enough data behind it. The
            // failure must come from checking the count and not from running out of stream.
            for (int i = 0; i < 70; ++i) {
                s.writeInt(32, itemEntry("ModifierKeen1")->index);
                s.writeFloat(0.5f);
            }
            auto item = build("Bag1");
            const ItemReadResult result = receive(s, *item, Form{false, bitPacked, false, ""});
            EXPECT_EQ(result.status, ItemReadStatus::StreamFailed);
            EXPECT_EQ(item->getEntry(), itemEntry("Bag1"));
            // The size belongs to the bag as well: a refused record may not have replaced single
            // fields before the count was looked at.
            EXPECT_EQ(item->size, 8);
        }
    }
    // In delta form the list header carries the count.
    {
        BitStream s;
        s.setBitPacked(true);
        s.beginRecordWithStamps(baseline.get(), true);
        FieldRecord* r = s.record();
        s.writeInt(32, sword->getEntry()->index, true);
        s.writeBool(false);
        // The list claims a million elements and is closed without any, so the count in its header
        // is all that the reader has to judge by.
        r->beginRecordList(1000000);
        r->endNested();
        for (int i = 0; i < 5; ++i) s.writeInt(32, 1);
        s.writeInt(32, -1, true);
        s.writeInt(32, 1);
        s.writeInt(32, 1);
        s.writeBool(false);
        s.writeInt(32, 0);
        s.stopRecording();
        r->write();
        deleteFieldRecord(s.takeRecord());
        auto item = build("Bag1");
        EXPECT_EQ(receive(s, *item, kForms[4]).status, ItemReadStatus::StreamFailed);
        EXPECT_EQ(item->getEntry(), itemEntry("Bag1"));
    }
    // A truncated record fails too.
    BitStream whole = send(*sword, kForms[0]);
    BitStream cut;
    // 12 bytes less takes away the 4 of the trailing number and the last 8 of the record itself,
    // so the end of the data falls inside the item.
    cut.appendBytes(whole.data(), size_t(whole.size() - 12));
    auto item = build("Bag1");
    EXPECT_EQ(receive(cut, *item, kForms[0]).status, ItemReadStatus::StreamFailed);
    EXPECT_EQ(item->getEntry(), itemEntry("Bag1"));

    // Values above, below and exactly at the open end, and NaN, which fails every ordered
    // comparison and so slips through a clamp written only as "if less" and "if greater".
    for (float strength : {1.5f, -0.25f, std::numeric_limits<float>::quiet_NaN(), 1.0f}) {
        sword->modifiers[1].strength = strength;
        auto copy = fresh();
        receive(send(*sword, kForms[0]), *copy, kForms[0]);
        // Fatal, as the next line indexes the second modifier. A bad strength is corrected on the
        // way; it neither drops the modifier nor fails the record.
        ASSERT_EQ(copy->modifiers.size(), 2u);
        const float got = copy->modifiers[1].strength;
        EXPECT_GE(got, 0.0f) << strength;
        EXPECT_LT(got, 1.0f) << strength;
    }
}
