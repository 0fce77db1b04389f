// Trades between two heroes of the hero fixture, Ann (client 0) and Bob
// (client 1), driven by their command lines through the capturing host: the
// request and the handshake, the offers and their versions, netted money, the
// checks that refuse a trade whole, the items that find no room, the partner
// who leaves, and the donation to a townsperson.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/HeroWorld.h"
#include "server/PlayerRoster.h"
#include "server/PlayerTrades.h"
#include "server/Quest.h"
#include "server/QuestBook.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/ItemGround.h"
#include "support/PrintCapture.h"

namespace {
namespace Group = InventoryGroupIndex;

// The kinds of a trade term. The offer lines spell them as plain numbers after a side, so "0 6
// 100" is 100 money from the sender and "0 7 n" is the item in the sender's packed slot n.
constexpr int32_t kMoney = 6;
constexpr int32_t kItem = 7;
// fillBobsBag fills exactly this many slots. If the fixture bag held more, a traded item would
// still find room and the cases with a full receiver would not test what they claim.
constexpr int32_t kBagSlots = 8;

// Packs an inventory place into one term value: the group in the low 16 bits, the slot above them.
// Group 2, slot 5 gives 2 + 5 * 65536 = 327682. The group must be non-negative and fit in 16 bits,
// or it would run into the slot.
int32_t itemTerm(int32_t group, int32_t slot) { return group | (slot << 16); }

// The two heroes in a fresh fixture world, each with one bag and 500 money.
struct TradeRig {
    TradeRig() {
        ann_ = world_.addHero(HeroTiles::at(3, 3, HeroTiles::kTown));
        bob_ = world_.addHero(HeroTiles::at(6, 3, HeroTiles::kTown));
        connection(0).setName("Ann");
        connection(1).setName("Bob");
        for (Player* hero : {ann_, bob_}) {
            // The bag goes in before any test puts items in Group::Bag1. As it passes through
            // give, it is watched too, so each conservation check also covers both bags.
            give(hero, Group::Main, 0, "FixtureBag");
            hero->stats().set(CharacterStat::Money, 500);
        }
        // Throws away what the setup itself sent, so that a test's first takeTexts returns only
        // texts the test caused.
        takeTexts(0);
        takeTexts(1);
    }
    ServerConnection& connection(int32_t client) { return world_.server().connections[size_t(client)]; }
    Player* hero(int32_t client) { return client == 0 ? ann_ : bob_; }
    // Runs the line at once, as the given client's hero, with no tick in between. The command
    // budget is refilled first, so that a test sending many lines in a row is not held back by the
    // limit on saved command lines.
    void send(const std::string& line, int32_t client) {
        connection(client).commandBudget().saved = Game::kMaxSavedCommandLines;
        gGame->runClientCommand(line, &connection(client), hero(client));
    }
    // Swapping with an empty vector also clears the connection's list, so each call returns only
    // what came since the last one. A second check on the same client needs the vector from the
    // first call, not a new call.
    std::vector<std::string> takeTexts(int32_t client) {
        std::vector<std::string> out;
        out.swap(connection(client).texts());
        return out;
    }
    static bool has(const std::vector<std::string>& texts, const std::string& fragment) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(fragment) != std::string::npos; });
    }
    // A new item of the entry in the hero's slot, watched to the end.
    ItemBase* give(Player* hero, int32_t group, int32_t slot, const char* entry) {
        Item* item = newFixtureItem(entry);
        hero->inventory()->putItem(group, slot, item);
        // Only a raw pointer is kept, for counting. The item itself is held by the inventory it
        // was put into, and later by whoever the trade gives it to.
        watched_.push_back(item);
        return item;
    }
    // Ann asks, Bob accepts: partners at the same version.
    void open() {
        // The request names no hero: it goes to the target of Ann's current action, so the action
        // must be set before the line is sent. Bob's startTrade then answers the request he has
        // received.
        ann_->setAction(PlayerActionCode::Trade, bob_->entityNumber());
        send("requestTrade", 0);
        send("startTrade", 1);
        EXPECT_EQ(gGame->trades().partnerOf(ann_), bob_);
        EXPECT_EQ(gGame->trades().partnerOf(bob_), ann_);
    }
    void confirm(int32_t client) {
        // The version is read at the moment of the call, so this confirms the terms as they stand
        // now. A confirmation grows stale only through an offer made after it.
        send("finalizeTrade " + std::to_string(gGame->trades().versionOf(hero(client))), client);
    }
    int32_t money(const Player* p) const { return p->stats().get(CharacterStat::Money); }

    // Where an item is held: the heroes' own groups and the ground.
    int32_t holders(const ItemBase* item) const {
        int32_t count = 0;
        for (const Player* p : {ann_, bob_})
            for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) {
                const InventorySlotGroup* g = p->inventory()->getGroup(group);
                // Linked groups are left out so that only a hero's own groups count; the expected
                // total is exactly 1 for an item held once.
                if (!g || g->linked) continue;
                count += int32_t(std::count(g->items.begin(), g->items.end(), item));
            }
        // Empty entries of the table need no test of their own, since dynamic_cast of a null
        // pointer gives null and the condition fails.
        for (const EntitySlot& slot : gGame->entityTable())
            if (const auto* ground = dynamic_cast<const ItemGround*>(slot.entity); ground && ground->item() == item)
                ++count;
        return count;
    }
    // Takes the sum of both heroes' money, so money may move between them but not appear or
    // vanish. A lost item counts 0 and a doubled one 2, and both fail here.
    void expectConserved(int32_t moneyBefore) const {
        EXPECT_EQ(money(ann_) + money(bob_), moneyBefore);
        for (const ItemBase* item : watched_) EXPECT_EQ(holders(item), 1) << item->entryName();
    }
    // Bob's bag is filled up with crude swords.
    void fillBobsBag() {
        // Slots already in use are kept. With the shield in slot 0, seven swords go into slots 1
        // to 7, and since they come from give they must be conserved as well.
        for (int32_t slot = 0; slot < kBagSlots; ++slot)
            if (!bob_->getItem(Group::Bag1, slot)) give(bob_, Group::Bag1, slot, "Sword1-Crude");
    }

    // Built before the constructor's body, which adds the heroes to it. ann_ and bob_ only point
    // to heroes of this world and are not deleted by the rig.
    HeroWorld world_;
    Player* ann_ = nullptr;
    Player* bob_ = nullptr;
    std::vector<const ItemBase*> watched_;
};

