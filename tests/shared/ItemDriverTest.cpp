#include <gtest/gtest.h>

#include <string>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/net/BitStream.h"
#include "shared/ItemTestSupport.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// What building the items of content/ found.
struct ItemReport {
    int32_t items = 0;
    int32_t modifiers = 0;
    int32_t takenByWeapon = 0;
    int32_t takenByArmor = 0;
    int32_t troubles = 0;
    std::string weapon;
    std::string armor;
};

// A name token the English texts translate; "" needs none.
void expectTranslated(const std::string& token, const std::string& entry) {
    if (token.empty()) return;
    EXPECT_EQ(translateMessage(token).find("$$"), std::string::npos) << entry << ": " << token;
}

// Builds the item as the game does, checks its prices and its record.
void buildEntry(DatabaseEntry* entry, ItemReport& report) {
    SCOPED_TRACE(entry->name);
    TestItem item;
    item.setEntry(entry);
    item.applyModifiers();
    item.finishSetup();
    expectTranslated(item.name, entry->name);
    EXPECT_GE(item.getValue(true), 0);
    EXPECT_GE(item.getSellPrice(), 0);
    EXPECT_GE(item.getGamblePrice(), 0);
    EXPECT_GE(item.getTimeOnGround(), 0.0f);
    for (bool save : {true, false}) {
        BitStream stream;
        stream.setBitPacked(!save);
        item.write(stream, save);
        stream.rewind();
        TestItem copy;
        EXPECT_EQ(copy.read(stream, save, 103).status, ItemReadStatus::Read);
        EXPECT_EQ(copy.getEntry(), entry);
        EXPECT_EQ(copy.modifiers.size(), item.modifiers.size());
        EXPECT_EQ(copy.getValue(true), item.getValue(true));
    }
    ++report.items;
    if (!item.modifiersAllowed || item.isSpecialRarity()) return;
    if (report.weapon.empty() && item.isWeapon()) report.weapon = entry->name;
    if (report.armor.empty() && item.isArmor()) report.armor = entry->name;
}

// The modifier on a fresh copy of the sample: taken or refused, it leaves a
// whole item.
bool tryModifier(const std::string& sample, DatabaseEntry* modifier) {
    TestItem item;
    item.setEntry(gDatabase->findEntry(sample));
    const bool taken = item.addMagicModifier(false, modifier, -1.0f);
    if (!taken) {
        EXPECT_TRUE(item.addMagicModifier(true, modifier, -1.0f)) << modifier->name << " on " << sample;
    }
    item.applyModifiers();
    item.finishSetup();
    EXPECT_GE(item.getValue(false), 0);
    return taken;
}
}  // namespace

// Through the real start-up on content/: every item entry builds, prices
// itself and travels in its record; every magic modifier goes on a sample
// weapon and armour piece; nothing is reported on the way.
TEST(ItemDriver, EveryContentItemBuildsAndTakesEveryModifier) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    ItemReport report;
    options.afterFrame = [&](int) {
        PrintedTroubles troubles;
        for (int32_t type : {int32_t(EntryTypeItem), int32_t(EntryTypeMoney)})
            for (DatabaseEntry* entry = gDatabase->firstEntryOfType(type); entry;
                 entry = gDatabase->nextEntryOfType(entry))
                buildEntry(entry, report);
        ASSERT_FALSE(report.weapon.empty());
        ASSERT_FALSE(report.armor.empty());
        for (DatabaseEntry* modifier = gDatabase->firstEntryOfType(EntryTypeMagicModifier); modifier;
             modifier = gDatabase->nextEntryOfType(modifier)) {
            SCOPED_TRACE(modifier->name);
            expectTranslated(modifier->getString("Name"), modifier->name);
            if (tryModifier(report.weapon, modifier)) ++report.takenByWeapon;
            if (tryModifier(report.armor, modifier)) ++report.takenByArmor;
            ++report.modifiers;
        }
        for (const std::string& line : troubles.lines()) ADD_FAILURE() << line;
        report.troubles = int32_t(troubles.lines().size());
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GT(report.items, 0);
    EXPECT_GT(report.modifiers, 0);
    EXPECT_GT(report.takenByWeapon, 0);
    EXPECT_GT(report.takenByArmor, 0);
    EXPECT_LT(report.takenByWeapon, report.modifiers);
    EXPECT_EQ(report.troubles, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Unknown", "Couldn't", "Can't", "doesn't", "rror", "arning"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}
