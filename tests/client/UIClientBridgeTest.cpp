// The client's answers to the interface: names from other machines shown as
// plain text, the one folder of a user's character files, the hero's class,
// trees and skills, what an entity's definition says of it, and the player
// covenant's flags and offers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/QuestClient.h"
#include "client/RecruitClient.h"
#include "client/UIClientBridge.h"
#include "engine/core/GameClock.h"
#include "engine/data/Database.h"
#include "gamedata/CovenantTrait.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "shared/TradeTerm.h"
#include "support/TestSupport.h"

// Exercises uiClient(), the interface's read access to the client, by writing state straight into
// gClientSystem and gGameClient and comparing the texts, numbers, flags and filled structs it
// answers with. This test runs on the bare client host; the fixture below builds a game client and
// a hero for the other tests and takes them down before the systems go. Entity tests put a mirror
// in the table with mirror(), aim hero_->target at its slot and read it back through selected().
// Missing things are asked about too, and answer with empty text, -1, 0 or false depending on the
// question.
TEST(UIClientBridge, PeersNamesShowAsPlainText) {
    SystemsEnvironment env(databaseSetup(fixturePath("client/creation"), {"clientHost"}));
    ASSERT_TRUE(uiClientInstalled());
    PlayerListEntry entry;
    entry.entity = 12;
    // The raw name has a ^c001 prefix and $$ marks around the word. The expected answer is the
    // bare word, so both must be stripped rather than passed on for the interface to act on.
    entry.name = "^c001$$Quit$$";
    entry.heroLevel = 4;
    gClientSystem->playerList.slots.push_back(entry);
    UIClientAccess& client = uiClient();
    EXPECT_EQ(client.text(UIText::PlayerListName, 0, 0, {}), "Quit");
    // The same entry is found here by its entity number 12, where the line before found it by its
    // slot 0.
    EXPECT_EQ(client.text(UIText::PlayerNameByEntity, 12, 0, {}), "Quit");
    EXPECT_EQ(client.number(UINumber::PlayerEntityOfSlot, 0, 0, {}), 12);
    // Slot 1 is one past the single entry, and -1 is the answer because it can't be mistaken for
    // an entity number.
    EXPECT_EQ(client.number(UINumber::PlayerEntityOfSlot, 1, 0, {}), -1);
    EXPECT_EQ(client.number(UINumber::PlayerLevelOfSlot, 0, 0, {}), 4);
    // The folder part of the typed name is dropped before the path is built, so "../x" can't lead
    // out of chars/.
    EXPECT_EQ(client.characterPath("../x", ".cov"), "chars/x.cov");
    // Without a hero the hero's questions give the missing answers.
    EXPECT_FALSE(client.hasHero());
    // The missing answer depends on the question: a quest id answers -1, while the equipment state
    // answers 0.
    EXPECT_EQ(client.number(UINumber::QuestSlotId, 7, 0, {}), -1);
    EXPECT_EQ(client.number(UINumber::EquipmentState, 99, 0, {}), 0);
}

namespace {
// A hero of the fixture's two-tree class, and mirrors of the fixture's
// monster types in the entity table.
class UIClientAnswers : public ::testing::Test {
protected:
    // env_ is built in the initializer list because the body already needs the database and the
    // client system. The hero must exist before setFakePlayerClass is called, so that there is one
    // to receive the class.
    UIClientAnswers() : env_(databaseSetup(fixturePath("client/uianswers"), {"gameData", "clientHost"})) {
        GameClient::setup();
        gClientSystem->hero = std::make_unique<PlayerClient>();
        gClientSystem->setFakePlayerClass("ClassReaver");
        hero_ = gClientSystem->hero.get();
    }
    // Stands in for an entity the server would have announced: the definition index and entry are
    // set first, then the fields are loaded from that entry. The pointer belongs to the entity
    // table; calling this again for a slot makes that slot's entity anew.
    EntityClient* mirror(int32_t slot, const char* entry) {
        EntityClient* e = gGameClient->makeEntity(slot);
        e->definition = int32_t(gDatabase->findEntry(entry)->index);
        e->definitionEntry = gDatabase->getEntry(e->definition);
        e->loadFromDatabase(e->definitionEntry);
        return e;
    }
    // A refused query fails the test without stopping it, and the caller then gets a default
    // UIEntityInfo.
    UIEntityInfo selected() {
        UIEntityInfo info;
        EXPECT_TRUE(uiClient().entity(UIClientAccess::kCurrentTarget, 0, info));
        return info;
    }
    // The hero and the game client go in the body, while env_ is still alive; as a member it is
    // destroyed after the body has run. The pointer is cleared so that the next test's setup
    // doesn't meet a stale one.
    ~UIClientAnswers() override {
        gClientSystem->hero.reset();
        delete gGameClient;
        gGameClient = nullptr;
    }
    SystemsEnvironment env_;
    // Borrowed from gClientSystem->hero, so it dangles as soon as a test resets the hero.
    PlayerClient* hero_ = nullptr;
};
}  // namespace