class PlayerTradeTest : public ::testing::Test {
protected:
    void SetUp() override { rig_ = std::make_unique<TradeRig>(); }
    // The rig's names, for the tests' brevity.
    TradeRig& t() { return *rig_; }

    // Held by pointer so that a test with a table of cases can tear the whole world down and build
    // a new one for each case.
    std::unique_ptr<TradeRig> rig_;
};

// Ann's 100 against Bob's 30 leaves 70 to move from Ann to Bob: 500 - 70 = 430 and 500 + 70 = 570.
// Nothing moves until both have confirmed the same terms.
TEST_F(PlayerTradeTest, HundredAgainstThirtyMovesSeventyAndTellsBoth) {
    TradeRig& r = t();
    r.open();
    r.send("offer 0 -1 0 6 100", 0);
    r.send("offer 0 -1 0 6 30", 1);
    r.confirm(0);
    EXPECT_EQ(r.money(r.ann_), 500) << "one confirmation runs nothing";
    // Sounds from opening the trade and from the offers are dropped, so the two counted below
    // belong to the execution, one for each hero.
    r.world_.server().sounds.clear();
    r.confirm(1);
    EXPECT_EQ(r.money(r.ann_), 430);
    EXPECT_EQ(r.money(r.bob_), 570);
    // The netted terms stay in the list of the hero whose confirmation ran it.
    std::vector<int32_t> values;
    for (const TradeTerm& term : gGame->trades().termsOf(r.bob_)) values.push_back(term.value);
    // Netting takes the smaller amount off both terms: 100 and 30 become 70 and 0. The term that
    // reaches 0 stays in the list, and the list can still be read after the trade has run.
    EXPECT_EQ(values, (std::vector<int32_t>{70, 0}));
    for (int32_t client : {0, 1}) EXPECT_TRUE(r.has(r.takeTexts(client), "$$TradeExecuted$$"));
    ASSERT_EQ(r.world_.server().sounds.size(), 2u);
    for (const CapturingServer::Sound& sound : r.world_.server().sounds) {
        EXPECT_EQ(sound.name, "Sounds/gamblingSuccess.ogg");
        EXPECT_TRUE(sound.ownerOnly);
    }
    EXPECT_EQ(gGame->trades().partnerOf(r.ann_), nullptr);
    EXPECT_EQ(gGame->trades().partnerOf(r.bob_), nullptr);
}

