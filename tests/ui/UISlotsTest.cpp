// Item and quick-use slots over a recording client: every press becomes one
// command or one refusal (or nothing), the slots never change an inventory,
// and the quick-use records follow every assignment.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "graphics/InputSystem.h"
#include "support/TestSupport.h"
#include "ui/HeadlessUi.h"
#include "ui/core/UIBagMenu.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIItemSlot.h"
#include "ui/widgets/UIUseSlot.h"

namespace {
using Place = std::pair<int32_t, int32_t>;

// A client that holds items by place and writes down every command,
// refusal, use, repair and sound the slots ask for.
class RecordingClient : public UIClientAccess {
public:
    // Keyed by {group, index}. A place without an entry counts as empty, so the cases empty a
    // place with erase and fill it by assignment.
    std::map<Place, UIItemInfo> items;
    std::map<int32_t, int32_t> slots;                           // group sizes
    // Slot type 19 is not looked up here, because itemFits lets any present item into it.
    std::map<const DatabaseEntry*, std::set<int32_t>> fitting;  // slot types each kind fits
    // Commands, refusals, uses and repairs share one list in the order they came. Comparing the
    // whole list therefore also shows that nothing else was asked for; sounds are kept apart.
    std::vector<std::string> heard;
    std::vector<int32_t> sounds;
    // Four numbers for each quick-use slot: kind, group, index and the entry's index. An item
    // record reads {0, 2, 1, potion}, an empty one {2, -1, -1, -1}.
    std::map<int32_t, std::vector<int32_t>> records;
    bool repairArmed = false;
    bool targetSet = false;
    UIEntityInfo targetInfo;
    int32_t money = 100;
    // The covenant that loot and stash targets are measured against. The cases give their targets
    // 3, 5 or -1, all different from it.
    int32_t ownCovenant = 0;

    bool hasHero() override { return true; }
    // On an empty place this returns false and leaves out as it was, so a caller must test the
    // result before reading it.
    bool item(int32_t group, int32_t index, UIItemInfo& out) override {
        auto it = items.find({group, index});
        if (it == items.end()) return false;
        out = it->second;
        return true;
    }
    // Counts before indexing, so that asking about an unlisted group answers 0 without adding an
    // entry to the map.
    int32_t groupSlots(int32_t group) override { return slots.count(group) ? slots[group] : 0; }
    // Adds one for each stored item whose group matches. With the rig's items group 2 gives 2, the
    // sword and the potion, and group 3 gives 0.
    int32_t groupItems(int32_t group) override {
        int32_t n = 0;
        for (const auto& [place, info] : items) n += place.first == group;
        return n;
    }
    // An empty place never fits. For a present item type 19 takes any kind, and other types need
    // the kind's own set: the sword fits 12 but not 15. A kind with no set, such as the potion,
    // gets an empty one from the map and fits nothing but 19.
    bool itemFits(int32_t group, int32_t index, int32_t slotType) override {
        UIItemInfo info;
        return item(group, index, info) && (slotType == 19 || fitting[info.entry].count(slotType) > 0);
    }
    // Equipping follows the same table as fitting; the last two arguments make no difference here.
    bool canEquipAt(int32_t g, int32_t i, int32_t slotType, int32_t, int32_t) override {
        return itemFits(g, i, slotType);
    }
    // Both target kinds give the same entity. The info is copied out even when no target is set,
    // so the return value alone tells whether there is one.
    bool entity(int32_t kind, int32_t, UIEntityInfo& out) override {
        if (kind != kRememberedTarget && kind != kCurrentTarget) return false;
        out = targetInfo;
        return targetSet;
    }
    // Stat 96 is the one the money cases turn on; the others read as 0.
    int32_t heroStat(int32_t stat) override { return stat == 96 ? money : 0; }
    // Answers the one number the slots are tested with and leaves the rest to the base class.
    int32_t number(UINumber which, int32_t a, int32_t b, const std::string& s) override {
        return which == UINumber::PlayerCovenantIndex ? ownCovenant : UIClientAccess::number(which, a, b, s);
    }
    // Number 7 stands on the player's side and no other does. The force-use cases rely on this,
    // with 7 accepted and 9 turned down.
    bool entityOnPlayerSide(int32_t number) override { return number == 7; }
    void sendCommand(const std::string& line) override { heard.push_back(line); }
    // The prefix keeps a refusal from being mistaken for a command in the shared list.
    void showInvalidAction(const std::string& text) override { heard.push_back("refused " + text); }
    void useItem(int32_t g, int32_t i) override { heard.push_back(place("use", g, i)); }
    void repairItem(int32_t g, int32_t i) override { heard.push_back(place("repair", g, i)); }
    void playGameSound(int32_t which) override { sounds.push_back(which); }
    bool repairModeArmed() override { return repairArmed; }
    void disarmRepairMode() override { repairArmed = false; }
    // A slot that was never written reads as the empty record, and the call still reports success.
    // The copy fills all four numbers of out, which holds because the setter stores exactly four.
    bool useSlotRecord(int32_t n, int32_t out[4]) override {
        std::vector<int32_t> r = records.count(n) ? records[n] : std::vector<int32_t>{2, -1, -1, -1};
        std::copy(r.begin(), r.end(), out);
        return true;
    }
    void setUseSlotRecord(int32_t n, const int32_t r[4]) override { records[n] = {r[0], r[1], r[2], r[3]}; }