TEST_F(UIClientAnswers, TheHerosClassTreesAndSkillsByTheirPlaces) {
    UIClientAccess& client = uiClient();
    // The table is read twice, with the hero and without. The fixture's class has two trees, so
    // tree places 2 and -1 lie just outside, as skill places 2 and -1 do for the two named skills.
    const std::tuple<UIText, int32_t, const char*> rows[] = {
        {UIText::HeroClassName, 0, "Reaver"}, {UIText::SkillTreeName, 0, "Blade"}, {UIText::SkillTreeName, 1, "Ward"},
        {UIText::SkillTreeName, 2, ""},       {UIText::SkillTreeName, -1, ""},     {UIText::SkillName, 0, "Cleave"},
        {UIText::SkillName, 1, "Guard"},      {UIText::SkillName, 2, ""},          {UIText::SkillName, 20, ""},
        {UIText::SkillName, -1, ""},
    };
    for (const auto& [which, n, text] : rows) EXPECT_EQ(client.text(which, n, 0, {}), text) << int(which) << " " << n;
    gClientSystem->hero.reset();
    // Without a hero even the rows that had a name must answer with empty text.
    for (const auto& [which, n, text] : rows) EXPECT_EQ(client.text(which, n, 0, {}), "") << int(which) << " " << n;
}

