/*
 * Loads the item fixture and builds ready-made items from its entries by name; the systems
 * described by itemFixtureSetup must be running before itemEntry or buildItem is called.
 */
#include "shared/ItemTestSupport.h"

#include <gtest/gtest.h>

#include "engine/data/Database.h"

SystemsSetup itemFixtureSetup(uint32_t seed) {
    return SystemsSetup{.base = fixturePath("shared/items"),
                        .prefix = "thornvale-items-",
                        .colors = true,
                        .random = true,
                        .seed = seed,
                        .database = true,
                        .loadDatabase = true,
                        .rows = {"fieldRecords", "sharedModels", "gameData"}};
}

DatabaseEntry* itemEntry(const std::string& name) {
    // Without a database the lookup also yields null. EXPECT_NE records the failure with the name
    // but does not stop the test, so callers can still receive null.
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(name) : nullptr;
    EXPECT_NE(entry, nullptr) << name;
    return entry;
}

std::unique_ptr<TestItem> buildItem(const std::string& entry, const std::vector<std::string>& modifiers,
                                    float strength) {
    auto item = std::make_unique<TestItem>();
    item->setEntry(itemEntry(entry));
    for (const std::string& modifier : modifiers)
        EXPECT_TRUE(item->addMagicModifier(false, itemEntry(modifier), strength)) << entry << " " << modifier;
    item->applyModifiers();
    item->finishSetup();
    return item;
}