    // Builds lines such as "use 2 1", the verb followed by group and index, the same shape the
    // commands have.
    static std::string place(const char* what, int32_t g, int32_t i) {
        return std::string(what) + " " + std::to_string(g) + " " + std::to_string(i);
    }
};

// Looks in the loaded database, so it can be called only once the environment of a rig exists.
const DatabaseEntry* entryNamed(const char* name) { return gDatabase->findEntry(name); }

// The name must be in the fixture's database, since the entry is read at once. The value serves as
// the price when the item is a vendor's, as with the potion at 80.
UIItemInfo itemOf(const char* entryName, int32_t value = 50) {
    UIItemInfo info;
    info.entry = entryNamed(entryName);
    info.texture = std::string(info.entry->getString("TextureName"));
    info.value = value;
    info.canBeUsed = true;
    return info;
}

// The interface on tests/fixtures/ui/slots with the recording client.
struct SlotsRig {
    // The environment has to be up before this body runs, because the input system, the interface
    // and the database entries used below come from it. The client is installed after the
    // interface has loaded and before a case touches a slot.
    SlotsRig() : env(headlessUiSetup(fixturePath("ui/slots"))) {
        // The pointer starts far off the screen, so no widget lies under it until a case moves it.
        gInputSystem->cursorX = gInputSystem->cursorY = -1000;
        gUISystem->initialize();
        setUIClientAccess(&client);
        // Groups 2 and 3 are the insides of the bags held at {0, 0} and {0, 1}. Group 15 is shared
        // by the vendor's wares and by loot.
        client.slots = {{0, 14}, {1, 18}, {2, 8}, {3, 8}, {15, 24}};
        client.fitting[entryNamed("ItemSword")] = {12};
        client.fitting[entryNamed("ItemBag")] = {15};
        client.items[{2, 0}] = itemOf("ItemSword");
        client.items[{2, 1}] = itemOf("ItemPotion");
        client.items[{0, 0}] = itemOf("ItemBag");
        // The vendor's potion costs 80, within the client's 100, so buying works unless a case
        // lowers the money.
        client.items[{15, 0}] = itemOf("ItemPotion", 80);
    }
    // Slots declared after the rig are gone by the time this runs, so the drag pointer is dropped
    // without being followed. The shift key is reset because it lives outside the rig, and the
    // client is taken out before it is destroyed.
    ~SlotsRig() {
        gUISystem->dragObject = nullptr;
        gInputSystem->keysDown[InputKeyLeftShift] = false;
        setUIClientAccess(nullptr);
    }
    // The caller owns the new slot. The default type 19 is the general one that takes any item.
    static UIItemSlot* slot(int32_t group, int32_t index, int32_t type = 19) {
        auto* s = new UIItemSlot();
        s->group = group, s->index = index, s->itemSlotType = type;
        return s;
    }
    // Declared before the environment, so it is built first and destroyed last, and outlives the
    // systems that may still reach it.
    RecordingClient client;
    SystemsEnvironment env;
};

// Every place of the table, owned by the case.
struct Scene {
    std::unique_ptr<UIItemSlot> bag{SlotsRig::slot(2, 0)};          // the sword
    std::unique_ptr<UIItemSlot> potions{SlotsRig::slot(2, 1)};      // a potion
    std::unique_ptr<UIItemSlot> freeBagSlot{SlotsRig::slot(2, 5)};  // empty
    std::unique_ptr<UIItemSlot> hand{SlotsRig::slot(1, 14, 12)};    // HandPrimary, empty
    // The place that holds the first bag. What is inside that bag is group 2, which is why the
    // sword and the potion matter to cases that press here.
    std::unique_ptr<UIItemSlot> bagHolder{SlotsRig::slot(0, 0, 15)};
    // An empty place outside the inventory's groups. One case points it at group 3 to serve as a
    // second bag.
    std::unique_ptr<UIItemSlot> stash{SlotsRig::slot(6, 0)};
    std::unique_ptr<UIItemSlot> vendor{SlotsRig::slot(15, 0)};
    // In the same group as the vendor's place but without the vendor flag, so a drop here is a
    // move and not a sale.
    std::unique_ptr<UIItemSlot> loot{SlotsRig::slot(15, 3)};
    Scene() { vendor->vendorSlot = true; }
};

// One row of the table. The slots are chosen by functions because the table is built before any
// scene exists.
struct PressCase {
    const char* name;
    // Runs after the rig and the scene are built and before either slot is chosen, so it may
    // change both.
    std::function<void(SlotsRig&, Scene&)> setup;
    // The dragged slot before the press (null for none) and the pressed one.
    std::function<UIItemSlot*(Scene&)> dragged;
    std::function<UIItemSlot*(Scene&)> pressed;
    // 0 is the left button and 1 the right.
    int32_t button;
    std::vector<std::string> heard;
    int32_t after;  // the dragged widget after the press: 0 none, 1 the dragged slot, 2 the pressed one
};

void noSetup(SlotsRig&, Scene&) {}
// For rows that start with nothing carried.
UIItemSlot* none(Scene&) { return nullptr; }

// Opens the trading menu and makes the target a vendor. Its covenant, 5, differs from the hero's
// 0, so the trades that go through also show that the covenant rule for loot does not stop them.
void vendorTarget(SlotsRig& rig, Scene&) {
    gUISystem->findMenu("Buy-sell")->setVisible(true);
    rig.client.targetSet = true;
    rig.client.targetInfo.vendor = true;
    rig.client.targetInfo.covenant = 5;
}

// The names become test names, so they must be unique and made of letters, digits and underscores.
// Most rows differ from a neighbour in one condition; when adding one, change a single thing so
// that the expected line has one cause.
const PressCase kPressCases[] = {
    {"RepairModeRepairsAndDisarms",
     [](SlotsRig& r, Scene&) { r.client.repairArmed = true; },
     none,
     [](Scene& s) { return s.bag.get(); },
     0,
     {"repair 2 0"},
     0},
    {"RepairModeOnAnEmptySlotOnlyDisarms",
     [](SlotsRig& r, Scene&) { r.client.repairArmed = true; },
     none,
     [](Scene& s) { return s.hand.get(); },
     0,
     {},
     0},
    {"ShiftSplitsAnEmptySlot",
     [](SlotsRig&, Scene&) { gInputSystem->keysDown[InputKeyLeftShift] = true; },
     none,
     [](Scene& s) { return s.hand.get(); },
     0,
     {"splitItem 1 14"},
     0},
    {"ShiftSplitsWhileDragging",
     [](SlotsRig&, Scene&) { gInputSystem->keysDown[InputKeyLeftShift] = true; },
     [](Scene& s) { return s.bag.get(); },
     [](Scene& s) { return s.potions.get(); },
     0,
     {"splitItem 2 1"},
     1},
    {"CannotMoveDoesNothing",
     [](SlotsRig&, Scene& s) { s.bag->canMove = false; },
     none,
     [](Scene& s) { return s.bag.get(); },
     0,
     {},
     0},
    {"OtherCovenantsLootCannotBeTaken",
     [](SlotsRig& r, Scene&) {
         // Covenant 3 is not the hero's 0. The loot place is empty, and the refusal comes all the
         // same, so the covenant is judged before the contents.
         r.client.targetSet = true;
         r.client.targetInfo.covenant = 3;
     },
     none,
     [](Scene& s) { return s.loot.get(); },
     0,
     {"refused $$CantTakeThisItem$$"},
     0},
    {"TheHerosOwnStashTakesADropThoughItHasNoCovenant",
     [](SlotsRig& r, Scene&) {
         // Covenant -1 would differ from the hero's 0 just as 3 does above; the own-stash flag is
         // what lets the drop through.
         r.client.targetSet = true;
         r.client.targetInfo.covenant = -1;
         r.client.targetInfo.ownStash = true;
     },
     [](Scene& s) { return s.bag.get(); },
     [](Scene& s) { return s.loot.get(); },
     0,
     {"moveItem 2 0 15 3"},
     0},
    {"ABagWithItemsStaysPut",
     noSetup,
     none,
     [](Scene& s) { return s.bagHolder.get(); },
     0,
     {"refused $$CantPickupBagsWithItems$$"},
     0},
    {"AFullBagRefusesADrop",
     [](SlotsRig& r, Scene&) {
         // The sword and the potion already fill a bag of two places, so there is no free one for
         // the dropped item.
         r.client.slots[2] = 2;
         r.client.items[{3, 0}] = itemOf("ItemPotion");
     },
     [](Scene& s) {
         // The dragged item must come from outside the full bag, so the scene's stash place is
         // pointed at {3, 0}, where the setup put a potion.
         s.stash->group = 3;  // an item of the second bag
         return s.stash.get();
     },
     [](Scene& s) { return s.bagHolder.get(); },
     0,
     {"refused $$BagIsFull$$"},
     1},
    {"MoveToTheHand",
     noSetup,
     [](Scene& s) { return s.bag.get(); },
     [](Scene& s) { return s.hand.get(); },
     0,
     {"moveItem 2 0 1 14"},
     0},
    {"DropOnItselfMovesInPlace",
     noSetup,
     [](Scene& s) { return s.bag.get(); },
     [](Scene& s) { return s.bag.get(); },
     0,
     {"moveItem 2 0 2 0"},
     0},
    {"ExchangeGoesToTheServer",
     noSetup,
     [](Scene& s) { return s.bag.get(); },
     [](Scene& s) { return s.potions.get(); },
     0,
     {"moveItem 2 0 2 1"},
     0},
    {"NoDropMustStayInTheInventory",
     [](SlotsRig& r, Scene&) {
         // Changes the potion the rig already placed. It may still move within the inventory; the
         // stash in group 6 lies outside it.
         r.client.items[{2, 1}].noDrop = true;
     },
     [](Scene& s) { return s.potions.get(); },
     [](Scene& s) { return s.stash.get(); },
     0,
     {"refused $$ItemMustStayInInventory$$"},
     0},
    {"ABagCannotGoIntoItself",
     [](SlotsRig& r, Scene&) {
         // The bag is emptied first so that its contents cannot be the reason for the refusal.
         // What remains is that {2, 5} lies inside the very bag held at {0, 0}.
         r.client.items.erase({2, 0}), r.client.items.erase({2, 1});
     },
     [](Scene& s) { return s.bagHolder.get(); },
     [](Scene& s) { return s.freeBagSlot.get(); },
     0,
     {"refused $$CantMoveItemHere$$"},
     0},
    {"TheHandOnlyHoldsItsKind",
     noSetup,
     [](Scene& s) { return s.potions.get(); },
     [](Scene& s) { return s.hand.get(); },
     0,
     {"refused $$SlotCanOnlyHold$$ $$HandPrimaryOnlyHold$$!"},
     0},
    {"TheSourceOnlyHoldsItsKind",
     [](SlotsRig& r, Scene&) {
         // The sword is copied to the hand before its old place is erased. Dropping it on the
         // potion would send the potion back into the hand, which takes type 12 only, so the
         // exchange is refused because of the source place.
         r.client.items[{1, 14}] = r.client.items[{2, 0}];
         r.client.items.erase({2, 0});
     },
     [](Scene& s) { return s.hand.get(); },
     [](Scene& s) { return s.potions.get(); },
     0,
     {"refused $$SlotCanOnlyHold$$ $$HandPrimaryOnlyHold$$!"},
     0},
    {"DropOnTheVendorSells",
     vendorTarget,
     [](Scene& s) { return s.bag.get(); },
     [](Scene& s) { return s.vendor.get(); },
     0,
     {"sellItem 2 0"},
     0},
    {"NoDropCannotBeSold",
     [](SlotsRig& r, Scene& s) {
         // The same sale as in the row above except for this flag, so the flag alone turns it into
         // a refusal.
         vendorTarget(r, s);
         r.client.items[{2, 0}].noDrop = true;
     },
     [](Scene& s) { return s.bag.get(); },
     [](Scene& s) { return s.vendor.get(); },
     0,
     {"refused $$CantSellItem$$"},
     0},
    {"AGuardVendorTakesOnlyGuards",
     [](SlotsRig& r, Scene& s) {
         // Starts from the plain vendor, to whom the same sword can be sold, and adds the one flag
         // that changes the answer.
         vendorTarget(r, s);
         r.client.targetInfo.guardVendor = true;
     },
     [](Scene& s) { return s.bag.get(); },
     [](Scene& s) { return s.vendor.get(); },
     0,
     {"refused $$CanOnlySellItemsToVendor$$"},
     0},
    {"VendorGoodsBoughtIntoAPlace",
     vendorTarget,
     [](Scene& s) { return s.vendor.get(); },
     [](Scene& s) { return s.freeBagSlot.get(); },
     0,
     {"buyItem 15 0 2 5"},
     0},
    {"TooLittleMoneyBuysNothing",
     [](SlotsRig& r, Scene& s) {
         // One less than the potion's price of 80. With the next row's 80 this fixes the limit:
         // the money must be at least the price.
         vendorTarget(r, s);
         r.client.money = 79;
     },
     [](Scene& s) { return s.vendor.get(); },
     [](Scene& s) { return s.freeBagSlot.get(); },
     0,
     {"refused $$CantAffordItem$$"},
     0},
    {"MoneyEqualToThePriceBuys",
     [](SlotsRig& r, Scene& s) {
         // Exactly the price is enough. Nothing is dragged, so the command names no chosen place
         // and carries 36 and -1 where a drop would give its group and index.
         vendorTarget(r, s);
         r.client.money = 80;
     },
     none,
     [](Scene& s) { return s.vendor.get(); },
     1,
     {"buyItem 15 0 36 -1"},
     0},
    {"RightClickUses", noSetup, none, [](Scene& s) { return s.potions.get(); }, 1, {"use 2 1"}, 0},
    {"OnlyDropPicksNothingUp",
     [](SlotsRig&, Scene& s) { s.bag->onlyDrop = true; },
     none,
     [](Scene& s) { return s.bag.get(); },
     0,
     {},
     0},
    {"AnEmptySlotPicksNothingUp", noSetup, none, [](Scene& s) { return s.hand.get(); }, 0, {}, 0},
    {"EitherButtonUsesInsteadOfPickingUp",
     [](SlotsRig&, Scene&) { gGameData->eitherButtonToUseItem = true; },
     none,
     [](Scene& s) { return s.bag.get(); },
     0,
     {"use 2 0"},
     0},
    {"PickUpCarriesTheSlot", noSetup, none, [](Scene& s) { return s.bag.get(); }, 0, {}, 2},
};

// Despite the name some rows press the right button; the row's button number decides.
class LeftPress : public testing::TestWithParam<PressCase> {};

// Each row gets a fresh rig and scene, so what a press or a setup changed does not reach the next
// one.
TEST_P(LeftPress, SendsOneCommandOrOneRefusal) {
    const PressCase& c = GetParam();
    SlotsRig rig;
    Scene scene;
    // Must come before the slots are chosen, and the dragged slot before the pressed one, since
    // choosing can itself change the scene.
    c.setup(rig, scene);
    UIItemSlot* dragged = c.dragged(scene);
    UIItemSlot* pressed = c.pressed(scene);
    gUISystem->dragObject = dragged;
    // Calls the slot directly, without the interface's search for the widget under the pointer.
    // The SlotPresses cases cover that way.
    pressed->activate(c.button, true, 0, 0);
    EXPECT_EQ(rig.client.heard, c.heard);
    // Holds for all rows: those that arm the repair expect the press to disarm it, even over an
    // empty slot, and the others never arm it.
    EXPECT_FALSE(rig.client.repairArmed);
    // Indexed by the row's last number. A row that begins without a drag uses 0 or 2, as entry 1
    // is then null as well.
    UIWidget* const expected[] = {nullptr, dragged, pressed};
    EXPECT_EQ(gUISystem->dragObject, expected[c.after]);
}

INSTANTIATE_TEST_SUITE_P(Slots, LeftPress, testing::ValuesIn(kPressCases),
                         [](const testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

// Letting go over the world has three outcomes. An item that may not be dropped is refused, one
// that can be forced on an entity of the player's side is used on it, and the rest are dropped.
TEST(ItemSlot, ReleasedOverTheWorldDropsOrForceUsesOrRefuses) {
    struct Case {
        bool noDrop, canForceUse;
        // The number of the entity under the pointer, or -1 for none.
        int32_t under;
        std::vector<std::string> heard;
    };
    // The last two rows differ only in the entity: 7 is on the player's side and receives the use,
    // 9 is not and the item falls to the ground.
    const Case cases[] = {{false, false, -1, {"dropItem 2 0"}},
                          {true, false, -1, {"refused $$CantDropItem$$"}},
                          {false, true, 7, {"forceUse 7 2 0"}},
                          {false, true, 9, {"dropItem 2 0"}}};
    for (const Case& c : cases) {
        SlotsRig rig;
        rig.client.items[{2, 0}].noDrop = c.noDrop;
        rig.client.items[{2, 0}].canForceUse = c.canForceUse;
        rig.client.targetSet = c.under >= 0;
        rig.client.targetInfo.number = c.under;
        std::unique_ptr<UIItemSlot> bag(SlotsRig::slot(2, 0));
        gUISystem->dragObject = bag.get();
        bag->clearSlot();
        EXPECT_EQ(rig.client.heard, c.heard) << c.under;
        EXPECT_EQ(gUISystem->dragObject, nullptr);
    }
}

// The time left is rounded up, so 1.2 seconds reads as 2. At 0.4 it rounds to one and takes the
// singular text, and at 0 the line is left out altogether.
TEST(ItemSlot, TheCoolDownLineCountsWholeSecondsUp) {
    struct Case {
        float left;
        std::string line;
    };
    const Case cases[] = {
        {1.2f, "$$CantUseForAnotherXSeconds~<2@@>~$$"}, {0.4f, "$$CantUseForAnotherSecond$$"}, {0.0f, ""}};
    for (const Case& c : cases) {
        SlotsRig rig;
        rig.client.items[{2, 1}].timerLength = 5.0f;
        rig.client.items[{2, 1}].timerLeft = c.left;
        std::unique_ptr<UIItemSlot> potions(SlotsRig::slot(2, 1));
        std::string tip, extra;
        ASSERT_TRUE(potions->getToolTip(0, 0, tip, extra));
        // The item here has no name, so the tip is the two colour codes with the line between
        // them. The line brings its own line break, and without it nothing but the codes remains.
        EXPECT_EQ(tip, "^c001" + (c.line.empty() ? "" : "\n" + c.line) + "^c145") << c.left;
    }
}

// The hand's place is of type 12 and names itself under either setting. The free bag place is of
// type 19 and has a tip only when the variable is 1.
TEST(ItemSlot, AnEmptyPlaceNamesWhatItHoldsAndAGeneralOneOnlyForSimpleTips) {
    SlotsRig rig;
    std::unique_ptr<UIItemSlot> hand(SlotsRig::slot(1, 14, 12)), free(SlotsRig::slot(2, 5));
    for (const char* simple : {"0", "1"}) {
        gUserVarSystem->setTextByName("ui_showSimpleTips", simple);
        std::string tip, extra;
        EXPECT_TRUE(hand->getToolTip(0, 0, tip, extra));
        EXPECT_EQ(tip, "$$HandPrimaryItemSlot$$");
        // The string still holds the hand's text, and a call that gives no tip is expected to
        // leave it empty.
        tip.clear();
        EXPECT_EQ(free->getToolTip(0, 0, tip, extra), *simple == '1');
        EXPECT_EQ(tip, *simple == '1' ? "$$GeneralItemSlot$$" : "");
    }
}

// The id is the index of the item's database entry, or -1 while the place is empty. Refreshing
// looks for the same kind in the other bags and moves the slot's address to where it is found.
TEST(ItemSlot, TheObjectIdFollowsTheKindAndRefindsIt) {
    SlotsRig rig;
    std::unique_ptr<UIItemSlot> slot(SlotsRig::slot(2, 5));
    EXPECT_EQ(slot->getObjectId(), -1);
    slot->setObjectById(-1);
    EXPECT_EQ(slot->getObjectId(), -1);
    slot->setSlotAddress(2, 1);
    const int32_t potion = entryNamed("ItemPotion")->index;
    EXPECT_EQ(slot->getObjectId(), potion);
    // An id of -1 names no kind, so the slot keeps the address and the item it has.
    slot->setObjectById(-1);
    EXPECT_EQ(slot->getObjectId(), potion);
    // The potion moves to the second bag: found there, the address follows.
    rig.client.items.erase({2, 1});
    // A new item of the same entry, in another group and at another index, so only the kind can
    // lead the slot to it.
    rig.client.items[{3, 4}] = itemOf("ItemPotion");
    EXPECT_TRUE(slot->refreshObject());
    int32_t kind, group, index;
    slot->getSlotAddress(kind, group, index);
    // Kind 0 marks an item. The address went from {2, 1} to {3, 4} without anyone setting it.
    EXPECT_EQ((std::vector<int32_t>{kind, group, index}), (std::vector<int32_t>{0, 3, 4}));
    rig.client.items.erase({3, 4});
    EXPECT_FALSE(slot->refreshObject());
    slot->getSlotAddress(kind, group, index);
    // A search that finds nothing reports failure and keeps the last address.
    EXPECT_EQ(index, 4);
}

// The drag is tied to the item the slot shows. A frame without a change leaves it alone, and the
// frame after the item is gone ends it and clears the picture.
TEST(ItemSlot, TheShownItemChangingEndsItsDrag) {
    SlotsRig rig;
    std::unique_ptr<UIItemSlot> bag(SlotsRig::slot(2, 0));
    // Takes in the sword before the drag starts, so that the first change seen during the drag is
    // the removal.
    bag->update(0.0f);
    EXPECT_EQ(bag->textureName, "Textures/Icons/Items/sword.tga");
    gUISystem->dragObject = bag.get();
    bag->update(0.0f);
    EXPECT_EQ(gUISystem->dragObject, bag.get());
    rig.client.items.erase({2, 0});
    bag->update(0.0f);
    EXPECT_EQ(gUISystem->dragObject, nullptr);
    EXPECT_TRUE(bag->textureName.empty());
}

// The place at index 1 belongs to the window bag1, and a second click closes what the first
// opened. The rig holds no bag there, so no frame is run in between: an update would close the
// pushed window by itself. The client hears nothing of either click.
TEST(ItemSlot, ARightClickedBagPlaceOpensItsWindow) {
    SlotsRig rig;
    UIMenu* bag1 = gUISystem->findMenu("bag1");
    ASSERT_NE(bag1, nullptr);
    std::unique_ptr<UIItemSlot> holder(SlotsRig::slot(0, 1, 15));
    holder->activate(1, true, 0, 0);
    EXPECT_TRUE(bag1->isShown());
    holder->activate(1, true, 0, 0);
    EXPECT_FALSE(bag1->isShown());
    EXPECT_TRUE(rig.client.heard.empty());
}
// A skill reference standing in for the skill slots: its use succeeds a
// given number of times.
class CountingSkill : public UISlotBase {
public:
    // With usesLeft at 3 the first three calls succeed and the fourth fails, while uses counts all
    // four.
    int32_t usesLeft = 0, uses = 0;
    void getSlotAddress(int32_t& kind, int32_t& container, int32_t& index) override {
        // Kind 1 sets the reference apart from an item's, which is kind 0.
        kind = 1, container = 0, index = 1;
    }
    void setSlotAddress(int32_t, int32_t) override {}
    void clearSlotAddress() override {}
    int32_t getObjectId() override { return -1; }
    void setObjectById(int32_t) override {}
    bool refreshObject() override { return true; }
    // The count goes up before the outcome is known, so a failed use is counted too.
    bool use(bool) override {
        ++uses;
        return usesLeft-- > 0;
    }
};

// An empty vector means the slot never wrote a record. That is different from having written the
// empty record {2, -1, -1, -1}.
std::vector<int32_t> record(const SlotsRig& rig, int32_t n) {
    auto it = rig.client.records.find(n);
    return it == rig.client.records.end() ? std::vector<int32_t>{} : it->second;
}

// Dropping on a quick-use slot stores where the item is and what kind it is. No command goes to
// the client, so the item itself does not move.
TEST(UseSlot, AnItemDroppedOnItIsReferencedAndStaysWhereItWas) {
    SlotsRig rig;
    std::unique_ptr<UIItemSlot> potions(SlotsRig::slot(2, 1));
    UIUseSlot use;
    use.index = 3;
    gUISystem->dragObject = potions.get();
    use.activate(0, true, 0, 0);
    const int32_t potion = entryNamed("ItemPotion")->index;
    // Item kind, group 2, index 1, then the entry. The entry is what lets the slot find the kind
    // again after the place is empty.
    EXPECT_EQ(record(rig, 3), (std::vector<int32_t>{0, 2, 1, potion}));
    EXPECT_EQ(gUISystem->dragObject, nullptr);
    EXPECT_EQ(rig.client.sounds, (std::vector<int32_t>{UIGameSound::UseSlot}));
    EXPECT_TRUE(rig.client.heard.empty());
    // A right press uses the item through the client.
    use.activate(1, true, 0, 0);
    EXPECT_EQ(rig.client.heard, (std::vector<std::string>{"use 2 1"}));
}

TEST(UseSlot, DraggingAReferenceMovesItAndOntoItselfKeepsIt) {
    SlotsRig rig;
    const int32_t sword = entryNamed("ItemSword")->index;
    // Written before the slot reads it, as if assigned in an earlier session.
    rig.client.records[0] = {0, 2, 0, sword};
    UIUseSlot first, second;
    first.index = 0, second.index = 1;
    // Builds the inner slot from the record; until then the use slot holds nothing.
    first.refreshFromPlayer();
    ASSERT_NE(first.innerSlot, nullptr);
    // Picked up, then dropped on itself: unchanged.
    first.activate(0, true, 0, 0);
    // The carried widget is the quick-use slot itself and not the item slot inside it, which is
    // how a drop can tell a moved reference from a dragged item.
    EXPECT_EQ(gUISystem->dragObject, &first);
    first.activate(0, true, 0, 0);
    EXPECT_EQ(record(rig, 0), (std::vector<int32_t>{0, 2, 0, sword}));
    ASSERT_NE(first.innerSlot, nullptr);
    // Picked up and dropped on the other: the reference moves.
    first.activate(0, true, 0, 0);
    second.activate(0, true, 0, 0);
    EXPECT_EQ(record(rig, 1), (std::vector<int32_t>{0, 2, 0, sword}));
    // The source ends with an explicit empty record, so reading it again does not bring the
    // reference back.
    EXPECT_EQ(record(rig, 0), (std::vector<int32_t>{2, -1, -1, -1}));
    EXPECT_EQ(first.innerSlot, nullptr);
    EXPECT_EQ(gUISystem->dragObject, nullptr);
    // The console command clear empties it.
    second.clearUseSlot();
    EXPECT_EQ(record(rig, 1), (std::vector<int32_t>{2, -1, -1, -1}));
    EXPECT_EQ(second.innerSlot, nullptr);
}

// When the last item of a kind is gone the reference stays, keeping the entry but no place. It
// then looks for the kind on later frames.
TEST(UseSlot, AUsedUpKindKeepsItsPictureAndIsFoundAgain) {
    SlotsRig rig;
    const int32_t potion = entryNamed("ItemPotion")->index;
    rig.client.records[2] = {0, 2, 1, potion};
    UIUseSlot use;
    use.index = 2;
    use.refreshFromPlayer();
    rig.client.items.erase({2, 1});
    use.update(0.0f);
    // Index -1 marks the kind as used up. The entry in the fourth number remains, and the picture
    // and the later search both come from it.
    EXPECT_EQ(record(rig, 2), (std::vector<int32_t>{0, 0, -1, potion}));
    // Set explicitly because the longer text with the hint on removing the reference is the one
    // expected with simple tips off.
    gUserVarSystem->setTextByName("ui_showSimpleTips", "0");
    std::string tip, extra;
    EXPECT_TRUE(use.getToolTip(0, 0, tip, extra));
    EXPECT_EQ(tip, "^c001$$RanOutOfThisItem$$^c145\n\n$$ToRemoveFromSlotPressDelete$$");
    // Read back as used up, the kind keeps its picture.
    UIUseSlot reread;
    reread.index = 2;
    reread.refreshFromPlayer();
    ASSERT_NE(reread.innerSlot, nullptr);
    EXPECT_EQ(reread.innerSlot->textureName, "Textures/Icons/Items/potion.tga");
    // Using it does nothing until a potion is carried again, in another bag.
    reread.activate(1, true, 0, 0);
    EXPECT_TRUE(rig.client.heard.empty());
    // Placed in another bag and at another index than before, so the old address could not lead to
    // it.
    rig.client.items[{3, 2}] = itemOf("ItemPotion");
    // The search happens in the frame update; the press after it uses the address found here.
    reread.update(0.0f);
    reread.activate(1, true, 0, 0);
    EXPECT_EQ(rig.client.heard, (std::vector<std::string>{"use 3 2"}));
}

TEST(UseSlot, AHeldHotKeyRepeatsASkillUntilItFails) {
    SlotsRig rig;
    UIUseSlot use;
    // The same number is used for the key's state below. The slot reads that state each frame to
    // see whether the key is still down.
    use.hotKey = 2;
    auto* skill = new CountingSkill();
    skill->usesLeft = 3;
    use.innerSlot = skill;
    // The key must be down before the first use, otherwise the next frame would take it as
    // released.
    gInputSystem->keysDown[2] = true;
    // The first of the three successes is spent here, and the slot starts to hold because the use
    // succeeded.
    EXPECT_TRUE(use.useReferencedSlot(false));
    EXPECT_TRUE(use.held);
    // Frames one and two use up the remaining successes and frame three fails. Frames four and
    // five must add nothing, so the total is 1 + 3 = 4.
    for (int frame = 0; frame < 5; ++frame) use.update(0.016f);
    // Two more uses succeed on the frames, the third fails and lets go.
    EXPECT_EQ(skill->uses, 4);
    EXPECT_FALSE(use.held);
    // Released early: the next frame uses nothing.
    skill->usesLeft = 10;
    EXPECT_TRUE(use.useReferencedSlot(false));
    // With ten successes left, only the release can be what stops the repeat; the count stays at
    // 5.
    gInputSystem->keysDown[2] = false;
    use.update(0.016f);
    EXPECT_EQ(skill->uses, 5);
    EXPECT_FALSE(use.held);
}

// A clone takes over the index but not the inner slot. It gets one of its own from the record when
// its loading is finished, so the two slots never share an inner slot.
TEST(UseSlot, EmptyItInvitesADropAndAClonesTakesNoReference) {
    SlotsRig rig;
    UIUseSlot use;
    std::string tip, extra;
    EXPECT_TRUE(use.getToolTip(0, 0, tip, extra));
    EXPECT_EQ(tip, "$$PutSkillsOrItemsHere$$");
    rig.client.records[4] = {0, 2, 0, entryNamed("ItemSword")->index};
    use.index = 4;
    use.refreshFromPlayer();
    std::unique_ptr<UIWidget> copy(use.cloneSelf());
    auto* clone = dynamic_cast<UIUseSlot*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->index, 4);
    EXPECT_EQ(clone->innerSlot, nullptr);
    // Reads record 4 through the copied index, which is why the index has to survive the cloning.
    clone->finishLoading();
    ASSERT_NE(clone->innerSlot, nullptr);
    EXPECT_NE(clone->innerSlot, use.innerSlot);
}
}  // namespace

namespace {
// Adds a bag window and the bag behind it. The base is built first, so the menus are loaded when
// this constructor looks for one.
struct BagRig : SlotsRig {
    BagRig() {
        // May be null if the menu is missing or of another type; the first case checks for that.
        bag = dynamic_cast<UIBagMenu*>(gUISystem->findMenu("bag1"));
        holdBag(8);
    }
    // Puts a bag of the given size at {0, 1}, the place behind bag1, replacing the one there. The
    // window does not learn of it until it is shown or updated.
    void holdBag(int32_t size) {
        UIItemInfo info = itemOf("ItemBag");
        info.bagSize = size;
        client.items[{0, 1}] = info;
    }
    // Lists the visible slots in widget order, so comparing with upTo checks order and visibility
    // together. Hidden slots and other widgets are passed over.
    std::vector<int32_t> shownIndices() const {
        std::vector<int32_t> out;
        for (UIWidget* w : bag->widgets)
            if (auto* slot = dynamic_cast<UIItemSlot*>(w); slot && slot->visible) out.push_back(slot->index);
        return out;
    }
    UIBagMenu* bag = nullptr;
};

// The indices 0 to n - 1; for 0 the list is empty.
std::vector<int32_t> upTo(int32_t n) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(i);
    return out;
}

// A template is matched by the exact number of places: 8 has one and 5 gives an empty name.
// Showing the window copies the template's slots and binds them to this bag.
TEST(BagMenu, ShowingTakesTheTemplateOfTheBagsSizeAndPointsItsSlotsAtTheBag) {
    BagRig rig;
    ASSERT_NE(rig.bag, nullptr);
    EXPECT_EQ(rig.bag->templateFor(8), "BagTemplate8");
    EXPECT_EQ(rig.bag->templateFor(5), "");
    gUISystem->pushMenu(rig.bag);
    EXPECT_EQ(rig.bag->currentTemplate, "BagTemplate8");
    ASSERT_EQ(rig.bag->widgets.size(), 8u);
    for (UIWidget* w : rig.bag->widgets) {
        auto* slot = dynamic_cast<UIItemSlot*>(w);
        ASSERT_NE(slot, nullptr);
        // Window number plus 2: the bag at {0, 1} has its contents in group 3.
        EXPECT_EQ(slot->group, 3);
        EXPECT_EQ(slot->itemSlotType, 19);
        // The copies must name the window as their menu, not the template they came from.
        EXPECT_EQ(slot->menu, rig.bag);
    }
    EXPECT_EQ(rig.bag->size.x, 128.0f);
    // Pushing puts the window on the side stack, and popping it must leave the stack empty.
    EXPECT_EQ(gUISystem->sideStack, (std::vector<UIMenu*>{rig.bag}));
    gUISystem->popMenu(rig.bag);
    EXPECT_TRUE(gUISystem->sideStack.empty());
}

// A change of size replaces the widgets during the update, so pointers to the old ones held by the
// interface have to be cleared in the same step.
TEST(BagMenu, ASwappedBagSwitchesTemplatesAtTheNextFrameAndForgetsTheOldSlots) {
    BagRig rig;
    gUISystem->pushMenu(rig.bag);
    UIWidget* old = rig.bag->widgets.front();
    // Drag and hover are both aimed at a slot about to be replaced, the two places where a stale
    // pointer could stay behind.
    gUISystem->dragObject = old;
    gUISystem->hoverWidget = old;
    rig.holdBag(12);
    rig.bag->update(0.0f);
    EXPECT_EQ(rig.bag->currentTemplate, "BagTemplate12");
    EXPECT_EQ(rig.shownIndices(), upTo(12));
    EXPECT_EQ(gUISystem->dragObject, nullptr);
    EXPECT_EQ(gUISystem->hoverWidget, nullptr);
    // A size without a template keeps the widgets and hides the places past it.
    UIWidget* kept = rig.bag->widgets.front();
    // There is no template for 10, so the twelve slots stay and the two with index 10 and 11 are
    // hidden.
    rig.holdBag(10);
    rig.bag->update(0.0f);
    EXPECT_EQ(rig.bag->widgets.front(), kept);
    EXPECT_EQ(rig.shownIndices(), upTo(10));
}

// The window closes itself only if it was pushed. One that was merely made visible stays, even
// though its bag is gone as well.
TEST(BagMenu, TakingTheBagAwayClosesAPushedWindowOnly) {
    for (const bool pushed : {true, false}) {
        BagRig rig;
        if (pushed)
            gUISystem->pushMenu(rig.bag);
        else
            rig.bag->setVisible(true);
        rig.client.items.erase({0, 1});
        rig.bag->update(0.0f);
        EXPECT_EQ(rig.bag->isShown(), !pushed) << pushed;
    }
}
}  // namespace

