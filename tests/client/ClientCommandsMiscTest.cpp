// The game client's remaining commands as their lines arrive, on the client
// fixture: chat, rumors, repairs with and without the money, the screen
// shake a server sends, the use-slot rotation, lifestones and targets, the
// trade steps, the exports, throwing, filling, the covenant counts and an
// expired covenant offer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/CharacterExports.h"
#include "client/ClientCommands.h"
#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/RecruitClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "shared/TradeTerm.h"
#include "sound/SoundSystem.h"
#include "support/TestSupport.h"

namespace {
// The tests feed lines to the client's commands, as internal lines or as a server's, or call the
// client directly, and then check the lines queued for the server, the hero and the fields of
// gGameClient. The fixture sets up the game client first and then gives the client system a hero,
// which most commands act on. Reading the queue through sent() also empties it, so each check sees
// only what came after the one before. gMail holds what the mail hook received; the hook is a
// lambda without captures and needs a place outside the test to write to.
std::vector<std::string> gMail;

class ClientCommandsMiscTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "sound", "gameData", "clientHost"});
        s.prefix = "thornvale-clientmisc-";
        s.steps = {"resources", "sound"};
        return s;
    }
    // Made once the sound system runs, as the start-up makes it, so that the
    // sounds reach the driver.
    ClientCommandsMiscTest() : env_(setup()) {
        GameClient::setup();
        gResourceSystem->waitUntilLoaded();
        gClientSystem->hero = std::make_unique<PlayerClient>();
        hero().setEntityNumber(1400);
        // The equipment group gets its slots here, so that the repair test can put a cap at Head.
        hero().inventory->setGroupSize(InventoryGroupIndex::Equipment, EquipedLocation::Count);
        gMail.clear();
    }
    ~ClientCommandsMiscTest() override {
        // The hero goes before the game client, and both go while env_ still keeps the systems
        // running. The export hooks are global and would otherwise reach into the next test.
        gClientSystem->hero.reset();
        delete gGameClient;
        gGameClient = nullptr;
        CharacterExports::writeHtml = nullptr;
        CharacterExports::writeForumText = nullptr;
        CharacterExports::htmlText = nullptr;
        CharacterExports::mailHtml = nullptr;
    }
    static PlayerClient& hero() { return *gClientSystem->hero; }
    // The lines queued for the server since the last call.
    static std::vector<std::string> sent() {
        std::vector<std::string> lines;
        // The lines are copied out before the channel is cleared. A test that does not read them
        // leaves them for its next check.
        for (const TextCommand& c : gClientSystem->channel.outgoing()) lines.push_back(c.line);
        gClientSystem->channel.clear();
        return lines;
    }
    // Compares sound indices over the channels in use, so a repair sound left from an earlier step
    // counts as well; silence() has to come first.
    static bool repairSounding() {
        const int32_t index = gGameClient->sound(GameSound::ItemRepair).index;
        for (SoundChannel& c : gSoundSystem->channels)
            if (c.inUse && c.sound.index == index) return true;
        return false;
    }
    static void silence() {
        for (SoundChannel& c : gSoundSystem->channels)
            if (c.inUse) c.stop();
    }
    // The entry must exist in the fixture database, since it is used unchecked. Covenant and
    // health are set after the load so that these values stand. The position depends on the slot:
    // slot 20 lies at x 120 and slot 30 at x 130, so higher slots are farther from a hero at x
    // 100.
    static EntityClient* mirror(int32_t slot, const char* entry, int32_t covenant = -1) {
        EntityClient* e = gGameClient->makeEntity(slot);
        e->definition = int32_t(gDatabase->findEntry(entry)->index);
        e->definitionEntry = gDatabase->getEntry(e->definition);
        e->loadFromDatabase(e->definitionEntry);
        e->covenant = covenant;
        e->setMaxHealth(10);
        e->setHealth(10);
        e->fadeIn = 1.0f;
        e->storePosition(WorldPosition{1, 100.0f + float(slot), 100.0f, true});
        return e;
    }
    // Lines run as internal, so commands closed to typed lines work here too.
    static bool run(const std::string& line) { return gCommandSystem->executeLine(line, true); }

    SystemsEnvironment env_;
};