TEST_F(PlayerTradeTest, TheOfferShowsThePartnerItsNewTermsAndKeepsNoEmptyMoney) {
    TradeRig& r = t();
    r.give(r.ann_, Group::Bag1, 2, "SwordUniqueStarter");
    r.open();
    const int32_t bobsVersion = gGame->trades().versionOf(r.bob_);
    // After "offer 0 -1" come three terms of side, kind and value: no money from Ann, her item in
    // slot 2, and 40 money on side 1, which is Bob's. Only the item should survive in the lists.
    r.send("offer 0 -1 0 6 0 0 7 " + std::to_string(itemTerm(Group::Bag1, 2)) + " 1 6 40", 0);
    // The update sent to Bob still carries the money of 0 in front of the item, although neither
    // list keeps it. The term on Bob's side is not echoed at all.
    EXPECT_EQ(r.takeTexts(1),
              (std::vector<std::string>{"updateTrade 6 0 7 " + std::to_string(itemTerm(Group::Bag1, 2))}));
    EXPECT_EQ(gGame->trades().versionOf(r.bob_), bobsVersion + 1);
    // Ann's list holds her item as her side; the money of 0 is in no list,
    // and what she asks of Bob is not his to change.
    ASSERT_EQ(gGame->trades().termsOf(r.ann_).size(), 1u);
    EXPECT_EQ(gGame->trades().termsOf(r.ann_)[0], (TradeTerm{0, kItem, itemTerm(Group::Bag1, 2)}));
    ASSERT_EQ(gGame->trades().termsOf(r.bob_).size(), 1u);
    // The same item is side 0 in Ann's list and side 1 in Bob's, because each list is written from
    // its owner's point of view.
    EXPECT_EQ(gGame->trades().termsOf(r.bob_)[0], (TradeTerm{1, kItem, itemTerm(Group::Bag1, 2)}));
}

// An offer toward a covenant, sent in the middle of a trade with a hero, is
// only noted for the developer: neither list, version nor partner changes.
TEST_F(PlayerTradeTest, AnOfferTowardACovenantIsADeveloperLineAndNothingElse) {
    TradeRig& r = t();
    r.give(r.ann_, Group::Bag1, 0, "SwordUniqueStarter");
    r.open();
    // A standing offer of 50 makes the comparison meaningful: with empty lists, a wrongly cleared
    // list would go unnoticed.
    r.send("offer 0 -1 0 6 50", 0);
    r.takeTexts(0);
    r.takeTexts(1);
    // These are copies, not references, so they keep the state from before the covenant lines
    // while the live lists are read again after each one.
    const std::vector<TradeTerm> annOffer = gGame->trades().termsOf(r.ann_), bobOffer = gGame->trades().termsOf(r.bob_);
    const int32_t annVersion = gGame->trades().versionOf(r.ann_), bobVersion = gGame->trades().versionOf(r.bob_);
    // The second number of the offer line selects the receiver. The other tests send -1 there to
    // reach the trade partner, while 0 and up names a covenant.
    for (const char* covenant : {"0", "3"}) {
        SCOPED_TRACE(covenant);
        PrintCapture developer({MessageDeveloper});
        // The terms differ from the standing offer on purpose: if the line were taken as an offer
        // to Bob, 400 money and the sword would replace the 50.
        r.send(std::string("offer 0 ") + covenant + " 0 6 400 0 7 " + std::to_string(itemTerm(Group::Bag1, 0)), 0);
        EXPECT_EQ(developer.countWith("covenants"), 1);
        EXPECT_EQ(gGame->trades().termsOf(r.ann_), annOffer);
        EXPECT_EQ(gGame->trades().termsOf(r.bob_), bobOffer);
        EXPECT_EQ(gGame->trades().versionOf(r.ann_), annVersion);
        EXPECT_EQ(gGame->trades().versionOf(r.bob_), bobVersion);
        EXPECT_TRUE(r.takeTexts(0).empty());
        EXPECT_TRUE(r.takeTexts(1).empty());
    }
    // The trade goes on with what was offered before.
    r.confirm(0);
    r.confirm(1);
    EXPECT_EQ(r.money(r.ann_), 450);
    EXPECT_EQ(r.money(r.bob_), 550);
    r.expectConserved(1000);
}