namespace {
// The fixture sets values away from the defaults, so a key that was skipped would show.
TEST(SlotReading, EveryKeyIsReadAndTheBlockEndsAtItsBrace) {
    SlotsRig rig;
    auto* hand = dynamic_cast<UIItemSlot*>(gUISystem->findWidgetIn("Reading", "Hand"));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->group, 1);
    EXPECT_EQ(hand->index, 14);
    EXPECT_EQ(hand->itemSlotType, 12);
    EXPECT_TRUE(hand->vendorSlot && hand->repurchaseSlot && hand->onlyDrop);
    EXPECT_FALSE(hand->hideIfEmpty || hand->canMove);
    EXPECT_EQ(hand->size.x, 32.0f);
    // The empty colour follows the slot's colour, compared here in one channel.
    EXPECT_EQ(hand->emptyColor[1], hand->color[1]);
    EXPECT_EQ(hand->textureName, "Textures/black.tga");
    auto* quick = dynamic_cast<UIUseSlot*>(gUISystem->findWidgetIn("Reading", "Quick"));
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->index, 7);
    EXPECT_EQ(quick->size.x, 24.0f);
    // This widget comes after the slots, so finding it shows that reading went on past their
    // closing braces.
    EXPECT_NE(gUISystem->findWidgetIn("Reading", "After"), nullptr);
    // The slots' sizes of 32 and 24 must not end up on the menu that contains them.
    EXPECT_EQ(gUISystem->findMenu("Reading")->size.x, 0.0f);
}
}  // namespace

