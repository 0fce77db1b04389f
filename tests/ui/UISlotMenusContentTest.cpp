// The sample content's slot screens as they load: the quick-use bar merged
// into the Hud, the inventory's places, the bag windows with their
// templates, the vendor's wares and a quest-giving trader's menus, and a log
// without an unknown key.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/console/VirtualKeySystem.h"
#include "gamedata/EnumNames.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UIBagMenu.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIUseSlot.h"

namespace {
std::string text(int32_t n) { return std::to_string(n); }

TEST(SlotMenusContent, EveryScreenLoadsWithItsPlacesAndNoUnknownKey) {
    // With the key bindings, which come with the configuration files.
    SystemsSetup setup = headlessUiSetup(fixturePath("../../content"));
    setup.readConfigFiles = true;
    setup.rows.push_back("keys");
    SystemsEnvironment env(setup);
    gUISystem->initialize();

    // The quick bar: ten slots on keys 1..9 and 0, and the skill-point button.
    for (int32_t n = 0; n < 10; ++n) {
        auto* slot = dynamic_cast<UIUseSlot*>(gUISystem->findWidget("Hud::UseSlot" + text(n)));
        ASSERT_NE(slot, nullptr) << n;
        EXPECT_EQ(slot->index, n);
        EXPECT_EQ(slot->hotKey, UIWidget::keyCodeFromName("VirtualUseSlot" + text(n + 1)));
    }
    UIWidget* increase = gUISystem->findWidget("Hud::IncreaseSkill");
    ASSERT_NE(increase, nullptr);
    EXPECT_EQ(increase->clickCommands, std::vector<std::string>{"setUIMode IncreaseSkill"});

    ASSERT_NE(gVirtualKeySystem, nullptr);
    // Two actions of the configuration's key table step the tool-tips' comparison.
    for (const auto& [name, command] :
         {std::pair{"Prev", "PrevItemComparision"}, std::pair{"Next", "NextItemComparision"}}) {
        UIWidget* stepper = gUISystem->findWidget(std::string("Hud::") + name + "ItemComparison");
        ASSERT_NE(stepper, nullptr) << name;
        EXPECT_EQ(stepper->clickCommands, std::vector<std::string>{command});
        const int32_t action =
            gVirtualKeySystem->findVirtualKey(std::string("Virtual") + name + "ItemComparison", true);
        EXPECT_NE(action, -1) << name;
        EXPECT_EQ(stepper->hotKey, action) << name;
    }

    // The inventory: the equipment by place, then the main group's bags,
    // powerups and keys.
    const char* const places[] = {"Head",     "Neck",     "Shoulders",   "Back",          "Chest", "Wrists",
                                  "Hands",    "Waist",    "Legs",        "Feet",          "Ring1", "Ring2",
                                  "Jewelry1", "Jewelry2", "HandPrimary", "HandSecondary", "Ranged"};
    for (int32_t i = 0; i < 17; ++i) {
        auto* slot = dynamic_cast<UIItemSlot*>(gUISystem->findWidget(std::string("Inventory::Equip") + places[i]));
        ASSERT_NE(slot, nullptr) << places[i];
        EXPECT_EQ(slot->group, 1);
        EXPECT_EQ(slot->index, i);
    }
    struct Place {
        const char* name;
        int32_t index, slotType;
    };
    const Place mainPlaces[] = {{"Bag0", 0, 15},     {"Bag3", 3, 15}, {"Powerup0", 4, 21},
                                {"Powerup2", 6, 21}, {"Key0", 7, 20}, {"Key5", 12, 20}};
    for (const Place& p : mainPlaces) {
        auto* slot = dynamic_cast<UIItemSlot*>(gUISystem->findWidget(std::string("Inventory::") + p.name));
        ASSERT_NE(slot, nullptr) << p.name;
        EXPECT_EQ(slot->group, 0) << p.name;
        EXPECT_EQ(slot->index, p.index) << p.name;
        EXPECT_EQ(slot->itemSlotType, p.slotType) << p.name;
    }
    auto* firstBag = gUISystem->findWidget("Inventory::Bag0");
    // The bag place pushes and pops its window itself; a command of its own
    // on the same click would undo that and leave the window open for good.
    EXPECT_TRUE(firstBag->rightClickCommands.empty());

    // The bag windows: the carried bags and a container's.
    for (int32_t n = 0; n < 4; ++n) {
        auto* bag = dynamic_cast<UIBagMenu*>(gUISystem->findMenu("bag" + text(n)));
        ASSERT_NE(bag, nullptr) << n;
        EXPECT_EQ(bag->group, 2 + n);
    }
    for (int32_t n = 0; n < 8; ++n) {
        auto* bag = dynamic_cast<UIBagMenu*>(gUISystem->findMenu("stashBag" + text(n)));
        ASSERT_NE(bag, nullptr) << n;
        EXPECT_EQ(bag->group, 16 + n);
    }
    for (const char* name : {"BagTemplate8", "BagTemplate12"}) ASSERT_NE(gUISystem->findMenu(name), nullptr);

    // The vendor: 22 wares and two places of things sold, all the vendor's
    // own, so that a right click buys from each.
    for (int32_t i = 0; i < 24; ++i) {
        const std::string name = i < 22 ? "Buy-sell::Ware" + text(i) : "Buy-sell::Repurchase" + text(i - 22);
        auto* slot = dynamic_cast<UIItemSlot*>(gUISystem->findWidget(name));
        ASSERT_NE(slot, nullptr) << name;
        EXPECT_EQ(slot->group, 15);
        EXPECT_EQ(slot->index, i);
        EXPECT_TRUE(slot->vendorSlot) << name;
        EXPECT_EQ(slot->repurchaseSlot, i >= 22);
    }
    // The vendor who repairs offers the repair, which arms it.
    const UIWidget* repair = gUISystem->findWidget("Buy-sell::Repair");
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(repair->showCondition, int32_t(UICondition::VendorCanRepairItems));
    EXPECT_EQ(repair->clickCommands, std::vector<std::string>{"RepairItemMode 1"});

    // The stash's own eight places, read through the container's group.
    for (int32_t i = 0; i < 8; ++i) {
        auto* slot = dynamic_cast<UIItemSlot*>(gUISystem->findWidget("Stash::Slot" + text(i)));
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot->group, 15);
        EXPECT_EQ(slot->index, i);
        EXPECT_EQ(slot->itemSlotType, int32_t(ItemSlotType::General));
        EXPECT_FALSE(slot->vendorSlot);
    }
    for (const char* trouble : {"Unknown", "Couldn't"})
        EXPECT_EQ(env.log().find(trouble), std::string::npos) << trouble << "\n" << env.log();
}
// A trader who also gives quests opens a menu of its own: its Trade leaves
// it for the wares, its Quest for the quest giver's menu, its Close shuts it.
TEST(SlotMenusContent, AQuestGivingTradersMenusLeadToTheWares) {
    SystemsEnvironment env(headlessUiSetup(fixturePath("../../content")));
    gUISystem->initialize();
    struct Row {
        const char* button;
        std::vector<std::string> commands;
    };
    const std::pair<const char*, std::vector<Row>> menus[] = {
        {"VendorMenu", {{"Trade", {"popMenu VendorMenu", "pushMenu Buy-sell"}}, {"Close", {"popMenu VendorMenu"}}}},
        {"VendorMenuWithQuests",
         {{"Trade", {"popMenu VendorMenuWithQuests", "pushMenu Buy-sell"}},
          {"Quest", {"popMenu VendorMenuWithQuests", "pushMenu GetQuest"}},
          {"Close", {"popMenu VendorMenuWithQuests"}}}},
    };
    for (const auto& [menu, rows] : menus) {
        ASSERT_NE(gUISystem->findMenu(menu), nullptr) << menu;
        // Titled with the trader's name.
        const UIWidget* title = gUISystem->findWidget(std::string(menu) + "::Title");
        ASSERT_NE(title, nullptr) << menu;
        ASSERT_EQ(title->textSources.size(), 1u) << menu;
        EXPECT_EQ(title->textSources[0].source, UITextSource::SelectedName) << menu;
        for (const Row& row : rows) {
            const UIWidget* button = gUISystem->findWidget(std::string(menu) + "::" + row.button);
            ASSERT_NE(button, nullptr) << menu << " " << row.button;
            EXPECT_TRUE(button->canClick) << menu << " " << row.button;
            EXPECT_EQ(button->clickCommands, row.commands) << menu << " " << row.button;
        }
    }
    for (const char* trouble : {"Unknown", "Couldn't"})
        EXPECT_EQ(env.log().find(trouble), std::string::npos) << trouble << "\n" << env.log();
}
}  // namespace
