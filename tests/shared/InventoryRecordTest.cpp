#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "shared/InventoryTestSupport.h"

namespace {
namespace Group = InventoryGroupIndex;

struct RecordDeleter {
    void operator()(FieldRecord* record) const { deleteFieldRecord(record); }
};
using RecordPtr = std::unique_ptr<FieldRecord, RecordDeleter>;

struct Form {
    bool saveFile;
    bool bitPacked;
    bool delta;
    const char* name;
};
constexpr Form kSave{true, false, false, "save"};
constexpr Form kNetwork{false, true, false, "network"};
constexpr Form kNetworkBytes{false, false, false, "network in bytes"};
constexpr Form kDelta{false, true, true, "delta"};
constexpr Form kForms[] = {kSave, kNetwork, kNetworkBytes, kDelta};
constexpr int32_t kSentinel = 777;

class InventoryRecords : public ::testing::Test {
protected:
    SystemsEnvironment env{inventoryFixtureSetup()};
    TestGame game;
    RecordPtr baseline;
    std::unique_ptr<TestInventory> source;

    void SetUp() override {
        CountedItem::alive = 0;
        baseline.reset(makeBaselineItem(&game));
        game.baselineItem = baseline.get();
        source = std::make_unique<TestInventory>(&game);
        sizeHeroInventory(*source);
    }
    void TearDown() override {
        source.reset();
        EXPECT_EQ(CountedItem::alive, 0) << "items leaked";
    }

    CountedItem* item(const std::string& entry, int32_t stack = 1, const std::vector<std::string>& modifiers = {}) {
        return makeItem(&game, entry, modifiers, stack);
    }
    std::unique_ptr<TestInventory> fresh() { return std::make_unique<TestInventory>(&game); }

    // A hero's things: two bags, a magic sword and potions in Bag1, a shield
    // worn, a ring in the stash, a letter in the house.
    void stock(TestInventory& inventory) {
        inventory.putItem(Group::Main, 0, item("Bag1"));
        inventory.putItem(Group::Main, 1, item("Bag2"));
        inventory.putItem(Group::Bag1, 0, item("SwordBriar", 1, {"ModifierKeen1"}));
        inventory.putItem(Group::Bag1, 1, item("PotionHealth1", 6));
        inventory.putItem(Group::Bag2, 11, item("LoafBarley", 14));
        inventory.putItem(Group::Equipment, EquipedLocation::HandSecondary, item("ShieldWicker"));
        inventory.putItem(Group::Stash, 2, item("RingCopper"));
        inventory.putItem(Group::House, 7, item("LetterSealed"));
    }

    static BitStream send(const InventoryBase& inventory, const Form& form) {
        BitStream s;
        s.setBitPacked(form.bitPacked);
        if (form.delta) s.beginRecordWithStamps(nullptr, true);
        inventory.write(s, form.saveFile);
        if (form.delta) {
            s.stopRecording();
            s.record()->write();
            deleteFieldRecord(s.takeRecord());
        }
        s.writeInt(32, kSentinel);
        return s;
    }

    static bool receive(BitStream wire, InventoryBase& inventory, const Form& form, bool includeLinked = false) {
        wire.rewind();
        if (form.delta) wire.beginReadRecord(nullptr, true);
        const bool ok = inventory.read(wire, includeLinked, form.saveFile, 103);
        if (form.delta) {
            wire.stopRecording();
            deleteFieldRecord(wire.takeRecord());
        }
        if (ok) {
            EXPECT_EQ(wire.readInt(32), kSentinel) << "the field after the record";
        }
        return ok;
    }
};

void expectSameGroups(const InventoryBase& a, const InventoryBase& b, int32_t slotLimit) {
    for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) {
        SCOPED_TRACE(group);
        const InventorySlotGroup* ga = a.getGroup(group);
        const InventorySlotGroup* gb = b.getGroup(group);
        ASSERT_EQ(ga->slotCount, gb->slotCount);
        for (int32_t slot = 0; slot < ga->slotCount && slot < slotLimit; ++slot) {
            const ItemBase* x = ga->itemAt(slot);
            const ItemBase* y = gb->itemAt(slot);
            ASSERT_EQ(x == nullptr, y == nullptr) << slot;
            if (!x) continue;
            EXPECT_EQ(x->getEntry(), y->getEntry()) << slot;
            EXPECT_EQ(x->stackCount, y->stackCount) << slot;
            EXPECT_EQ(x->modifiers.size(), y->modifiers.size()) << slot;
            EXPECT_EQ(y->group, group);
            EXPECT_EQ(y->slot, slot);
        }
    }
}