TEST_F(UIClientAnswers, TheHerosSkillsAsTheSkillSlotsSeeThem) {
    UIClientAccess& client = uiClient();
    UISkillView view;
    ASSERT_TRUE(client.heroSkill(0, 1, view));
    // The view points at the hero's own skill object, not at a copy, so it must not be used once
    // the hero is gone.
    EXPECT_EQ(view.object, hero_->getSkill(0, 1));
    ASSERT_NE(view.definition, nullptr);
    // The definition's base name "Guarding" is a different text from the "Guard" that SkillName
    // answers for the same place.
    EXPECT_EQ(view.definition->baseName, "Guarding");
    EXPECT_EQ(view.maxLevel, 1);
    // The tree's layout puts both skills of the first tree inside the tree.
    for (float f : {view.layoutX, view.layoutY}) {
        EXPECT_GT(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
    UISkillView cleave;
    ASSERT_TRUE(client.heroSkill(0, 0, cleave));
    // Differing x positions show that the layout is read for each skill rather than once for the
    // tree.
    EXPECT_NE(cleave.layoutX, view.layoutX);
    EXPECT_NE(client.heroSkillText(0, 0, UIClientAccess::SkillText::Description), "");
    // These are a place past the first tree's two skills, the first place of the second tree,
    // which has a name but no skill there, a negative tree and a place far out of range.
    for (const auto& [tree, index] : {std::pair{0, 2}, std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 20}}) {
        EXPECT_FALSE(client.heroSkill(tree, index, view)) << tree << " " << index;
        EXPECT_EQ(client.heroSkillText(tree, index, UIClientAccess::SkillText::Cost), "") << tree << " " << index;
    }
    int32_t tree = -1, index = -1;
    // Starting from -1 shows that the call writes both values, since the expected answer is 0 and
    // 0.
    client.weaponAttackSkill(tree, index);
    EXPECT_EQ(std::make_pair(tree, index), std::make_pair(0, 0));
    gClientSystem->hero.reset();
    EXPECT_FALSE(client.heroSkill(0, 1, view));
    EXPECT_FALSE(client.useHeroSkill(0, 1));
    // Both variables still hold 0 from the call above, so reading -1 proves that the call
    // overwrites them when there is no hero, instead of leaving them alone.
    client.weaponAttackSkill(tree, index);
    EXPECT_EQ(std::make_pair(tree, index), std::make_pair(-1, -1));
}

TEST_F(UIClientAnswers, AnEntitysDefinitionNamesItsTradeAndItsTimedAction) {
    struct Row {
        const char* entry;
        bool vendor, repairs, gambler, archetype;
    };
    // Both traders are vendors; what tells them apart is that one repairs and the other gambles.
    const Row rows[] = {{"Smith", true, true, false, true}, {"Dicer", true, false, true, true}};
    for (const Row& row : rows) {
        mirror(5, row.entry);
        // The hero's target is a table slot number, and kCurrentTarget in selected() follows it to
        // the mirror made above.
        hero_->target = 5;
        const UIEntityInfo e = selected();
        EXPECT_EQ(e.vendor, row.vendor) << row.entry;
        EXPECT_EQ(e.repairs, row.repairs) << row.entry;
        EXPECT_EQ(e.gambler, row.gambler) << row.entry;
        EXPECT_FALSE(e.guardVendor) << row.entry;
        // Just the presence of an archetype is compared, so a row needs no pointer.
        EXPECT_EQ(e.archetype != nullptr, row.archetype) << row.entry;
        EXPECT_FALSE(e.timedEvent) << row.entry;
    }
    gGameClient->getEntity(5)->timerKind = 3;  // opening a chest
    EXPECT_TRUE(selected().timedEvent);
    // The timer's kind is passed through as the event type, and a kind of 3 is enough to turn
    // timedEvent on.
    EXPECT_EQ(selected().timedEventType, 3);
    // The hero's own action runs on its table entity.
    mirror(7, "Smith")->timerKind = 8;
    // The kind 8 was set on the table entity in slot 7 and not on hero_, so the answer below
    // depends on this link.
    hero_->setTableEntity(7);
    UIEntityInfo own;
    ASSERT_TRUE(uiClient().entity(1, 0, own));
    EXPECT_TRUE(own.isHero);
    EXPECT_EQ(own.timedEventType, 8);
}

TEST_F(UIClientAnswers, ARecruitsSkillsByTheirBaseNames) {
    mirror(5, "Smith");
    hero_->target = 5;
    EXPECT_EQ(uiClient().text(UIText::RecruitSkills, 0, 0, {}), "");  // no covenant
    auto own = std::make_unique<CovenantClient>();
    auto recruit = std::make_unique<RecruitClient>();
    // The covenant's recruit is matched to the targeted mirror by entity number, so both must
    // carry the same one.
    recruit->entityNumber = gGameClient->getEntity(5)->entityNumber();
    // The -1 in the middle is an empty skill place. It has to be skipped without ending the list,
    // as Cleaving after it is still expected.
    recruit->skills = {DatabaseIndex(gDatabase->findEntry("SkillGuard")->index), DatabaseIndex(-1),
                       DatabaseIndex(gDatabase->findEntry("SkillCleave")->index)};
    own->recruits.push_back(std::move(recruit));
    gGameClient->setPlayerCovenant(std::move(own));
    // Names come in the order of the recruit's list, each followed by a line break, the last one
    // included.
    EXPECT_EQ(uiClient().text(UIText::RecruitSkills, 0, 0, {}), "Guarding\nCleaving\n");
}

TEST_F(UIClientAnswers, TradeAndPowerFromTheHerosState) {
    UIClientAccess& client = uiClient();
    PlayerListEntry entry;
    entry.entity = 12;
    entry.name = "^c001$$Quit$$";
    gClientSystem->playerList.slots.push_back(entry);
    EXPECT_EQ(client.number(UINumber::TradeRequester, 0, 0, {}), -1);
    EXPECT_EQ(client.text(UIText::TradeRequesterName, 0, 0, {}), "");
    // The sender is an entity number. Its name is looked up in the player list, where slot 0 holds
    // entity 12, and is stripped as any peer's name is.
    hero_->tradeRequestSender = 12;
    EXPECT_EQ(client.number(UINumber::TradeRequester, 0, 0, {}), 12);
    EXPECT_EQ(client.text(UIText::TradeRequesterName, 0, 0, {}), "Quit");

    struct Row {
        int32_t openTrade, otherFinalized;
        bool finalizedOtherSide;
    };
    // The other side counts as final when its finalized offer is the trade now open. Two values of
    // -1 are equal but mean no trade, and 2 against an open 3 is a different offer, so both give
    // false.
    for (const Row& row : {Row{-1, -1, false}, Row{3, -1, false}, Row{3, 2, false}, Row{3, 3, true}}) {
        hero_->openTrade = row.openTrade;
        hero_->otherFinalizedOffer = row.otherFinalized;
        EXPECT_EQ(client.flag(UIFlag::TradeFinalizedOtherSide), row.finalizedOtherSide)
            << row.openTrade << " " << row.otherFinalized;
    }
    // Seconds become tenths rounded up: 0.01 s is 0.1 tenths and shows as 1, so a timer still
    // running doesn't read as 0.
    for (const auto& [seconds, tenths] : {std::pair{0.0f, 0}, std::pair{0.01f, 1}, std::pair{1.5f, 15}}) {
        hero_->offerChangeTimer = seconds;
        EXPECT_EQ(client.number(UINumber::TradeWaitTenths, 0, 0, {}), tenths) << seconds;
    }
    EXPECT_FALSE(client.flag(UIFlag::RequestingTrade));
    hero_->tradeRequestPending = true;
    EXPECT_TRUE(client.flag(UIFlag::RequestingTrade));

    // The second skill of the first tree costs 5.
    for (const auto& [power, low] : {std::pair{4, true}, std::pair{5, false}}) {
        // Power equal to the cost is enough: 4 is low against 5, and 5 is not.
        hero_->stats.set(CharacterStat::Power, power);
        EXPECT_EQ(client.flag(UIFlag::LowManaSkill), low) << power;
    }
}

TEST_F(UIClientAnswers, TheMostUrgentQuestsTitleAndTimeLeft) {
    UIClientAccess& client = uiClient();
    EXPECT_EQ(client.text(UIText::UrgentQuestTitle, 0, 0, {}), "");
    EXPECT_EQ(client.text(UIText::UrgentQuestTime, 0, 0, {}), "");
    // The quest below keeps a plain pointer to this local definition, so the quest has to leave
    // the list before the test returns.
    QuestDefinition timed;
    timed.maxTime = 600.0f;
    timed.important = true;  // urgent without being held
    timed.titleText = "QuestTitleHire";
    auto quest = std::make_unique<QuestClient>();
    quest->definition = &timed;
    quest->questId = 77;
    quest->level = 0;
    quest->goal = 1;
    gGameClient->clock = GameClock::make(10, 0.0f);
    // The deadline lies 95 seconds after the clock, which is one minute and 35 seconds, written
    // below as " 1:35" with a space before the single-digit minute.
    quest->deadline = GameClock::make(10, 95.0f);
    gGameClient->quests.push_back(std::move(quest));
    // The title comes as a text tag with its arguments, still to be resolved by whoever shows it.
    EXPECT_EQ(client.text(UIText::UrgentQuestTitle, 0, 0, {}), "$$QuestTitleHire~<1@@@@>~$$");
    EXPECT_EQ(client.text(UIText::UrgentQuestTime, 0, 0, {}), " 1:35");
    // A failed quest stops being urgent although its deadline has not passed.
    gGameClient->quests.back()->failed = true;
    EXPECT_EQ(client.text(UIText::UrgentQuestTitle, 0, 0, {}), "");
    gGameClient->quests.pop_back();
}

TEST_F(UIClientAnswers, SlotsReadItemsByPlaceAndKeepTheQuickUseRecords) {
    auto* potion = new ItemClient();
    potion->textureName = "Textures/potion.tga";
    potion->maxStack = 5;
    potion->stackCount = 3;
    potion->noDrop = true;
    // The group gets its full size before the item goes in, so that Waist is a place inside it.
    hero_->inventory->setGroupSize(InventoryGroupIndex::Equipment, EquipedLocation::Count);
    hero_->inventory->getGroup(InventoryGroupIndex::Equipment)->setItem(EquipedLocation::Waist, potion);
    UIClientAccess& client = uiClient();
    UIItemInfo info;
    ASSERT_TRUE(client.item(InventoryGroupIndex::Equipment, EquipedLocation::Waist, info));
    EXPECT_EQ(info.texture, "Textures/potion.tga");
    EXPECT_EQ(std::make_tuple(info.count, info.maxStack, info.noDrop), std::make_tuple(3, 5, true));
    // Places in use are counted, not pieces: the stack of three potions is one item.
    EXPECT_EQ(client.groupItems(InventoryGroupIndex::Equipment), 1);
    // Empty places, places past the group and a loot bag without a container
    // hold nothing.
    for (const auto& [group, index] :
         {std::pair{1, 8}, std::pair{1, 99}, std::pair{1, -1}, std::pair{16, 0}, std::pair{-3, 0}, std::pair{40, 0}})
        EXPECT_FALSE(client.item(group, index, info)) << group << " " << index;
    const int32_t record[4] = {1, 0, 2, -1};
    client.setUseSlotRecord(3, record);
    int32_t out[4] = {};
    ASSERT_TRUE(client.useSlotRecord(3, out));
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), std::vector<int32_t>(record, record + 4));
    // Slot 9 was never written, so it answers with the default record, whose first value is 2 and
    // the rest -1.
    ASSERT_TRUE(client.useSlotRecord(9, out));
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{2, -1, -1, -1}));
}