TEST_F(ClientCommandsMiscTest, ChatTurnsQuotesIntoApostrophesSoTheLineKeepsTwo) {
    struct Case {
        std::string typed, line;
    } cases[] = {
        {"hello there", "chat \"hello there\""},
        {"he said \"run\" twice \"\"", "chat \"he said 'run' twice ''\""},
        {"", "chat \"\""},
    };
    // The two quotes left in each line are the ones around the text. The second case types four
    // quotes and all four become apostrophes; the empty text still sends its pair.
    for (const Case& c : cases) {
        clientcmd::chatClient({c.typed});
        const std::vector<std::string> lines = sent();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(countOccurrences(lines[0], "\""), 2);
    }
    // The rumor names the covenant chosen in the diplomacy screen.
    gGameClient->currentCovenant = 2;
    // The chosen covenant goes in front of the typed argument, so 3 with covenant 2 becomes
    // "startRumor 2 3".
    ASSERT_TRUE(run("startRumorClient 3"));
    EXPECT_EQ(sent(), std::vector<std::string>{"startRumor 2 3"});
}

TEST_F(ClientCommandsMiscTest, RepairAllSoundsOnlyWhenTheMoneyCoversItAndIsSentEitherWay) {
    // The pointer is kept after the cap goes into the inventory, because the test mends it later
    // on.
    auto* worn = new ItemClient();
    worn->loadFromDatabase(gDatabase->findEntry("TestCap"));
    worn->worth = 100;
    worn->maxDurability = 10;
    worn->durability = 5;
    hero().inventory->putItem(InventoryGroupIndex::Equipment, EquipedLocation::Head, worn);
    const int32_t cost = worn->getRepairCost();
    // The cost comes from the item, not from a fixed number. It must be above 0, or "too little
    // money" would mean a negative sum.
    ASSERT_GT(cost, 0);
    struct Case {
        const char* name;
        int32_t money;
        bool sound;
    } cases[] = {
        {"too little money", cost - 1, false},
        {"just enough", cost, true},
        {"plenty", cost * 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the sound of the case before, which could still hold its channel.
        silence();
        hero().stats.set(96, c.money);
        ASSERT_TRUE(run("ClientRepairAll"));
        EXPECT_EQ(sent(), std::vector<std::string>{"RepairAll"});
        EXPECT_EQ(repairSounding(), c.sound);
    }
    // Nothing to repair: sent, without the sound.
    worn->durability = 10;
    silence();
    ASSERT_TRUE(run("ClientRepairAll"));
    EXPECT_EQ(sent(), std::vector<std::string>{"RepairAll"});
    EXPECT_FALSE(repairSounding());
}

TEST_F(ClientCommandsMiscTest, TheServersShakeIsCappedAndAnythingButAStrengthAndATimeIgnored) {
    struct Case {
        const char* line;
        float strength, decay;
    } cases[] = {
        {"shake 2.0 4.0", 2.0f, 0.5f},  {"shake 2.0 0.0", 0.0f, 0.0f},  {"shake 80.0 2.0", 50.0f, 25.0f},
        {"shake -1.0 2.0", 7.0f, 1.0f}, {"shake 2.0 -1.0", 7.0f, 1.0f}, {"shake nan 2.0", 7.0f, 1.0f},
        {"shake 2.0 inf", 7.0f, 1.0f},
    };
    // Strength 7 and decay 1 are set beforehand, so a refused line shows by leaving them alone.
    // The decay is the strength divided by the time: 2 over 4 gives 0.5. The cap comes before the
    // division, so 80 becomes 50 and 50 over 2 gives 25. A time of 0 sets both to 0 and is not
    // refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gGameClient->shakeStrength = 7.0f;
        gGameClient->shakeDecay = 1.0f;
        gCommandSystem->executeFromServer(c.line);
        EXPECT_FLOAT_EQ(gGameClient->shakeStrength, c.strength);
        EXPECT_FLOAT_EQ(gGameClient->shakeDecay, c.decay);
    }
    // A refused line is also written to the log.
    EXPECT_NE(env_.log().find("shake -1.0 2.0"), std::string::npos);
}

