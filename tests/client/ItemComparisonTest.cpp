// The comparison under an item's tool-tip: what the hero or a recruit wears
// where the item would go, both rings or both jewels, the house place of a
// guard or relic, and the keys that step between recruits and places; and
// an item slot's tool-tip over the real client answers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/RecruitClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EnumNames.h"
#include "shared/InventoryBase.h"
#include "support/TestSupport.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UIItemSlot.h"

namespace {
namespace Group = InventoryGroupIndex;
namespace Place = EquipedLocation;

// Checks the comparison text as an exact string and the comparison keys by the indexes they leave
// behind. The fixture puts a hero into the global client system and, where a test asks for it, a
// covenant mirror with two recruits; the tests fill their inventories and then ask for the text,
// press a key or read a slot's tip. Expected strings are joined from literal headers and the tips
// of the same worn items, so a change in tool-tip wording alone does not break them. Hero, mirror
// and player list are global state, which the fixture's destructor puts back.
const std::string kHeroHeader = "\n\n$$CurrentlyEquipped$$\n^c008$$EquippedComparisonInstructions$$^c145\n";

// Returns a raw allocation, so each caller must give it an owner or a place: loose() wraps it in a
// unique_ptr, the others put it into an inventory group.
ItemClient* makeItem(const char* name, int32_t type) {
    auto* item = new ItemClient();
    item->name = name;
    item->itemType = type;
    item->identified = true;
    return item;
}

// Has to run before put(), which sets items by index. Equipment gets Place::Count slots, so every
// equipment place is a valid index.
void sizeGroups(InventoryBase& inventory) {
    inventory.setGroupSize(Group::Equipment, Place::Count);
    inventory.setGroupSize(Group::Bag1, 8);
    inventory.setGroupSize(Group::Loot, 24);
    inventory.setGroupSize(Group::House, 8);
}

// Makes no check of its own: the group must exist and already be sized to hold the place.
void put(InventoryBase& inventory, int32_t group, int32_t place, ItemBase* item) {
    inventory.getGroup(group)->setItem(place, item);
}

// How a compared item reads: the hero's own tool-tip, in comparison form.
std::string tipOf(const PlayerClient& hero, const ItemBase* item) {
    // The flag has to match the form the comparison itself uses, or the expected text would differ
    // from the real one. The hero is the viewer even when a recruit wears the item.
    ItemTooltipFlags flags;
    flags.comparison = true;
    std::string text;
    item->buildTooltip(&hero, nullptr, flags, text);
    return text;
}

// Gives each test running systems and a fresh hero with sized, empty groups. There is no covenant
// mirror until a test calls covenant(), because several cases depend on its absence.
class ItemComparison : public ::testing::Test {
protected:
    // The systems in env_ come up in the initializer list, so gClientSystem can be used in the
    // body. hero_ is taken from the unique_ptr that owns the hero.
    ItemComparison() : env_(databaseSetup(fixturePath("client/uianswers"), {"gameData", "clientHost"})) {
        GameClient::setup();
        gClientSystem->hero = std::make_unique<PlayerClient>();
        hero_ = gClientSystem->hero.get();
        sizeGroups(*hero_->inventory);
    }
    // Runs before env_ is destroyed, so the hero and the game client go while the systems are
    // still up. The player list, the multiplayer flag and the state are reset for every test,
    // though only the slot test changes them.
    ~ItemComparison() override {
        gClientSystem->playerList = PlayerList();
        gClientSystem->multiplayer = false;
        gClientSystem->state = ClientState::Idle;
        gClientSystem->hero.reset();
        delete gGameClient;
        gGameClient = nullptr;
    }
    // The player covenant's mirror with four recruit slots, 1 and 3 filled
    // (Brom and Edda), and the covenant index own.
    PlayerCovenantClient& covenant(int32_t own = 0) {
        // Installs a new mirror on each call, so references to an earlier mirror or its recruits
        // must not be kept.
        gGameClient->setPlayerCovenant(std::make_unique<PlayerCovenantClient>());
        PlayerCovenantClient& mirror = *gClientSystem->covenantMirror();
        mirror.index = own;
        mirror.recruits.clear();
        // After the clear, the resize gives four null slots; 0 and 2 stay null and serve as the
        // empty slots that the keys skip and the text falls back from.
        mirror.recruits.resize(4);
        for (const auto& [slot, name] : {std::pair{1, "Brom"}, std::pair{3, "Edda"}}) {
            auto recruit = std::make_unique<RecruitClient>();
            recruit->name = name;
            sizeGroups(*recruit->inventory);
            mirror.recruits[size_t(slot)] = std::move(recruit);
        }
        return mirror;
    }
    // Valid only after covenant(), and only for slots 1 and 3, as the other slots hold null.
    InventoryBase& recruitInventory(int32_t slot) {
        return *gClientSystem->covenantMirror()->recruits[size_t(slot)]->inventory;
    }
    std::string compare(const ItemBase* item) {
        std::string text;
        hero_->getItemComparisonText(item, false, false, text);
        return text;
    }