TEST_F(UIClientAnswers, ThePlayersCovenantTellsItsTownAttackAnAlliesRaidAndItsOffers) {
    for (int32_t c = 0; c < 3; ++c) gGameClient->getCovenant(c, true)->index = c;
    gGameClient->setPlayerCovenant(std::make_unique<PlayerCovenantClient>());
    PlayerCovenantClient& own = *gClientSystem->covenantMirror();
    // The player's covenant takes index 2, which leaves 1 free to play the ally and the trading
    // partner.
    own.index = 2;
    UICovenantInfo info;
    ASSERT_TRUE(uiClient().covenant(UIClientAccess::kPlayerCovenant, info));
    EXPECT_FALSE(info.beingAttacked || info.allyBeingRaided);
    EXPECT_EQ(info.covenantWithOffers, -1);

    own.alert = true;
    // The ally's raid needs both steps: the treaty that makes covenant 1 an ally, and extraFlag on
    // that covenant's own mirror.
    own.setTreaty(1, CovenantTreaty::Alliance);
    gGameClient->getCovenant(1, false)->extraFlag = true;
    ClientTradeOffer offer;
    offer.terms.push_back(ClientTradeTerm{1, TradeTermKind::Crystals, 3});
    own.setOffer(1, offer);
    ASSERT_TRUE(uiClient().covenant(UIClientAccess::kPlayerCovenant, info));
    EXPECT_TRUE(info.beingAttacked);
    EXPECT_TRUE(info.allyBeingRaided);
    EXPECT_EQ(info.covenantWithOffers, 1);
    // Dropping the covenant leaves the reference own dangling, so this has to stay last.
    gGameClient->setPlayerCovenant(nullptr);
}

