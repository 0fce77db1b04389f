/*
 * Starts the real driver on the content folder for one frame and does its work in the callback
 * after that frame, while the database and game data are loaded. The callback fills a hero's
 * inventory by the game's placing rules, then writes it and reads it back in three record forms,
 * comparing item counts. Failures inside show up through the live item count, the printed troubles
 * and the flag set at the callback's end; the driver's exit code and log are checked once it has
 * returned.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/GameData.h"
#include "shared/InventoryTestSupport.h"

namespace {
namespace Group = InventoryGroupIndex;
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// The first item entry of content/ of a type (and, for bags, the largest).
DatabaseEntry* firstOfType(int32_t itemType) {
    DatabaseEntry* best = nullptr;
    for (DatabaseEntry* entry = gDatabase->firstEntryOfType(EntryTypeItem); entry;
         entry = gDatabase->nextEntryOfType(entry)) {
        // A fresh scratch item for each entry, so that nothing loaded from the previous one
        // carries over. It is no CountedItem and leaves the alive count as it was.
        TestItem probe;
        probe.setEntry(entry);
        if (probe.itemType != itemType || probe.isSpecialRarity()) continue;
        if (!best) best = entry;
    }
    return best;
}

// The entry must be set first, as finishSetup ends the program on an item without one. The caller
// owns the result until an inventory takes it.
CountedItem* make(TestGame* game, DatabaseEntry* entry, int32_t stack = 1) {
    auto* item = new CountedItem(game);
    item->setEntry(entry);
    item->applyModifiers();
    item->finishSetup();
    item->setStackCount(stack);
    return item;
}
}  // namespace

// Through the real start-up on content/: a hero inventory sized by the
// pack's "GameSystem" takes the pack's bags, weapons and stacks, keeps a
// NoDrop letter out of the stash, and travels in every record form.
TEST(InventoryDriver, AHeroInventoryOnContent) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    // A failed ASSERT inside the callback returns from the callback alone, so this flag stays
    // false and the check after the run reports the early exit.
    bool ran = false;
    options.afterFrame = [&](int) {
        PrintedTroubles troubles;
        CountedItem::alive = 0;
        TestGame game;
        {
            // Lives in an inner block so that its items are destroyed before the alive count is
            // checked.
            TestInventory inventory(&game);
            InventoryHero hero(&inventory);
            sizeHeroInventory(inventory);
            ASSERT_GT(gGameData->inventorySize, 4);
            EXPECT_EQ(inventory.getGroup(Group::Main)->slotCount, gGameData->inventorySize);
            DatabaseEntry* bag = firstOfType(ItemType::Bag);
            DatabaseEntry* twoHanded = firstOfType(ItemType::HandBoth);
            DatabaseEntry* offHand = firstOfType(ItemType::HandEither);
            DatabaseEntry* letter = gDatabase->findEntry("LetterSealed");
            ASSERT_TRUE(bag && twoHanded && offHand && letter);
            // Both bags ask for slot 0 of Main; the second has to end up in another slot, since
            // Bag2 is expected to have gained slots.
            for (int32_t i = 0; i < 2; ++i) ASSERT_EQ(inventory.addItem(make(&game, bag), Group::Main, 0, 0), 0);
            EXPECT_GT(inventory.getGroup(Group::Bag2)->slotCount, 0);
            CountedItem* second = make(&game, offHand);
            ASSERT_EQ(inventory.addItem(second, Group::Equipment, EquipedLocation::HandSecondary, 1), 0);
            // A two-handed weapon leaves no room for the off-hand item, which must move to Bag1
            // and be reported to the hero as one conflict.
            ASSERT_EQ(inventory.addItem(make(&game, twoHanded), Group::Equipment, EquipedLocation::HandPrimary, 1), 0);
            EXPECT_EQ(second->group, Group::Bag1);
            EXPECT_EQ(hero.count("conflict"), 1);
            CountedItem* note = make(&game, letter);
            EXPECT_TRUE(note->noDrop);
            EXPECT_FALSE(inventory.canPlace(note, Group::Stash, 0));
            ASSERT_EQ(inventory.addItem(note, Group::Bag1, 0, 0), 0);
            DatabaseEntry* potion = firstOfType(ItemType::Potion);
            ASSERT_NE(potion, nullptr);
            ASSERT_EQ(inventory.addItem(make(&game, potion, 2), Group::Bag2, 0, 0), 0);
            CountedItem* more = make(&game, potion, 3);
            EXPECT_TRUE(inventory.stackInto(more, Group::Bag1));
            // A successful stackInto leaves the object with the caller; without this delete the
            // alive count would end at 1.
            delete more;
            EXPECT_GE(identifyEverythingCost(inventory), 0);

            // The baseline item of the pack, and every form of the record.
            TestItem base(&game);
            base.setEntry(gDatabase->findEntry("BaseItem"));
            BitStream b;
            b.setBitPacked(true);
            b.beginRecordWithStamps(nullptr, true);
            base.write(b, false);
            b.stopRecording();
            FieldRecord* baseline = b.takeRecord();
            game.baselineItem = baseline;
            // Form 0 is the save form in whole bytes, form 1 the bit-packed network form, form 2
            // the network form sent through a field record.
            for (int32_t form = 0; form < 3; ++form) {
                SCOPED_TRACE(form);
                const bool save = form == 0;
                const bool delta = form == 2;
                BitStream s;
                s.setBitPacked(!save);
                if (delta) s.beginRecordWithStamps(nullptr, true);
                inventory.write(s, save);
                if (delta) {
                    // The inventory's fields went into the record; they reach the stream when the
                    // record is written, after which the record is freed.
                    s.stopRecording();
                    s.record()->write();
                    deleteFieldRecord(s.takeRecord());
                }
                s.rewind();
                if (delta) s.beginReadRecord(nullptr, true);
                TestInventory copy(&game);
                EXPECT_TRUE(copy.read(s, false, save, 103));
                if (delta) {
                    s.stopRecording();
                    deleteFieldRecord(s.takeRecord());
                }
                // The network forms carry the first 30 slots of a group, so the counts agree as
                // long as no item lies further back.
                for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group)
                    EXPECT_EQ(copy.countItems(group), inventory.countItems(group)) << group;
            }
            // The game merely borrows the baseline, so its pointer is cleared before the record is
            // deleted.
            game.baselineItem = nullptr;
            deleteFieldRecord(baseline);
        }
        EXPECT_EQ(CountedItem::alive, 0);
        for (const std::string& line : troubles.lines()) ADD_FAILURE() << line;
        ran = true;
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(ran);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // Words without their first letter match both spellings: "rror" finds "Error" and "error".
    for (const char* trouble : {"Unknown", "Couldn't", "Can't", "doesn't", "rror", "arning", "lost"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}