TEST_F(ClientCommandsMiscTest, UseSlotsTurnWithinTheHerosSlotsOnly) {
    hero().useSlots.resize(23);
    // Each slot gets the skill 100 plus its index, so the skill tells where a slot came from.
    for (int32_t i = 0; i < 23; ++i) hero().useSlots[size_t(i)] = PlayerClient::UseSlot{0, 0, 100 + i};
    // Shows slots 19 to 22. Slot 19 lies just below the turned range and must keep 119 throughout.
    auto skills = [] {
        std::vector<int32_t> out;
        for (int32_t i = 19; i < 23; ++i) out.push_back(hero().useSlots[size_t(i)].skill);
        return out;
    };
    // Both ends belong to the range: slots 20 to 22 move up by one and the last wraps round to the
    // first, so 120, 121, 122 become 122, 120, 121.
    ASSERT_TRUE(run("rotateUserSlots 20 22"));
    EXPECT_EQ(skills(), (std::vector<int32_t>{119, 122, 120, 121}));
    ASSERT_TRUE(run("rotateUserSlots 22 20"));
    EXPECT_EQ(skills(), (std::vector<int32_t>{119, 120, 121, 122})) << "the other way back";
    ASSERT_TRUE(run("rotateUserSlots 21 21"));
    EXPECT_EQ(skills(), (std::vector<int32_t>{119, 120, 121, 122}));
    // Past the hero's slots, or below 0: nothing turns and nothing grows.
    for (const char* line : {"rotateUserSlots 20 40", "rotateUserSlots -1 3", "rotateUserSlots 2000000000 3"}) {
        SCOPED_TRACE(line);
        // The result is not checked, as only the slots matter here. An index such as 2000000000
        // must not make the list grow to reach it.
        run(line);
        EXPECT_EQ(hero().useSlots.size(), 23u);
        EXPECT_EQ(skills(), (std::vector<int32_t>{119, 120, 121, 122}));
    }
}

TEST_F(ClientCommandsMiscTest, TargetsLifestonesAndTheTradeSteps) {
    // Slots 5 and 9 belong to covenant 1 and slot 7 to covenant 2, so the command has two
    // candidates and one to leave out.
    mirror(5, "TestLifestone", 1);
    mirror(7, "TestLifestone", 2);
    mirror(9, "TestLifestone", 1);
    hero().interactionKind = 6;
    ASSERT_TRUE(run("selectLifestone 1"));
    EXPECT_EQ(hero().target, 9) << "the last in slot order";
    EXPECT_EQ(hero().interactionKind, 6) << "its interaction stays open";

    // Enemies: the next beast above the target, round to the lowest.
    hero().storePosition(WorldPosition{1, 100.0f, 100.0f, true});
    hero().target = -1;
    for (int32_t slot : {20, 30}) mirror(slot, "TestBeast");
    // The meek beast stands between the other two by slot and by distance, so going from 20
    // straight to 30 shows that it is skipped. The lifestones at 5, 7 and 9 are passed over too.
    mirror(25, "TestMeekBeast");
    ASSERT_TRUE(run("nextEnemyInSight"));
    EXPECT_EQ(hero().target, 20);
    ASSERT_TRUE(run("nextEnemyInSight"));
    EXPECT_EQ(hero().target, 30);
    ASSERT_TRUE(run("nextEnemyInSight"));
    EXPECT_EQ(hero().target, 20);

    // A request goes while no trade is open and is cancelled once;
    // finalizing names the offer and is taken back once.
    hero().currentOffer = 4;
    // Six lines queue only four: the second cancel and the second change of mind find nothing left
    // to take back. Finalizing sends the current offer, 4, and taking it back sends -1.
    for (const char* line : {"requestTradeClient", "cancelTradeRequestClient", "cancelTradeRequestClient",
                             "finalizeTradeClient", "changeMindAboutTrade", "changeMindAboutTrade"})
        ASSERT_TRUE(run(line)) << line;
    // With a trade open the request queues nothing, so the list below ends at "finalizeTrade -1".
    hero().openTrade = 2;
    ASSERT_TRUE(run("requestTradeClient"));
    EXPECT_EQ(sent(),
              (std::vector<std::string>{"requestTrade", "cancelTradeRequest", "finalizeTrade 4", "finalizeTrade -1"}));
}