// Ann confirms 50 against nothing, then Bob adds 10, which makes her confirmation worthless. Bob's
// own confirmation is for the new terms and stays valid, so when Ann confirms again the trade runs
// at once with 50 - 10 = 40 moving: 460 and 540.
TEST_F(PlayerTradeTest, AChangedOfferMakesTheEarlierConfirmationStale) {
    TradeRig& r = t();
    r.open();
    r.send("offer 0 -1 0 6 50", 0);
    r.confirm(0);
    r.send("offer 0 -1 0 6 10", 1);
    r.confirm(1);
    EXPECT_EQ(r.money(r.ann_), 500) << "Ann confirmed a deal that is gone";
    // A stale confirmation does not end the trade; the two stay partners and can still finish it.
    EXPECT_EQ(gGame->trades().partnerOf(r.ann_), r.bob_);
    r.confirm(0);
    EXPECT_EQ(r.money(r.ann_), 460);
    EXPECT_EQ(r.money(r.bob_), 540);
}

TEST_F(PlayerTradeTest, AnEmptiedSlotRefusesTheWholeTradeForBoth) {
    TradeRig& r = t();
    ItemBase* sword = r.give(r.ann_, Group::Bag1, 0, "SwordUniqueStarter");
    r.open();
    r.send("offer 0 -1 0 7 " + std::to_string(itemTerm(Group::Bag1, 0)), 0);
    r.send("offer 0 -1 0 6 100", 1);
    // A term names a slot, not the item that lay in it. Moving the sword to slot 5 leaves the
    // offered slot 0 empty, so the check refuses the trade even though Ann still has the sword.
    r.send("moveItem 2 0 2 5", 0);
    ASSERT_EQ(r.ann_->getItem(Group::Bag1, 5), sword);
    r.confirm(0);
    r.confirm(1);
    for (int32_t client : {0, 1}) EXPECT_TRUE(r.has(r.takeTexts(client), "$$BadTrade$$"));
    EXPECT_EQ(r.money(r.ann_), 500);
    EXPECT_EQ(r.money(r.bob_), 500);
    EXPECT_EQ(r.ann_->getItem(Group::Bag1, 5), sword);
    // A refusal ends the trade for both heroes. To try again they would have to go through the
    // request and handshake once more.
    EXPECT_EQ(gGame->trades().partnerOf(r.ann_), nullptr);
    EXPECT_EQ(gGame->trades().partnerOf(r.bob_), nullptr);
}