TEST_F(InventoryRecords, EveryFormRoundTripsIntoAFreshInventory) {
    stock(*source);
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        auto copy = fresh();
        ASSERT_TRUE(receive(send(*source, form), *copy, form));
        expectSameGroups(*source, *copy, form.saveFile ? 1024 : InventoryBase::kNetworkSlots);
        EXPECT_EQ(copy->getGroup(Group::Bag2)->slotCount, 12);
    }
}

// The network form sends 30 entries per group: a group of 40 slots carries
// its first 30; the save form carries every slot.
TEST_F(InventoryRecords, TheNetworkFormCarriesThirtySlots) {
    source->setGroupSize(Group::House, 40);
    source->putItem(Group::House, 5, item("RingCopper"));
    source->putItem(Group::House, 35, item("RingCopper"));
    BitStream plain = send(*source, kNetwork);
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        auto copy = fresh();
        ASSERT_TRUE(receive(send(*source, form), *copy, form));
        EXPECT_EQ(copy->getGroup(Group::House)->slotCount, 40);
        EXPECT_NE(copy->getItem(Group::House, 5), nullptr);
        EXPECT_EQ(copy->getItem(Group::House, 35) != nullptr, form.saveFile);
    }
    // 36 groups of 30 presence bits, the counts and two items: the empty
    // groups cost their bits, not a byte each.
    EXPECT_LT(plain.size(), 36 * 30 / 8 + 36 * 3 + 200);
}

TEST_F(InventoryRecords, NetworkUpdatesInPlaceAndSaveReplaces) {
    stock(*source);
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        auto copy = fresh();
        InventoryHero owner(copy.get());
        ASSERT_TRUE(receive(send(*source, form), *copy, form));
        source->getItem(Group::Bag1, 1)->setStackCount(9);
        owner.events.clear();
        ASSERT_TRUE(receive(send(*source, form), *copy, form));
        EXPECT_EQ(copy->getItem(Group::Bag1, 1)->stackCount, 9);
        // The save form puts new items into the slots; the network form
        // changes the ones there without a word to the owner.
        EXPECT_EQ(owner.count("added") > 0, form.saveFile);
        // An entry absent now empties its slot.
        ItemBase* ring = source->getItem(Group::Stash, 2);
        source->clearSlot(2, Group::Stash);
        ASSERT_TRUE(receive(send(*source, form), *copy, form));
        EXPECT_EQ(copy->getItem(Group::Stash, 2), nullptr);
        source->putItem(Group::Stash, 2, ring);
        source->getItem(Group::Bag1, 1)->setStackCount(6);
        copy->setOwner(nullptr);
    }
}

// A linked group's entries are read and dropped, so that whatever follows
// stays readable in every mode; its own slots stay untouched.
TEST_F(InventoryRecords, ALinkedGroupKeepsTheStreamInStep) {
    stock(*source);
    CountedItem* elsewhere = item("RingCopper");
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        auto copy = fresh();
        copy->setGroupSize(Group::House, 3);
        copy->getGroup(Group::House)->linked = true;
        copy->getGroup(Group::House)->items[0] = elsewhere;
        ASSERT_TRUE(receive(send(*source, form), *copy, form));
        EXPECT_EQ(copy->getItem(Group::House, 0), elsewhere);
        EXPECT_EQ(copy->getGroup(Group::House)->slotCount, 3);
        EXPECT_NE(copy->getItem(Group::Stash, 2), nullptr);
        copy->getGroup(Group::House)->items[0] = nullptr;
        // With the include-linked flag the group is read like any other.
        ASSERT_TRUE(receive(send(*source, form), *copy, form, true));
        EXPECT_NE(copy->getItem(Group::House, 7), nullptr);
        copy->getGroup(Group::House)->linked = false;
    }
    delete elsewhere;
}

// Entries past a bag group's size (the writer's bag was bigger) are read
// into scratch items and deleted.
TEST_F(InventoryRecords, EntriesPastABagGroupAreReadAndDropped) {
    source->putItem(Group::Main, 0, item("BagTiny"));
    std::vector<ItemBase*> none;
    source->getGroup(Group::Bag1)->resize(6, none);
    source->putItem(Group::Bag1, 1, item("RingCopper"));
    source->putItem(Group::Bag1, 5, item("PotionHealth1", 3));
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        auto copy = fresh();
        ASSERT_TRUE(receive(send(*source, form), *copy, form));
        EXPECT_EQ(copy->getGroup(Group::Bag1)->slotCount, 2);
        EXPECT_NE(copy->getItem(Group::Bag1, 1), nullptr);
        EXPECT_EQ(CountedItem::alive, 3 + 2);
    }
}