    // Declared first so that it is built before the constructor body runs and destroyed after the
    // destructor body has released the client objects.
    SystemsEnvironment env_;
    // Not owned: gClientSystem->hero holds the object.
    PlayerClient* hero_ = nullptr;
};

}  // namespace

// Runs a table in which each row arranges the worn items and writes the exact text it wants, then
// compares that with what the hero answers for the item the row returns.
TEST_F(ItemComparison, EachKindOfItemComparesWithWhatIsWornWhereItWouldGo) {
    using Arrange = std::function<const ItemBase*(PlayerClient&, std::string&)>;
    // The arranging function sets up state and fills the wanted text in one step, since that text
    // depends on items it has just made.
    struct Row {
        const char* name;
        Arrange arrange;
    };
    PlayerClient& hero = *hero_;
    InventoryBase& own = *hero.inventory;
    // Pointed-at items that lie nowhere.
    std::vector<std::unique_ptr<ItemClient>> spare;
    // The items stay owned by spare until the test ends. Growing the vector moves only the
    // unique_ptrs, so pointers handed out earlier remain valid.
    auto loose = [&spare](const char* name, int32_t type) -> const ItemBase* {
        spare.emplace_back(makeItem(name, type));
        return spare.back().get();
    };
    const std::vector<Row> rows = {
        {"no item", [](PlayerClient&, std::string& want) -> const ItemBase* { return want = "", nullptr; }},
        {"a bag (type above the equipment)",
         [&loose](PlayerClient&, std::string& want) { return want = "", loose("Sack", ItemType::Bag); }},
        {"either hand has no place of its own",
         [&loose](PlayerClient&, std::string& want) { return want = "", loose("Knife", ItemType::HandEither); }},
        {"the hero's helm",
         [&own, &loose](PlayerClient& h, std::string& want) {
             // The worn and the pointed-at item have different names, so a text describing the
             // wrong one would fail.
             ItemClient* worn = makeItem("Iron Cap", ItemType::Head);
             put(own, Group::Equipment, Place::Head, worn);
             want = kHeroHeader + tipOf(h, worn);
             return loose("Horned Helm", ItemType::Head);
         }},
        {"a ring shows both rings",
         [&own, &loose](PlayerClient& h, std::string& want) {
             ItemClient* first = makeItem("Copper Band", ItemType::Ring);
             ItemClient* second = makeItem("Jade Loop", ItemType::Ring);
             put(own, Group::Equipment, Place::Ring1, first);
             put(own, Group::Equipment, Place::Ring2, second);
             // The two tips are parted by a blank line, first ring place first.
             want = kHeroHeader + tipOf(h, first) + "\n\n" + tipOf(h, second);
             return loose("Bone Ring", ItemType::Ring);
         }},
        {"an amulet with only the second worn",
         [&own, &loose](PlayerClient& h, std::string& want) {
             ItemClient* second = makeItem("Owl Charm", ItemType::Jewelry);
             put(own, Group::Equipment, Place::Jewelry2, second);
             // The separator is written even though the first place is empty: the header's own
             // line end plus these two give three in a row before the second tip.
             want = kHeroHeader + "\n\n" + tipOf(h, second);
             return loose("Fox Charm", ItemType::Jewelry);
         }},
        {"nothing worn there",
         [&loose](PlayerClient&, std::string& want) {
             want = kHeroHeader + "  $$NoComparisonItem$$";
             return loose("Boots", ItemType::Feet);
         }},
        {"a recruit's armour",
         [this, &loose](PlayerClient& h, std::string& want) {
             // The mirror must exist before anything is put on a recruit, because the recruit's
             // inventory lives in it.
             covenant();
             h.comparedPlayer = 1;
             ItemClient* worn = makeItem("Quilted Coat", ItemType::Chest);
             put(recruitInventory(1), Group::Equipment, Place::Chest, worn);
             // For a recruit the first header line names the wearer instead of using
             // $$CurrentlyEquipped$$; the instruction line stays the same.
             want = "\n\n" + makeLocToken("EquippedBy", "%s", "Brom") +
                    "\n^c008$$EquippedComparisonInstructions$$^c145\n" + tipOf(h, worn);
             return loose("Scale Coat", ItemType::Chest);
         }},
        {"a recruit cannot wear a helm",
         [this, &loose](PlayerClient& h, std::string& want) {
             covenant();
             h.comparedPlayer = 3;
             // The refusal has its own token, distinct from the $$NoComparisonItem$$ of a place
             // that is allowed but empty.
             want = "\n\n" + makeLocToken("EquippedBy", "%s", "Edda") +
                    "\n^c008$$EquippedComparisonInstructions$$^c145\n  $$RecruitCantHold$$";
             return loose("Horned Helm", ItemType::Head);
         }},
        {"a recruit's empty weapon hand",
         [this, &loose](PlayerClient& h, std::string& want) {
             covenant();
             h.comparedPlayer = 3;
             want = "\n\n" + makeLocToken("EquippedBy", "%s", "Edda") +
                    "\n^c008$$EquippedComparisonInstructions$$^c145\n  $$NoComparisonItem$$";
             return loose("Cleaver", ItemType::HandPrimary);
         }},
        {"an empty recruit slot falls back to the hero",
         [this, &loose](PlayerClient& h, std::string& want) {
             covenant();
             // Slot 2 is null in the mirror, so the header must be the hero's again.
             h.comparedPlayer = 2;
             want = kHeroHeader + "  $$NoComparisonItem$$";
             return loose("Gloves", ItemType::Hands);
         }},
        {"a guard against its house place",
         [this, &own, &loose](PlayerClient& h, std::string& want) {
             covenant();
             // The index counts from 0 and the header from 1: comparedGuard 1 looks at place 1 of
             // the hero's own House group and reads as slot 2.
             h.comparedGuard = 1;
             ItemClient* placed = makeItem("Old Sentry", ItemType::Guard);
             put(own, Group::House, 1, placed);
             want = "\n\n" + makeLocToken("InGuardSlotX", "%d", 2) + "\n^c008$$GuardSlotCompareScroll$$^c145\n" +
                    tipOf(h, placed);
             return loose("New Sentry", ItemType::Guard);
         }},
        {"a relic against an empty place",
         [this, &loose](PlayerClient& h, std::string& want) {
             covenant();
             h.comparedRelic = 2;
             // Index 2 reads as slot 3, and an empty house place has a different token from an
             // empty equipment place.
             want = "\n\n" + makeLocToken("InRelicSlotX", "%d", 3) +
                    "\n^c008$$RelicSlotCompareScroll$$^c145\n  $$GuardRelicCompareNone$$";
             return loose("Standing Stone", ItemType::Relic);
         }},
        {"a relic without a covenant mirror",
         [&loose](PlayerClient&, std::string& want) { return want = "", loose("Standing Stone", ItemType::Relic); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty hero and no covenant.
        hero.comparedPlayer = -1;
        // Guard and relic places start at 0, while the compared player starts at -1, which stands
        // for the hero.
        hero.comparedGuard = hero.comparedRelic = 0;
        gGameClient->setPlayerCovenant(nullptr);
        sizeGroups(own);
        // Deletes what the previous row put on the hero and nulls the slots, so no worn item leaks
        // into the next row's text.
        for (int32_t g : {Group::Equipment, Group::House})
            for (int32_t i = 0; i < own.getGroup(g)->slotCount; ++i) {
                delete own.getGroup(g)->items[size_t(i)];
                own.getGroup(g)->items[size_t(i)] = nullptr;
            }
        std::string want;
        // Has to come before compare(), as it sets both the state and the wanted text.
        const ItemBase* pointed = row.arrange(hero, want);
        EXPECT_EQ(compare(pointed), want);
        // The mode follows the pointed-at item's type even in rows whose text is empty, such as
        // the bag. Without an item there is no type to check.
        if (pointed) {
            EXPECT_EQ(hero.comparisonMode, pointed->itemType);
        }
    }
    // An empty recruit slot is let go, so the keys start again from the hero.
    covenant();
    // The table checks only the text of this fallback; here the index itself must return to -1.
    hero.comparedPlayer = 2;
    compare(loose("Gloves", ItemType::Hands));
    EXPECT_EQ(hero.comparedPlayer, -1);
}

// Presses the keys through their console commands and records the index after each press, so both
// the skipping and the wrapping show in the sequence.
TEST_F(ItemComparison, TheKeysStepRecruitsPastEmptySlotsAndWrapGuardAndRelicPlaces) {
    // Without the covenant's mirror nothing moves.
    hero_->cycleComparison(1);
    EXPECT_EQ(hero_->comparedPlayer, -1);
    covenant();
    struct Row {
        int32_t mode;
        // A pointer to member lets one table watch the player, relic or guard index.
        int32_t PlayerClient::*field;
        int32_t step;
        std::vector<int32_t> seen;
    };
    // With recruits in slots 1 and 3, stepping forward from -1 passes 0 to reach 1, passes 2 to
    // reach 3, then returns to -1. Relic and guard places skip nothing and wrap within 0 to 3, so
    // a step back from 0 gives 3.
    const std::vector<Row> rows = {
        {ItemType::Head, &PlayerClient::comparedPlayer, 1, {1, 3, -1, 1}},
        {ItemType::Head, &PlayerClient::comparedPlayer, -1, {3, 1, -1, 3}},
        {ItemType::Relic, &PlayerClient::comparedRelic, 1, {1, 2, 3, 0}},
        {ItemType::Relic, &PlayerClient::comparedRelic, -1, {3, 2, 1, 0}},
        {ItemType::Guard, &PlayerClient::comparedGuard, -1, {3, 2, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + " by " + std::to_string(row.step));
        // Set directly here; in use it is left by the last comparison, so the keys act on the kind
        // of item last pointed at.
        hero_->comparisonMode = row.mode;
        hero_->comparedPlayer = -1;
        hero_->comparedGuard = hero_->comparedRelic = 0;
        std::vector<int32_t> seen;
        for (size_t i = 0; i < row.seen.size(); ++i) {
            // The spelling is part of the command name and must match the registered one.
            gCommandSystem->executeLine(row.step > 0 ? "NextItemComparision" : "PrevItemComparision", true);
            seen.push_back(hero_->*row.field);
        }
        EXPECT_EQ(seen, row.seen);
    }
    // The guard mode leaves the compared recruit where it was.
    hero_->comparedPlayer = 1;
    // The mode is still Guard from the last row, so this step must not touch the recruit index.
    hero_->cycleComparison(1);
    EXPECT_EQ(hero_->comparedPlayer, 1);
}

// Reads real item slots, first for a bag item and then for loot held by three kinds of target.
TEST_F(ItemComparison, AnItemSlotsTipCarriesTheComparisonAndNoLootHintForAnotherPlayer) {
    ASSERT_TRUE(uiClientInstalled());
    // The own covenant index is 2, which the rows below match or miss.
    covenant(2);
    InventoryBase& own = *hero_->inventory;
    ItemClient* worn = makeItem("Iron Cap", ItemType::Head);
    put(own, Group::Equipment, Place::Head, worn);
    put(own, Group::Bag1, 0, makeItem("Horned Helm", ItemType::Head));
    // Unidentified goods of whoever the hero deals with: the loot hint
    // stands in for the identify hint unless they are not the hero's to take.
    ItemClient* goods = makeItem("Strange Hood", ItemType::Head);
    // Unidentified and with one prefix, so the tip has an identify hint to show or to replace.
    goods->identified = false;
    goods->prefixCount = 1;
    put(own, Group::Loot, 0, goods);

    UIItemSlot bagSlot;
    bagSlot.group = Group::Bag1, bagSlot.index = 0;
    std::string tip, extra;
    ASSERT_TRUE(bagSlot.getToolTip(0, 0, tip, extra));
    // Searches instead of comparing whole texts, because the tip begins with the pointed-at helm's
    // own description.
    EXPECT_NE(tip.find(kHeroHeader + tipOf(*hero_, worn)), std::string::npos) << tip;

    gClientSystem->multiplayer = true;
    gClientSystem->state = ClientState::InGame;
    PlayerListEntry listed;
    listed.entity = 40;
    gClientSystem->playerList.slots.push_back(listed);
    struct Row {
        const char* name;
        int32_t entity;
        int32_t covenant;
        bool lootHint;
    };
    // Entity 40 shares the covenant but is on the player list, 41 shares it and is not listed, 42
    // belongs to covenant 5. Only 41 passes both conditions and gets the loot hint.
    for (const Row& row :
         {Row{"another player of our covenant", 40, 2, false}, Row{"a mirror of our covenant", 41, 2, true},
          Row{"a mirror of another covenant", 42, 5, false}}) {
        SCOPED_TRACE(row.name);
        EntityClient* target = gGameClient->makeEntity(row.entity);
        target->covenant = row.covenant;
        // The loot slot names only a group and an index; whose goods they are comes from the
        // hero's target.
        hero_->target = row.entity;
        UIItemSlot lootSlot;
        lootSlot.group = Group::Loot, lootSlot.index = 0;
        // Cleared so that a hint left from the previous row cannot be found again.
        tip.clear();
        ASSERT_TRUE(lootSlot.getToolTip(0, 0, tip, extra));
        // Together with the next check this demands exactly one of the two hints.
        EXPECT_EQ(tip.find("$$RightClickToLoot$$") != std::string::npos, row.lootHint) << tip;
        EXPECT_EQ(tip.find("$$RightClickToIdentify$$") != std::string::npos, !row.lootHint) << tip;
        EXPECT_NE(tip.find(kHeroHeader + tipOf(*hero_, worn)), std::string::npos) << tip;
    }
}