namespace {
// The whole way through the interface: position, widget, slot, client. The first press and release
// picks up, the second drops.
TEST(SlotPresses, ThroughTheInterfaceAPickUpAndADropSendOneMoveAndTheWorldTakesADrop) {
    SlotsRig rig;
    gUISystem->findMenu("Pack")->setVisible(true);
    UIWidget* sword = gUISystem->findWidgetIn("Pack", "Sword");
    // A full click. The pointer is moved first, so the stored position and the one passed along
    // agree.
    auto press = [](int32_t x, int32_t y) {
        gInputSystem->cursorX = x, gInputSystem->cursorY = y;
        gUISystem->mouseButtonInput(0, true, x, y);
        gUISystem->mouseButtonInput(0, false, x, y);
    };
    press(110, 110);
    EXPECT_EQ(gUISystem->dragObject, sword);
    EXPECT_EQ(rig.client.sounds, (std::vector<int32_t>{UIGameSound::ItemPickup}));
    press(210, 110);
    // The client only writes the command down, so the sword is still at {2, 0} and can be picked
    // up again for the next steps.
    EXPECT_EQ(rig.client.heard, (std::vector<std::string>{"moveItem 2 0 1 14"}));
    EXPECT_EQ(gUISystem->dragObject, nullptr);
    // Over a full-screen menu that takes nothing the drag goes on.
    press(110, 110);
    gUISystem->findMenu("Cover")->setVisible(true);
    // The same point is pressed twice, first with the cover shown and then without, so the cover
    // alone decides whether the item is dropped.
    press(400, 400);
    EXPECT_EQ(gUISystem->dragObject, sword);
    EXPECT_EQ(rig.client.heard.size(), 1u);
    // Over the world it is dropped.
    gUISystem->findMenu("Cover")->setVisible(false);
    press(400, 400);
    EXPECT_EQ(rig.client.heard, (std::vector<std::string>{"moveItem 2 0 1 14", "dropItem 2 0"}));
    EXPECT_EQ(gUISystem->dragObject, nullptr);
}

// A left press on the sword, the pointer through the frames' places with the
// button held, and the release. Sword, Spare and Hand lie side by side on the
// panel's picture (90..250, 90..150).
TEST(SlotPresses, ACarriedPressDropsAtItsReleaseAsASecondClickWould) {
    struct Point {
        int32_t x, y;
    };
    struct Case {
        const char* what;
        // Where the pointer is on the frames between press and release; it may be empty for a
        // release with no frame in between.
        std::vector<Point> frames;
        Point release;
        std::vector<std::string> heard;
        // True only when the button is let go on the slot it was pressed on without having left
        // it: the press then counts as a click and the item stays on the pointer.
        bool stillHeld;
    };
    // The last two rows both end on the sword. Moving from 116 to 118 by way of 120 stays a click,
    // but a frame at (300, 300) makes it a carry, and coming back then drops the sword on its own
    // place.
    const Case cases[] = {
        {"onto the hand", {{160, 116}}, {216, 116}, {"moveItem 2 0 1 14"}, false},
        {"onto a free bag place, no frame between", {}, {166, 116}, {"moveItem 2 0 2 5"}, false},
        {"onto the panel's picture: back", {{180, 140}}, {240, 140}, {}, false},
        {"onto the world: on the ground", {{300, 300}}, {400, 400}, {"dropItem 2 0"}, false},
        {"off the screen: back", {{40, 116}}, {-20, 116}, {}, false},
        {"let go on itself: a click, held", {{120, 120}}, {118, 118}, {}, true},
        {"off and back onto itself", {{300, 300}}, {116, 116}, {"moveItem 2 0 2 0"}, false},
    };
    for (const Case& c : cases) {
        SlotsRig rig;
        gUISystem->findMenu("Pack")->setVisible(true);
        UIWidget* sword = gUISystem->findWidgetIn("Pack", "Sword");
        // Moves the pointer and runs one frame, which is how the interface learns that a held
        // press has left its slot.
        auto point = [](Point p) {
            gInputSystem->cursorX = p.x, gInputSystem->cursorY = p.y;
            gUISystem->update(0.0f);
        };
        point({116, 116});
        EXPECT_TRUE(gUISystem->mouseButtonInput(0, true, 116, 116));
        ASSERT_EQ(gUISystem->dragObject, sword) << c.what;
        for (Point p : c.frames) point(p);
        // No frame is run at the release point, so the release has to find what lies under it by
        // itself.
        gInputSystem->cursorX = c.release.x, gInputSystem->cursorY = c.release.y;
        gUISystem->mouseButtonInput(0, false, c.release.x, c.release.y);
        EXPECT_EQ(rig.client.heard, c.heard) << c.what;
        EXPECT_EQ(gUISystem->dragObject, c.stillHeld ? sword : nullptr) << c.what;
    }
}

// Both ways of giving up a held item end the drag without a command, so the item was never away
// from its place.
TEST(SlotPresses, EscapeOrAClickOnThePanelGivesAHeldItemBack) {
    SlotsRig rig;
    gUISystem->findMenu("Pack")->setVisible(true);
    UIWidget* sword = gUISystem->findWidgetIn("Pack", "Sword");
    auto click = [](int32_t x, int32_t y) {
        gInputSystem->cursorX = x, gInputSystem->cursorY = y;
        gUISystem->mouseButtonInput(0, true, x, y);
        gUISystem->mouseButtonInput(0, false, x, y);
    };
    click(116, 116);
    ASSERT_EQ(gUISystem->dragObject, sword);
    // The press, its repeats and its release are all taken, and the panel
    // stays open.
    EXPECT_TRUE(gUISystem->keyInput(1, true, false));
    EXPECT_EQ(gUISystem->dragObject, nullptr);
    // The repeat and the release arrive after the drag has ended. They must still be taken as part
    // of the same press, or Escape would go on to close the panel.
    EXPECT_TRUE(gUISystem->keyInput(1, true, true));
    EXPECT_TRUE(gUISystem->keyInput(1, false, false));
    EXPECT_TRUE(gUISystem->findMenu("Pack")->isShown());
    click(116, 116);
    ASSERT_EQ(gUISystem->dragObject, sword);
    // A point on the panel's picture with no slot under it. Unlike a click on the world, it gives
    // the item back and does not drop it.
    click(240, 140);
    EXPECT_EQ(gUISystem->dragObject, nullptr);
    // Checked once at the end, so it covers both the Escape and the click on the panel.
    EXPECT_EQ(rig.client.heard, std::vector<std::string>{});
}
}  // namespace