TEST_F(ClientCommandsMiscTest, AnExportIsToldOnlyWhenItsWriterWroteIt) {
    // Counts the messages in the centre, then drops all messages, wherever they were placed, so
    // that the next count starts from nothing.
    auto centre = [] {
        int n = 0;
        for (const ClientMessage& m : gGameClient->messages) n += m.place == MessagePlace::Centre;
        gGameClient->messages.clear();
        return n;
    };
    // The hooks are still empty here, and each command has to cope with that without announcing an
    // export.
    run("exportHtml 1");
    run("exportForumText");
    run("emailCharHtml");
    EXPECT_EQ(centre(), 0) << "no writers";
    // One writer fails and the other succeeds, so the single message must be the forum text's.
    CharacterExports::writeHtml = [] { return false; };
    CharacterExports::writeForumText = [] { return true; };
    run("exportHtml 1");
    run("exportForumText");
    ASSERT_EQ(gGameClient->messages.size(), 1u);
    EXPECT_EQ(gGameClient->messages[0].text, "$$CharacterExportedToForumText$$");
    gGameClient->messages.clear();
    CharacterExports::htmlText = [](std::string& out) {
        out = "<html></html>";
        return true;
    };
    CharacterExports::mailHtml = [](const std::string& html, const std::string& subject, const std::string& body) {
        gMail = {html, subject, body};
    };
    // The mail hook gets the text from the htmlText hook along with the subject and body, and the
    // player is told with two messages in the centre.
    run("emailCharHtml");
    EXPECT_EQ(centre(), 2);
    EXPECT_EQ(gMail, (std::vector<std::string>{"<html></html>", "My Thornvale character",
                                               "Highlight this sentence and hit Ctrl-V to add character"}));
}

TEST_F(ClientCommandsMiscTest, ThrowingFillingAndTheGamesEnd) {
    gGameClient->throwMode = true;
    gGameClient->heldGroup = 2;
    gGameClient->heldSlot = 5;
    // The fractions are cut off towards zero: 10.7 becomes 10 and -20.2 becomes -20, where
    // rounding down would give -21. The held group and slot come first in the line.
    gGameClient->throwObject(WorldPosition{3, 10.7f, -20.2f, true});
    EXPECT_FALSE(gGameClient->throwMode);
    EXPECT_EQ(sent(), std::vector<std::string>{"ThrowObject 2 5 3 10 -20"});

    mirror(12, "TestBeast");
    // The hook answers only for this point and with the hero's number as the excluded entity, so a
    // fill that left the hero out of the call would find nothing.
    GameClient::hooks.pickEntity = [](int32_t x, int32_t y, int32_t excluded) {
        return x == 40 && y == 50 && excluded == 1400 ? 12 : -1;
    };
    gGameClient->fillMode = true;
    gGameClient->fillObject(40, 50);
    EXPECT_FALSE(gGameClient->fillMode);
    EXPECT_EQ(sent(), std::vector<std::string>{"FillObject 2 5 12"});
    // The first fill ended the mode, so it is set again. A miss ends it as well, but sends
    // nothing.
    gGameClient->fillMode = true;
    gGameClient->fillObject(41, 50);
    EXPECT_FALSE(gGameClient->fillMode);
    EXPECT_TRUE(sent().empty()) << "nothing there";
    // The hook belongs to the class and not to one game, so it would outlive this test.
    GameClient::hooks.pickEntity = nullptr;

    gCommandSystem->executeFromServer("wonGameText \"The fens are quiet\"");
    EXPECT_EQ(gGameClient->wonGameText, "The fens are quiet");
    gCommandSystem->executeFromServer("adventureLost");
    EXPECT_TRUE(gGameClient->lost);
    EXPECT_TRUE(gGameClient->adventureEnded);
    EXPECT_FALSE(gGameClient->won);
}