TEST_F(UIClientAnswers, ACovenantsTraitsInTheirOrder) {
    CovenantTrait first, second;
    first.Name = "First";
    second.Name = "Second";
    for (int32_t i = 0; i < 2; ++i) gGameClient->getCovenant(i, true)->index = i;
    CovenantClient* c = gGameClient->getCovenant(1, false);
    // The traits are locals held by address, put in reverse of their declaration so that an answer
    // sorted by name would fail.
    c->traits = {&second, &first};
    UICovenantInfo info;
    ASSERT_TRUE(uiClient().covenant(1, info));
    EXPECT_EQ(info.traits, (std::vector<const CovenantTrait*>{&second, &first}));
    // Clearing the list checks the empty case and also removes the pointers before the locals die.
    c->traits.clear();
    ASSERT_TRUE(uiClient().covenant(1, info));
    EXPECT_TRUE(info.traits.empty());
}

// A stat bar of entity type Client shows the multiplayer player of its slot.
TEST_F(UIClientAnswers, AMultiplayerPlayersBarByItsSlot) {
    gClientSystem->playerList.slots.resize(2);
    gClientSystem->playerList.slots[1].health = 30;
    gClientSystem->playerList.slots[1].maxHealth = 80;
    UIClientAccess& client = uiClient();
    // The flag chooses between the current health, false, and the maximum, true.
    EXPECT_EQ(client.playerSlotBar(1, false), 30);
    EXPECT_EQ(client.playerSlotBar(1, true), 80);
    // Slots -1 and 2 lie just outside the two entries, and both bars read 0 there.
    for (int32_t slot : {-1, 2}) {
        EXPECT_EQ(client.playerSlotBar(slot, false), 0) << slot;
        EXPECT_EQ(client.playerSlotBar(slot, true), 0) << slot;
    }
    gClientSystem->playerList.slots.clear();
}
