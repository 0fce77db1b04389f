// The sample content's heroes start with the weapon the first requirement of
// their class picks (bows, then axes, maces, swords, daggers, staves), the
// unique one with PrimaDonna, and their class's bag and provisions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/objects/Item.h"
#include "support/TestSupport.h"

namespace {
namespace Group = InventoryGroupIndex;

// The source tree's own content is loaded here instead of a small fixture, so the expectations
// below are tied to real entries such as Bag1 and PotionHealth1 and have to change with them.
SystemsSetup contentData() {
    SystemsSetup setup;
    setup.base = std::string(THORNVALE_SOURCE_DIR) + "/content";
    setup.prefix = "thornvale-starting-";
    setup.colors = true;
    setup.random = true;
    setup.database = true;
    setup.loadDatabase = true;
    setup.rows = {"names", "resources", "listeners", "events", "gameData", "world", "game"};
    setup.steps = {"resources", "listeners"};
    return setup;
}

TEST(StartingGoodsDriver, EachContentClassGetsItsStarterWeapon) {
    SystemsEnvironment env(contentData());
    struct Case {
        const char* className;
        bool primaDonna;
        const char* weapon;
    };
    for (const Case& c : {Case{"WarriorMale", false, "Axe1-Crude"}, Case{"WarriorFemale", true, "AxeUniqueStarter"},
                          Case{"RogueFemale", false, "Bow1-Crude"}, Case{"RogueMale", true, "BowUniqueStarter"},
                          Case{"PriestMale", false, "Mace1-Crude"}, Case{"MageFemale", false, "Staff1-Crude"}}) {
        SCOPED_TRACE(c.className);
        // Both lookups come first so that a renamed class or weapon fails by name here, not later
        // as a puzzling difference in the bag.
        ASSERT_GE(gGameData->findCharacterClassIndex(c.className), 0);
        ASSERT_NE(gDatabase->findEntry(c.weapon), nullptr);
        Player* hero = addClassedHero(c.className, WorldPosition{0, 100.0f, 100.0f, true});
        // The flag must be set before the goods are given, because it decides the weapon:
        // WarriorMale without it gets Axe1-Crude, WarriorFemale with it gets AxeUniqueStarter.
        hero->setFlag(PlayerFlag::PrimaDonna, c.primaDonna);
        hero->giveStartingEquipment();
        ASSERT_NE(hero->getItem(Group::Main, 0), nullptr);
        EXPECT_EQ(hero->getItem(Group::Main, 0)->getEntry()->name, "Bag1");
        std::vector<std::string> inBag;
        // Empty slots are skipped, so the comparison below fixes the order of the goods and their
        // stack sizes, but not which slot each one lies in.
        for (int32_t slot = 0; slot < hero->inventory()->getGroup(Group::Bag1)->slotCount; ++slot)
            if (const ItemBase* item = hero->getItem(Group::Bag1, slot))
                inBag.push_back(item->getEntry()->name + " x" + std::to_string(item->stackCount));
        EXPECT_EQ(inBag,
                  (std::vector<std::string>{"PotionHealth1 x2", "LoafBarley x1", std::string(c.weapon) + " x1"}));
        EXPECT_EQ(hero->stats().get(CharacterStat::Money), 50);
        gGame->deleteEntity(hero, true);
    }
    // The log covers loading the content as well as the six heroes, so a warning from either fails
    // the test; the message is cut to 2000 characters.
    EXPECT_EQ(env.log().find("Warning"), std::string::npos) << env.log().substr(0, 2000);
}

}  // namespace