// Each case ends with every item held exactly once and the money unchanged
// in sum.
TEST_F(PlayerTradeTest, EveryCaseEndsWithEachItemHeldOnceAndTheMoneyWhole) {
    struct Outcome {
        bool executed;
        int32_t annMoney, bobMoney;
    };
    struct Case {
        const char* name;
        std::function<void(TradeRig&)> run;
        Outcome expected;
    };
    // Both offer and both confirm: Ann's lines first.
    auto deal = [](const std::string& annOffer, const std::string& bobOffer) {
        // The offers are captured by copy because the returned function runs long after deal's
        // parameters are gone. Each offer is joined directly to "-1", so it must begin with a
        // space; an empty string makes an offer without terms.
        return [=](TradeRig& r) {
            r.open();
            r.send("offer 0 -1" + annOffer, 0);
            r.send("offer 0 -1" + bobOffer, 1);
            r.confirm(0);
            r.confirm(1);
        };
    };
    const std::string letter = std::to_string(itemTerm(Group::Bag1, 1));
    const std::string sword = std::to_string(itemTerm(Group::Bag1, 0));
    const std::string bag = std::to_string(itemTerm(Group::Main, 0));
    // In the case of the negative term, Ann's -300 counts for nothing and does not pull money from
    // Bob. His 20 still moves, which gives 520 and 480.
    const Case cases[] = {
        {"two money terms of 100 with 100 money",
         [&](TradeRig& r) {
             // Each term of 100 could be met alone, but together they ask for 200 of Ann's 100.
             // The check must add up the money terms of one side.
             r.ann_->stats().set(CharacterStat::Money, 100);
             r.bob_->stats().set(CharacterStat::Money, 900);
             deal(" 0 6 100 0 6 100", "")(r);
         },
         {false, 100, 900}},
        {"a negative term", deal(" 0 6 -300", " 0 6 20"), {true, 520, 480}},
        {"one slot offered twice", deal(" 0 7 " + sword + " 0 7 " + sword, " 0 6 10"), {false, 500, 500}},
        {"a letter that may not leave its bearer", deal(" 0 7 " + letter, " 0 6 10"), {false, 500, 500}},
        {"a bag with items in it", deal(" 0 7 " + bag, " 0 6 10"), {false, 500, 500}},
        {"a receiver at the most money",
         [&](TradeRig& r) {
             // Any gain would take Bob past the limit, so the trade is refused rather than the
             // money cut down. The expected 999999999 relies on maxMoney having that value in the
             // fixture data.
             r.bob_->stats().set(CharacterStat::Money, gGameData->maxMoney);
             deal(" 0 6 10", "")(r);
         },
         {false, 500, 999999999}},
        {"a full receiver gets the item at its feet",
         [&](TradeRig& r) {
             r.fillBobsBag();
             deal(" 0 7 " + sword, " 0 6 10")(r);
             const auto* ground =
                 dynamic_cast<const ItemGround*>(gGame->findEntityByEntry(gDatabase->findEntry("SwordUniqueStarter")));
             // A failed ASSERT_NE leaves only this function, not the test. The common checks after
             // c.run still follow.
             ASSERT_NE(ground, nullptr);
             // The dropped sword belongs to Bob by now, so it lies on the ground with him as its
             // exclusive viewer.
             EXPECT_EQ(ground->exclusiveViewer(), r.bob_);
             EXPECT_TRUE(r.has(r.takeTexts(1), "$$TradeItemDropped$$"));
         },
         {true, 510, 490}},
        {"a full receiver whose drop fails",
         [&](TradeRig& r) {
             r.fillBobsBag();
             // Nothing more fits in the entity table.
             for (;;) {
                 // Fills the table until addEntity refuses with a negative result. A refused
                 // ground was not taken over and is deleted here; the accepted ones stay with the
                 // game. They carry no item, so holders does not count them.
                 auto* filler = new ItemGround();
                 if (gGame->addEntity(filler, 0, false) < 0) {
                     delete filler;
                     break;
                 }
             }
             ItemBase* mine = r.ann_->getItem(Group::Bag1, 0);
             deal(" 0 7 " + sword, " 0 6 10")(r);
             // The rest of the trade still goes through: Bob pays his 10, giving 510 and 490,
             // while the sword returns to Ann.
             EXPECT_EQ(r.ann_->getItem(Group::Bag1, 0), mine) << "back in the slot it left";
             EXPECT_TRUE(r.has(r.takeTexts(1), "$$NoRoomInInventory$$"));
         },
         {true, 510, 490}},
        {"the partner leaving before startTrade",
         [&](TradeRig& r) {
             // The roles are swapped against open: Bob asks and Ann would accept. He leaves in
             // between, so her startTrade finds no partner, and the offer and confirmation after
             // it change nothing.
             r.bob_->setAction(PlayerActionCode::Trade, r.ann_->entityNumber());
             r.send("requestTrade", 1);
             gGame->roster().onPlayerLeft(r.bob_);
             r.send("startTrade", 0);
             EXPECT_EQ(gGame->trades().partnerOf(r.ann_), nullptr);
             r.send("offer 0 -1 0 6 50", 0);
             r.confirm(0);
         },
         {false, 500, 500}},
        {"the partner leaving after both offers",
         [&](TradeRig& r) {
             r.open();
             r.send("offer 0 -1 0 6 50", 0);
             r.send("offer 0 -1 0 7 " + std::to_string(itemTerm(Group::Bag1, 0)), 1);
             // Bob's object is still read after this call, for his money and his items, so
             // onPlayerLeft must end the trade without emptying or destroying the hero.
             gGame->roster().onPlayerLeft(r.bob_);
             EXPECT_EQ(gGame->trades().partnerOf(r.ann_), nullptr);
             r.confirm(0);
         },
         {false, 500, 500}},
        {"the partner leaving after one confirmation",
         [&](TradeRig& r) {
             r.open();
             r.send("offer 0 -1 0 6 50", 0);
             r.confirm(0);
             gGame->roster().onPlayerLeft(r.bob_);
             // Neither the hero who left nor the one who stayed can complete the trade, although
             // Ann had already confirmed it.
             r.confirm(1);
             r.confirm(0);
         },
         {false, 500, 500}},
        {"the partner leaving in the tick of the second confirmation",
         [&](TradeRig& r) {
             r.open();
             r.send("offer 0 -1 0 6 50", 0);
             r.confirm(0);
             // The second confirmation runs the trade inside this call. Bob leaving right
             // afterwards therefore takes nothing back: 450 and 550 stand.
             r.confirm(1);
             gGame->roster().onPlayerLeft(r.bob_);
             EXPECT_EQ(gGame->trades().partnerOf(r.ann_), nullptr);
         },
         {true, 450, 550}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old rig goes first. Assigning a new one alone would build the second world while the
        // first is still alive, and the tests reach the world through the global gGame.
        rig_.reset();
        rig_ = std::make_unique<TradeRig>();
        TradeRig& r = t();
        // The same start for each case: the sword in slot 0 and the letter in slot 1 are what the
        // packed strings above refer to, and Bob's shield takes his slot 0.
        r.give(r.ann_, Group::Bag1, 0, "SwordUniqueStarter");
        r.give(r.ann_, Group::Bag1, 1, "FixtureLetter");
        r.give(r.bob_, Group::Bag1, 0, "ShieldFixture");
        c.run(r);
        // Reads Ann's texts, so a case must not take them itself; the cases above only take Bob's.
        EXPECT_EQ(r.has(r.takeTexts(0), "$$TradeExecuted$$"), c.expected.executed);
        EXPECT_EQ(r.money(r.ann_), c.expected.annMoney);
        EXPECT_EQ(r.money(r.bob_), c.expected.bobMoney);
        r.expectConserved(c.expected.annMoney + c.expected.bobMoney);
    }
}

TEST_F(PlayerTradeTest, TheCheckRefusesEveryTermItsGiverCannotMeet) {
    TradeRig& r = t();
    r.give(r.ann_, Group::Bag1, 0, "SwordUniqueStarter");
    r.give(r.bob_, Group::Bag1, 0, "ShieldFixture");
    r.give(r.ann_, Group::Main, 4, "MarketPotionHealth");
    struct Case {
        const char* name;
        std::vector<TradeTerm> terms;
        bool accepted;
    };
    // Side 0 is Ann and side 1 is Bob, in the order they are passed to checkTerms. The giver's
    // whole money is allowed, so 500 passes and 501 does not. A slot counts as repeated only
    // within one side: the first bag slot of each hero is fine together, twice from Bob is not.
    const Case cases[] = {
        {"money below zero", {{0, kMoney, -5}}, false},
        {"money within the giver's", {{0, kMoney, 500}}, true},
        {"money past the giver's", {{1, kMoney, 501}}, false},
        {"an empty slot", {{0, kItem, itemTerm(Group::Bag1, 3)}}, false},
        {"a slot of the shared views", {{0, kItem, itemTerm(Group::LootBag1, 0)}}, false},
        {"a draught in Main", {{0, kItem, itemTerm(Group::Main, 4)}}, false},
        {"an item of each", {{0, kItem, itemTerm(Group::Bag1, 0)}, {1, kItem, itemTerm(Group::Bag1, 0)}}, true},
        {"the same slot twice", {{1, kItem, itemTerm(Group::Bag1, 0)}, {1, kItem, itemTerm(Group::Bag1, 0)}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check only judges and moves nothing, so all cases share one rig and need no open
        // trade.
        EXPECT_EQ(gGame->trades().checkTerms(c.terms, r.ann_, r.bob_), c.accepted);
    }
}

// Both heroes offer a stack of the same potion. Were Ann's 2 merged into Bob's 3 on arrival, the
// joined 5 would leave with Bob's stack and he would end with nothing.
TEST_F(PlayerTradeTest, TradedStacksNeverMergeIntoAStackThatLeavesTooAndEachSideGetsItsOwn) {
    TradeRig& r = t();
    ItemBase* annsPotions = r.give(r.ann_, Group::Bag1, 0, "MarketPotionHealth");
    ItemBase* bobsPotions = r.give(r.bob_, Group::Bag1, 0, "MarketPotionHealth");
    annsPotions->setStackCount(2);
    bobsPotions->setStackCount(3);
    r.open();
    r.send("offer 0 -1 0 7 " + std::to_string(itemTerm(Group::Bag1, 0)), 0);
    r.send("offer 0 -1 0 7 " + std::to_string(itemTerm(Group::Bag1, 0)), 1);
    r.confirm(0);
    r.confirm(1);
    // Pointers are compared, so each stack must arrive as the same object with its own count, not
    // as a new or refilled one.
    EXPECT_EQ(r.ann_->getItem(Group::Bag1, 0), bobsPotions);
    EXPECT_EQ(bobsPotions->stackCount, 3);
    EXPECT_EQ(r.bob_->getItem(Group::Bag1, 1), annsPotions) << "beside Bob's own, which left";
    EXPECT_EQ(annsPotions->stackCount, 2);
}

TEST_F(PlayerTradeTest, ADonationCostsTheLevelsPriceAndFeedsTheLottery) {
    TradeRig& r = t();
    gGameData->donationMult = 2.0f;
    Actor* oracle = HeroWorld::addMonster("FixtureAvatar", HeroTiles::at(4, 3, HeroTiles::kTown));
    const int32_t cost = gGameData->moneyCostForLevel(oracle->stats().get(CharacterStat::Level));
    // With a price of 0 the refused attempt below, at one less than the price, would set negative
    // money and prove nothing.
    ASSERT_GT(cost, 0);
    const int32_t oracleMoney = oracle->stats().get(CharacterStat::Money);
    // As with a trade request, the donation line names nobody: the person is the target of the
    // hero's current action.
    r.ann_->setAction(PlayerActionCode::Trade, oracle->entityNumber());
    r.ann_->stats().set(CharacterStat::Money, cost - 1);
    r.send("npcDonation", 0);
    EXPECT_TRUE(r.has(r.takeTexts(0), "$$CantAffordDonation$$"));
    EXPECT_EQ(r.money(r.ann_), cost - 1);
    r.world_.server().broadcast.clear();
    r.ann_->stats().set(CharacterStat::Money, cost);
    r.send("npcDonation", 0);
    EXPECT_EQ(r.money(r.ann_), 0) << "exactly the hero's money";
    EXPECT_EQ(oracle->stats().get(CharacterStat::Money), oracleMoney + cost);
    // Bob hears of the lottery too, although he gave nothing.
    for (int32_t client : {0, 1}) EXPECT_TRUE(r.has(r.takeTexts(client), "LotteryIncreased"));
    // A monster takes no donation.
    Actor* rat = HeroWorld::addMonster("FixtureRat", HeroTiles::at(5, 3, HeroTiles::kTown));
    r.ann_->stats().set(CharacterStat::Money, cost);
    r.ann_->setAction(PlayerActionCode::Trade, rat->entityNumber());
    r.send("npcDonation", 0);
    EXPECT_EQ(r.money(r.ann_), cost);
}

// A quest that notes the donations it hears of.
class DonationQuest : public Quest {
public:
    // The pairs are kept in the order heard, so a test can check both that the quest was told and
    // how often.
    void onDebtPaid(Actor* npc, Player* player) override { heard.push_back({npc, player}); }
    std::vector<std::pair<Actor*, Player*>> heard;
};

TEST_F(PlayerTradeTest, ADonationMayRewardTheDonorOrThePersonAndEveryQuestHearsOfIt) {
    TradeRig& r = t();
    gGameData->donationMult = 2.0f;
    // Handed to the quest book and not deleted here. The pointer is still read until the end of
    // the test, so the quest must stay registered throughout.
    auto* quest = new DonationQuest();
    gGame->quests().addQuest(quest);
    struct Case {
        const char* name;
        // The person's own chance is used unless it is 0, and then the type's. A reward stores
        // that chance times successMult on the person: 1.0 * 0.5 = 0.5, or 1.0 * 3 = 3.0. A
        // multiplier of 0 leaves it at 1.0. An own chance of -1 still hides the type's 1.0, so
        // nobody is rewarded and it stays -1.
        float ownChance, typeChance, successMult;
        bool onSelf;
        int rewarded;  // 0 nobody, 1 the donor, 2 the person
        float chanceAfter;
    };
    const Case cases[] = {
        {"the type's chance, for the donor", 0.0f, 1.0f, 0.5f, false, 1, 0.5f},
        {"the type's chance, for the person", 0.0f, 1.0f, 0.0f, true, 2, 1.0f},
        {"the person's own chance first", 1.0f, 0.0f, 3.0f, false, 1, 3.0f},
        {"no chance anywhere", 0.0f, 0.0f, 2.0f, false, 0, 0.0f},
        {"a chance below 0", -1.0f, 1.0f, 2.0f, false, 0, -1.0f},
    };
    int32_t column = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new person on a tile of its own, because the chance stored on a person
        // after a reward would otherwise carry over.
        Actor* oracle = HeroWorld::addMonster("FixtureAvatar", HeroTiles::at(column++, 5, HeroTiles::kTown));
        // A reference to the archetype, which persons of the same type share. What is changed here
        // has to be put back, or it would reach the persons added later.
        MonsterArchetypeDefinition& type = *oracle->archetype();
        const std::vector<std::string> savedEffects = type.donationRewardStatusEffects;
        type.donationRewardChance = c.typeChance;
        type.donationRewardChanceSuccessMult = c.successMult;
        type.donationRewardOnSelf = c.onSelf;
        type.donationRewardStatusEffects = {"StatusEffectFixtureBlessing"};
        oracle->setDonationRewardChance(c.ownChance);
        // A blessing left from an earlier case would look like a reward in this one.
        r.ann_->removeAllStatusEffects();
        r.ann_->stats().set(CharacterStat::Money, 100000);
        r.ann_->setAction(PlayerActionCode::Trade, oracle->entityNumber());
        quest->heard.clear();
        r.send("npcDonation", 0);
        // The type is reset straight after the donation and before the checks, since a failing
        // ASSERT below would leave the test and skip it.
        type.donationRewardChance = type.donationRewardChanceSuccessMult = 0.0f;
        type.donationRewardOnSelf = false;
        type.donationRewardStatusEffects = savedEffects;

        const StatusEffect* donorGot = r.ann_->findStatusEffectByName("StatusEffectFixtureBlessing");
        const StatusEffect* personGot = oracle->findStatusEffectByName("StatusEffectFixtureBlessing");
        EXPECT_EQ(donorGot != nullptr, c.rewarded == 1);
        EXPECT_EQ(personGot != nullptr, c.rewarded == 2);
        if (const StatusEffect* got = donorGot ? donorGot : personGot) {
            // The person counts as the giver of the effect even when it lands on the person, and
            // the effect's count is the person's level.
            EXPECT_EQ(got->inflicter(), oracle);
            EXPECT_EQ(got->count, oracle->stats().get(CharacterStat::Level));
        }
        EXPECT_FLOAT_EQ(oracle->donationRewardChance(), c.chanceAfter);
        ASSERT_EQ(quest->heard.size(), 1u);
        EXPECT_EQ(quest->heard[0], std::make_pair(oracle, r.ann_));
    }

    // Only a donation that was made reaches the quests, and only a town
    // person's from a hero.
    Actor* oracle = HeroWorld::addMonster("FixtureAvatar", HeroTiles::at(2, 6, HeroTiles::kTown));
    quest->heard.clear();
    // Without money the donation is refused, so no quest may hear of it.
    r.ann_->stats().set(CharacterStat::Money, 0);
    r.ann_->setAction(PlayerActionCode::Trade, oracle->entityNumber());
    r.send("npcDonation", 0);
    Actor* rat = HeroWorld::addMonster("FixtureRat", HeroTiles::at(3, 6, HeroTiles::kTown));
    // These two go straight to the quest book, past the command and its own checks, to show that
    // the book itself filters out a monster and a missing hero.
    gGame->quests().onNpcDonation(rat, r.ann_);
    gGame->quests().onNpcDonation(oracle, nullptr);
    EXPECT_TRUE(quest->heard.empty());
    oracle->giveDonationReward(nullptr);
    EXPECT_EQ(oracle->findStatusEffectByName("StatusEffectFixtureBlessing"), nullptr);
}

}  // namespace