// A record of an entry this data does not hold drops that item with an
// error, in the save form and in the network form's in-place update.
TEST_F(InventoryRecords, AnItemOfUnknownEntryIsDropped) {
    source->putItem(Group::Main, 0, item("Bag1"));
    // The bag's record starts after the group count, the slot count and the
    // present flag.
    BitStream save = send(*source, kSave);
    ASSERT_EQ(std::memcmp(save.data() + 12, "Bag1", 4), 0);
    save.data()[15] = 'Q';
    {
        PrintedTroubles troubles;
        auto copy = fresh();
        ASSERT_TRUE(receive(save, *copy, kSave));
        EXPECT_EQ(copy->getItem(Group::Main, 0), nullptr);
        EXPECT_TRUE(troubles.contains("BagQ"));
    }
    BitStream network = send(*source, kNetworkBytes);
    auto copy = fresh();
    InventoryHero owner(copy.get());
    ASSERT_TRUE(receive(network, *copy, kNetworkBytes));
    ASSERT_NE(copy->getItem(Group::Main, 0), nullptr);
    EXPECT_EQ(copy->getGroup(Group::Bag1)->slotCount, 8);
    const int32_t unknown = 0x7fff0000;
    std::memcpy(network.data() + 12, &unknown, 4);
    PrintedTroubles troubles;
    owner.events.clear();
    ASSERT_TRUE(receive(network, *copy, kNetworkBytes));
    EXPECT_EQ(copy->getItem(Group::Main, 0), nullptr);
    EXPECT_EQ(owner.count("removed"), 1);
    EXPECT_TRUE(troubles.contains("index 2147418112"));
    copy->setOwner(nullptr);
}

// Counts from outside are bounded: a bad one fails the stream, and the
// reader stops there without a crash or a leak.
TEST_F(InventoryRecords, HostileCountsFailTheStream) {
    struct Case {
        const char* name;
        std::vector<int32_t> ints;
        bool saveFile;
    };
    for (const Case& c :
         {Case{"65 groups", {65}, true}, Case{"negative groups", {-1}, false}, Case{"1025 slots", {1, 1025}, true},
          Case{"negative slots", {1, -5}, false}, Case{"slots beyond the stream", {1, 1000, 1}, true},
          Case{"cut short", {2, 0}, true}, Case{"empty", {}, true}}) {
        for (bool bits : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bits ? " in bits" : " in bytes"));
            BitStream s;
            s.setBitPacked(bits);
            for (int32_t value : c.ints) s.writeInt(32, value);
            s.rewind();
            auto copy = fresh();
            EXPECT_FALSE(copy->read(s, false, c.saveFile, 103));
            EXPECT_TRUE(s.hasFailed());
        }
    }
    // A record cut inside an item fails as well, leaving no item behind.
    stock(*source);
    BitStream whole = send(*source, kSave);
    BitStream cut;
    cut.appendBytes(whole.data(), size_t(whole.size()) / 2);
    cut.rewind();
    auto copy = fresh();
    EXPECT_FALSE(copy->read(cut, false, true, 103));
}

// Groups 36 to 63 are read to their end and their items discarded.
TEST_F(InventoryRecords, ExtraGroupsAreReadAndDiscarded) {
    stock(*source);
    for (const Form& form : {kSave, kNetwork}) {
        SCOPED_TRACE(form.name);
        BitStream s;
        s.setBitPacked(form.bitPacked);
        s.writeInt(32, 40);
        for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group)
            source->writeGroup(group, s, form.saveFile);
        for (int32_t extra = 0; extra < 4; ++extra) source->writeGroup(Group::Bag1, s, form.saveFile);
        s.writeInt(32, kSentinel);
        const int32_t before = CountedItem::alive;
        auto copy = fresh();
        ASSERT_TRUE(receive(s, *copy, form));
        EXPECT_EQ(CountedItem::alive, 2 * before);
        expectSameGroups(*source, *copy, InventoryBase::kNetworkSlots);
    }
}
}  // namespace