TEST_F(ClientCommandsMiscTest, CovenantCountsAndRecruitLookUps) {
    // Passing true creates the covenant; the later calls with false find those made here.
    for (int32_t c = 0; c < 4; ++c) gGameClient->getCovenant(c, true)->index = c;
    gGameClient->getCovenant(3, false)->destroyed = true;
    // Both sides of each alliance are set, since setTreaty is called on one covenant at a time.
    gGameClient->getCovenant(0, false)->setTreaty(1, CovenantTreaty::Alliance);
    gGameClient->getCovenant(1, false)->setTreaty(0, CovenantTreaty::Alliance);
    gGameClient->getCovenant(0, false)->setTreaty(3, CovenantTreaty::Alliance);
    gGameClient->getCovenant(3, false)->setTreaty(0, CovenantTreaty::Alliance);
    // The argument is the covenant left out of the count. Covenant 3 is the only one destroyed, so
    // it counts for 0 but not for itself. Of the living 0, 1 and 2, leaving out 0 gives 2, and -1
    // leaves out none and gives 3.
    EXPECT_EQ(gGameClient->countEliminatedCovenants(0), 1);
    EXPECT_EQ(gGameClient->countEliminatedCovenants(3), 0);
    EXPECT_EQ(gGameClient->countActiveCovenants(0), 2);
    EXPECT_EQ(gGameClient->countActiveCovenants(-1), 3);
    EXPECT_EQ(gGameClient->countAlliedCovenants(0), 1) << "the eliminated ally does not count";
    EXPECT_EQ(gGameClient->countAlliedCovenants(-1), 0);

    auto own = std::make_unique<CovenantClient>();
    // Places 0 and 2 stay empty, so the look-up has to step over missing recruits, and the leader
    // is held apart from the list.
    own->recruits.resize(3);
    own->recruits[1] = std::make_unique<RecruitClient>();
    own->recruits[1]->entityNumber = 40;
    own->leader = std::make_unique<RecruitClient>();
    own->leader->entityNumber = 41;
    // The plain pointers are taken before the covenant is moved away; the recruits themselves stay
    // where they are and can be compared afterwards.
    RecruitClient* recruit = own->recruits[1].get();
    RecruitClient* leader = own->leader.get();
    gGameClient->setPlayerCovenant(std::move(own));
    EXPECT_EQ(gGameClient->getRecruitOfEntity(mirror(40, "TestKnight")), recruit);
    EXPECT_EQ(gGameClient->getRecruitOfEntity(mirror(41, "TestKnight")), leader);
    EXPECT_EQ(gGameClient->getRecruitOfEntity(mirror(42, "TestKnight")), nullptr);
    // While the hero has no target the remembered one is used; once a target is set, it comes
    // first.
    hero().rememberedTarget = 41;
    EXPECT_EQ(gGameClient->getTargetRecruit(), leader);
    hero().target = 40;
    EXPECT_EQ(gGameClient->getTargetRecruit(), recruit);
}
}  // namespace

namespace {
TEST_F(ClientCommandsMiscTest, AnExpiredOfferLosesItsTermsInTheCovenantMirror) {
    for (int32_t c = 0; c < 3; ++c) gGameClient->getCovenant(c, true);
    gGameClient->setPlayerCovenant(std::make_unique<PlayerCovenantClient>());
    PlayerCovenantClient& own = *gClientSystem->covenantMirror();
    ClientTradeOffer offer;
    offer.terms.push_back(ClientTradeTerm{1, TradeTermKind::Money, 20});
    // Covenants 1 and 2 get the same offer, so the test can tell clearing one from clearing both:
    // after the line for 1, the search must still find 2.
    own.setOffer(1, offer);
    own.setOffer(2, offer);
    ASSERT_TRUE(gCommandSystem->executeFromServer("offerExpired 1"));
    EXPECT_TRUE(own.getOffer(1).terms.empty());
    EXPECT_EQ(own.findCovenantWithOffers(), 2);
    // This lets go of the covenant that own refers to, so own must not be used after it.
    gGameClient->setPlayerCovenant(nullptr);
}
}  // namespace
